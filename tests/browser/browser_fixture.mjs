// Shared parts of the browser tests: programs started on loopback, Debian's
// chromium found on PATH and driven through puppeteer-core, and waiting
// with a bound.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export const WAIT_MS = 20000;

export function tempDir() {
  return fs.mkdtempSync(path.join(process.env.TMPDIR || os.tmpdir(), 'halden-browser-'));
}

// Starts a program and resolves with the first match of `pattern` in its
// standard error or output.
export function startProgram(file, args, pattern, env = {}) {
  const child = spawn(file, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let seen = '';
  const found = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${path.basename(file)} did not start: ${seen}`)), WAIT_MS);
    const look = (chunk) => {
      seen += chunk.toString();
      const m = seen.match(pattern);
      if (m) {
        clearTimeout(timer);
        resolve(m);
      }
    };
    child.stdout.on('data', look);
    child.stderr.on('data', look);
    child.on('exit', (code) => reject(new Error(`${path.basename(file)} ended (${code}): ${seen}`)));
  });
  return { child, found, output: () => seen };
}

export function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch { /* next */ }
  }
  throw new Error('chromium is not on PATH');
}

export async function launchBrowser(extra = []) {
  const args = ['--disable-gpu', '--no-first-run', '--disable-dev-shm-usage', '--font-render-hinting=none', ...extra];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: chromiumPath(), headless: true, args, protocolTimeout: WAIT_MS });
}

// Runs a test's steps with browsers from `launch(extra)`: a failing step
// prints "not ok" with its error; then the browsers close, the test's
// programs end, and the exit status tells the outcome.
export async function runSteps(children, steps) {
  const browsers = [];
  let failed = false;
  try {
    await steps(async (extra = []) => {
      const browser = await launchBrowser(extra);
      browsers.push(browser);
      return browser;
    });
  } catch (e) {
    failed = true;
    console.error('not ok -', e.stack || e);
  } finally {
    for (const browser of browsers) await browser.close().catch(() => {});
    for (const c of children) c.kill('SIGTERM');
  }
  process.exit(failed ? 1 : 0);
}

export async function until(what, check, ms = WAIT_MS) {
  const deadline = Date.now() + ms;
  let last;
  while (Date.now() < deadline) {
    last = await check();
    if (last) return last;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`timed out waiting for ${what} (last: ${JSON.stringify(last)})`);
}
