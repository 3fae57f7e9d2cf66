// A 20 MB drain into one browser page: a host on loopback sends 80-column
// text, then the screen-size query (NUL '8'); timed from the first byte to
// the terminal's answer (the reader has taken the whole stream) and to the
// end of the page's last drawing (no frame for a second after the answer;
// bench/page_draws.mjs). Runs
// alternate with the same stream read by a plain TCP client in this
// process, the peer that only moves the bytes.
//   node bench/web-drain.mjs build/bin/morvex-web [MB] [runs]
import net from 'node:net';
import path from 'node:path';
import { launchBrowser, startProgram, tempDir, until } from '../tests/browser/browser_fixture.mjs';
import { lastDraw, watchDraws } from './page_draws.mjs';

const [gatewayPath, mbText = '20', runsText = '3'] = process.argv.slice(2);
const mb = Number(mbText), runs = Number(runsText);
let text = '';
for (let i = 0; text.length < 1 << 20; ++i) text += `line ${i} `.padEnd(78, 'abcdefghijklmnopqrstuvwxyz') + '\r\n';
const chunk = Buffer.from(text.slice(0, 1 << 20), 'latin1');

function host(onPeer) {
  const server = net.createServer(onPeer);
  return new Promise((r) => server.listen(0, '127.0.0.1', () => r(server)));
}

async function sendStream(socket) {
  for (let i = 0; i < mb; ++i) if (!socket.write(chunk)) await new Promise((r) => socket.once('drain', r));
}

const dir = tempDir();
const env = { VESTREL_REGISTRY: path.join(dir, 'registry.sqlite'), XDG_RUNTIME_DIR: dir,
              CUPS_SERVER: path.join(dir, 'no-cups.sock') };
const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
const browser = await launchBrowser();
const gateway = [], reply = [], plain = [];
try {
  for (let run = 0; run < runs; ++run) {
    // The page through the gateway.
    let peer;
    const server = await host((s) => { peer = s; });
    const ini = path.join(dir, `run${run}.ini`);
    (await import('node:fs')).writeFileSync(ini, `[main]\nSERVER=127.0.0.1\nPORT=${server.address().port}\nSERVER_TYPE=1\nNO_DALAY=1\n`);
    const g = startProgram(gatewayPath, ['--listen', '127.0.0.1:0', '--ini', ini, '--state', path.join(dir, `s${run}`)],
                           /http:\/\/127\.0\.0\.1:(\d+)\//, env);
    const url = `http://127.0.0.1:${(await g.found)[1]}/`;
    const page = await browser.newPage();
    await watchDraws(page);
    await page.goto(url);
    await until('the host connection', () => !!peer);
    const seq = () => page.evaluate(() => Number(document.getElementById('screen').dataset.sequence || 0));
    await until('the first frame', async () => (await seq()) > 0);
    let answered = 0;
    peer.on('data', (d) => { if (!answered && d.toString('latin1').includes('998\x1b')) answered = performance.now(); });
    const start = performance.now();
    await sendStream(peer);
    peer.write(Buffer.from([0, 0x38]));
    await until('the answer', () => answered > 0, 300000);
    // The page's frames may all be drawn before the answer is seen here:
    // the page's own time of its last drawing, in this clock.
    const drawn = await lastDraw(page);
    gateway.push(drawn.origin + drawn.last - performance.timeOrigin - start);
    reply.push(answered - start);
    await page.close();
    g.child.kill('SIGTERM');
    peer.destroy();
    server.close();
    // The peer: the same bytes to a plain client that reads them.
    let got = 0, done;
    const finished = new Promise((r) => { done = r; });
    const server2 = await host((s) => { sendStream(s).then(() => s.end()); });
    const t0 = performance.now();
    const c = net.connect(server2.address().port, '127.0.0.1');
    c.on('data', (d) => { got += d.length; });
    c.on('end', () => done());
    await finished;
    plain.push(performance.now() - t0);
    server2.close();
    if (got !== mb << 20) throw new Error(`the plain client got ${got} bytes`);
  }
  const ms = (v) => `${v.toFixed(0)} ms`;
  console.log(`${mb} MB into one page, ${runs} runs, medians:`);
  console.log(`  stream -> the reader's answer:      ${ms(median(reply))} (${(mb / median(reply) * 1000).toFixed(1)} MB/s)`);
  console.log(`  stream -> the last frame drawn:     ${ms(median(gateway))} (${(mb / median(gateway) * 1000).toFixed(1)} MB/s)`);
  console.log(`  peer, plain TCP read of the stream: ${ms(median(plain))}`);
  console.log(`  ratio page / plain read: ${(median(gateway) / median(plain)).toFixed(2)}`);
} finally {
  await browser.close();
}
process.exit(0);
