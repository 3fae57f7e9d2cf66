// The browser terminal's page in Debian's chromium, headless, against a
// host this script plays itself on 127.0.0.1 through a gateway (morvex-web)
// started on loopback. Run by bench/browser-terminal.sh.
//
//   node browser_page_bench.mjs typing GATEWAY KEYS SAMPLES_FILE
//     KEYS letter keys (after 10 to warm up), each pressed once the
//     previous one's echo is drawn and 15 ms later; each timed in the page
//     from the key event (its timeStamp) to the end of the page's drawing
//     of the next frame, which carries the host's echo. Appends each time
//     (ms) as a line to SAMPLES_FILE and prints "latency MEDIAN P99 N".
//   node browser_page_bench.mjs drain GATEWAY STREAM_FILE [SCREENSHOT]
//     once the page has drawn its first screen, the host sends the file and
//     NUL '8'; prints "drain MB REPLY_S LAST_FRAME_S FRAMES": the seconds
//     from the stream's first byte to the terminal's "998" ESC (every byte
//     taken) and to the end of the page's last drawing (no frame for 1 s
//     after the reply), and the frames the page drew meanwhile.
//
// The page's drawing ends where it sets the canvas's data-sequence; a
// mutation observer installed before the page's own scripts notes the time.
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { launchBrowser, startProgram, tempDir, until } from '../tests/browser/browser_fixture.mjs';

const [mode, gatewayPath, ...rest] = process.argv.slice(2);
if (!['typing', 'drain'].includes(mode) || !gatewayPath) {
  console.error('usage: browser_page_bench.mjs typing GATEWAY KEYS SAMPLES | drain GATEWAY STREAM [PNG]');
  process.exit(2);
}
const dir = tempDir();
const env = { VESTREL_REGISTRY: path.join(dir, 'registry.sqlite'), XDG_RUNTIME_DIR: dir,
              CUPS_SERVER: path.join(dir, 'no-cups.sock') };
const nowMs = () => performance.timeOrigin + performance.now();

// The host: one connection, handed to `serve`.
function startHost(serve) {
  const server = net.createServer((socket) => {
    socket.setNoDelay(true);
    serve(socket);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Before the page's scripts: every end of drawing, in the page's clock and
// as wall-clock milliseconds.
function drawWatch() {
  window.__draws = { count: 0, last: 0, lastWall: 0, key: 0 };
  new MutationObserver(() => {
    const t = performance.now();
    window.__draws.count += 1;
    window.__draws.last = t;
    window.__draws.lastWall = performance.timeOrigin + t;
  }).observe(document, { attributes: true, subtree: true, attributeFilter: ['data-sequence'] });
  window.addEventListener('keydown', (e) => { window.__draws.key = e.timeStamp; }, true);
}

const draws = (page) => page.evaluate(() => ({ ...window.__draws }));

async function openPage(hostPort) {
  const ini = path.join(dir, 'Morva.ini');
  fs.writeFileSync(ini, `[main]\nSERVER=127.0.0.1\nPORT=${hostPort}\nSERVER_TYPE=1\nNO_DALAY=1\n`);
  const gateway = startProgram(gatewayPath, ['--listen', '127.0.0.1:0', '--ini', ini, '--state', path.join(dir, 'state')],
                               /http:\/\/127\.0\.0\.1:(\d+)\//, env);
  const port = (await gateway.found)[1];
  const browser = await launchBrowser();
  const page = await browser.newPage();
  await page.setViewport({ width: 900, height: 600 });
  await page.evaluateOnNewDocument(drawWatch);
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

async function typing(keys, samplesFile) {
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
  await end();
  host.close();
  fs.appendFileSync(samplesFile, ms.map((v) => v.toFixed(3)).join('\n') + '\n');
  const s = stats(ms);
  console.log(`latency ${s.median.toFixed(3)} ${s.p99.toFixed(3)} ${ms.length}`);
}

async function drain(streamFile, screenshot) {
  const stream = fs.readFileSync(streamFile);
  let go;
  const started = new Promise((r) => { go = r; });
  let replied;
  const reply = new Promise((r) => { replied = r; });
  let startWall = 0;
  const host = await startHost(async (socket) => {
    await started;
    let got = '';
    socket.on('data', (d) => {
      got += d.toString('latin1');
      if (got.includes('998\x1b')) replied(nowMs());
    });
    startWall = nowMs();
    const chunk = 1 << 20;
    for (let at = 0; at < stream.length; at += chunk) {
      if (!socket.write(stream.subarray(at, at + chunk))) await new Promise((r) => socket.once('drain', r));
    }
    socket.write(Buffer.from([0, 0x38]));
  });
  const { page, end } = await openPage(host.address().port);
  const before = (await draws(page)).count;
  go();
  const replyWall = await Promise.race([reply, new Promise((_, no) => setTimeout(() => no(new Error('no reply to the query in 600 s')), 600000))]);
  // The page's last frame: none for a second after the reply.
  let last = await draws(page);
  for (;;) {
    await new Promise((r) => setTimeout(r, 1000));
    const now = await draws(page);
    if (now.count === last.count && now.lastWall > 0) break;
    last = now;
  }
  if (screenshot) await page.screenshot({ path: screenshot });
  await end();
  host.close();
  const mb = stream.length / (1 << 20);
  console.log(`drain ${mb.toFixed(1)} ${((replyWall - startWall) / 1000).toFixed(3)} ` +
              `${((last.lastWall - startWall) / 1000).toFixed(3)} ${last.count - before}`);
}

try {
  if (mode === 'typing') await typing(Number(rest[0] || 50), rest[1]);
  else await drain(rest[0], rest[1]);
  fs.rmSync(dir, { recursive: true, force: true });
  process.exit(0);
} catch (e) {
  console.error(`browser_page_bench: ${e.message}`);
  process.exit(1);
}
