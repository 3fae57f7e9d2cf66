// Typing latency in the browser terminal's page, Debian's chromium
// headless, through a gateway (morvex-web) started on loopback, against a
// host this script plays itself on 127.0.0.1 that echoes every letter at
// once. Run by bench/browser-typing-latency.sh.
//
//   node browser_typing_probe.mjs GATEWAY KEYS SAMPLES_FILE [SCREENSHOT]
//
// KEYS letter keys (after 10 to warm up), each pressed once the previous
// one's echo is drawn and 15 ms later; each timed in the page from the key
// event (its timeStamp) to the end of the page's drawing of the next frame,
// which carries the host's echo (bench/page_draws.mjs). Appends each time (ms) as a line to
// SAMPLES_FILE, prints "latency MEDIAN P99 N" and, when asked, keeps a
// screenshot of the page with the echoed letters.
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { launchBrowser, startProgram, tempDir, until } from '../tests/browser/browser_fixture.mjs';
import { draws, watchDraws } from './page_draws.mjs';

const [gatewayPath, keysText, samplesFile, screenshot] = process.argv.slice(2);
if (!gatewayPath || !samplesFile) {
  console.error('usage: browser_typing_probe.mjs GATEWAY KEYS SAMPLES_FILE [SCREENSHOT]');
  process.exit(2);
}
const dir = tempDir();
const env = { VESTREL_REGISTRY: path.join(dir, 'registry.sqlite'), XDG_RUNTIME_DIR: dir,
              CUPS_SERVER: path.join(dir, 'no-cups.sock') };

// The host: one connection, handed to `serve`.
function startHost(serve) {
  const server = net.createServer((socket) => {
    socket.setNoDelay(true);
    serve(socket);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}


async function openPage(hostPort) {
  const ini = path.join(dir, 'Morva.ini');
  fs.writeFileSync(ini, `[main]\nSERVER=127.0.0.1\nPORT=${hostPort}\nSERVER_TYPE=1\nNO_DALAY=1\n`);
  const gateway = startProgram(gatewayPath, ['--listen', '127.0.0.1:0', '--ini', ini, '--state', path.join(dir, 'state')],
                               /http:\/\/127\.0\.0\.1:(\d+)\//, env);
  const port = (await gateway.found)[1];
  const browser = await launchBrowser();
  const page = await browser.newPage();
  await page.setViewport({ width: 900, height: 600 });
  await watchDraws(page);
  await page.goto(`http://127.0.0.1:${port}/`);
  await until('the first frame', async () => (await draws(page)).count > 0);
  await page.focus('#screen');
  return { browser, page, end: async () => { await browser.close(); gateway.child.kill(); } };
}

function stats(ms) {
  const v = [...ms].sort((a, b) => a - b);
  const median = v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
  return { median, p99: v[Math.min(v.length - 1, Math.max(0, Math.floor(v.length * 0.99) - 1))] };
}

async function typing(keys, samplesFile, screenshot) {
  // The host echoes the letters it gets, at once.
  const host = await startHost((socket) => socket.on('data', (d) => {
    const letters = [...d].filter((b) => b >= 0x61 && b <= 0x7a);
    if (letters.length) socket.write(Buffer.from(letters));
  }));
  const { page, end } = await openPage(host.address().port);
  const ms = [];
  for (let i = 0; i < keys + 10; ++i) {
    const before = (await draws(page)).count;
    await page.keyboard.press(String.fromCharCode(0x61 + (i % 26)));
    const d = await until('the echo drawn', async () => {
      const now = await draws(page);
      return now.count > before && now.last > now.key ? now : null;
    }, 5000);
    if (i >= 10) ms.push(d.last - d.key);
    await new Promise((r) => setTimeout(r, 15));
  }
  if (screenshot) await page.screenshot({ path: screenshot });
  await end();
  host.close();
  fs.appendFileSync(samplesFile, ms.map((v) => v.toFixed(3)).join('\n') + '\n');
  const s = stats(ms);
  console.log(`latency ${s.median.toFixed(3)} ${s.p99.toFixed(3)} ${ms.length}`);
}

try {
  await typing(Number(keysText || 50), samplesFile, screenshot);
  fs.rmSync(dir, { recursive: true, force: true });
  process.exit(0);
} catch (e) {
  console.error(`browser_typing_probe: ${e.message}`);
  process.exit(1);
}
