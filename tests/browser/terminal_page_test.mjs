// The browser terminal in Debian's chromium, headless: the page connects to
// the gateway, draws the demo host's menu (pixels of the cells checked
// against the host's colours), keys move the menu's highlight, a reload in
// the middle finds the same host session, and, against a host the test
// plays itself, typed keys and clicks arrive as the GUI terminal sends them.
//   node terminal_page_test.mjs GATEWAY DEMO_HOST
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { runSteps, startProgram, tempDir, until } from './browser_fixture.mjs';

const [gatewayPath, demoPath] = process.argv.slice(2);
const dir = tempDir();
const env = { VESTREL_REGISTRY: path.join(dir, 'registry.sqlite'), XDG_RUNTIME_DIR: dir,
              CUPS_SERVER: path.join(dir, 'no-cups.sock') };
const children = [];
let gatewayUrl = '';

async function startGateway(ini, state) {
  const g = startProgram(gatewayPath, ['--listen', '127.0.0.1:0', '--ini', ini, '--state', state],
                         /http:\/\/127\.0\.0\.1:(\d+)\//, env);
  children.push(g.child);
  return `http://127.0.0.1:${(await g.found)[1]}/`;
}

// The colour of the pixel at the middle of a cell's top edge, one pixel in
// (no glyph reaches it).
async function cellColour(page, col, row) {
  return page.evaluate((c, r) => {
    const canvas = document.getElementById('screen');
    const w = Number(canvas.dataset.cellWidth), h = Number(canvas.dataset.cellHeight);
    const ratio = canvas.width / canvas.clientWidth;
    const d = canvas.getContext('2d').getImageData(Math.floor((c * w + 1) * ratio), Math.floor((r * h + 1) * ratio), 1, 1).data;
    return [d[0], d[1], d[2]];
  }, col, row);
}

// The row whose cells 25..55 are all on the highlight's green (attribute
// background 2: 0,128,0), or -1.
async function highlightedRow(page) {
  for (let row = 0; row < 25; ++row) {
    let all = true;
    for (const col of [25, 40, 55]) {
      const [r, g, b] = await cellColour(page, col, row);
      if (!(r === 0 && g === 128 && b === 0)) { all = false; break; }
    }
    if (all) return row;
  }
  return -1;
}

async function drawnSequence(page) {
  return page.evaluate(() => Number(document.getElementById('screen').dataset.sequence || 0));
}

async function demoMenu(browser) {
  const demo = startProgram(demoPath, ['--ini', path.join(dir, 'Morva.ini')], /\d+/, env);
  children.push(demo.child);
  await demo.found;
  await until('the demo host\'s Morva.ini', async () => {
    try { return (await import('node:fs')).readFileSync(path.join(dir, 'Morva.ini'), 'utf8').includes('PORT='); } catch { return false; }
  });
  const url = await startGateway(path.join(dir, 'Morva.ini'), path.join(dir, 'state'));
  gatewayUrl = url;
  const page = await browser.newPage();
  await page.setViewport({ width: 900, height: 600 });
  await page.goto(url);
  await until('the first frame', async () => (await drawnSequence(page)) > 0);
  await page.focus('#screen');
  await page.keyboard.press('Enter');  // "Нажмите Enter, чтобы войти в приложение."
  const first = await until('the main menu with its highlight', async () => {
    const row = await highlightedRow(page);
    return row >= 0 ? row + 1 : 0;
  }) - 1;
  // The menu's frame around it: blue (0,0,128) outside the highlight.
  assert.deepEqual(await cellColour(page, 40, first - 2), [0, 0, 128]);
  await page.keyboard.press('ArrowDown');
  await until('the highlight one row down', async () => (await highlightedRow(page)) === first + 1);
  // A reload in the middle: the same host session, its whole screen again.
  await page.reload();
  await until('the reloaded page\'s first frame', async () => (await drawnSequence(page)) > 0);
  assert.equal(await page.evaluate(() => document.body.dataset.resumed), 'true');
  await until('the highlight where it was', async () => (await highlightedRow(page)) === first + 1);
  await page.focus('#screen');
  await page.keyboard.press('ArrowUp');
  await until('the highlight back on the first item', async () => (await highlightedRow(page)) === first);
  // "Печать счёта", the fourth item: the job's question as a page dialog,
  // then the invoice as a PDF.
  for (let i = 1; i <= 3; ++i) {
    await page.keyboard.press('ArrowDown');
    await until(`the highlight on item ${i + 1}`, async () => (await highlightedRow(page)) === first + i);
  }
  await page.keyboard.press('Enter');
  await until('the print dialog', async () => page.evaluate(() => !!document.querySelector('dialog[data-kind="printjob"][open]')));
  await page.evaluate(() => [...document.querySelectorAll('dialog[data-kind="printjob"] button')]
    .find((b) => b.textContent === 'Печать').click());
  const pdf = await until('the invoice as a PDF', async () => page.evaluate(async () => {
    const link = document.querySelector('#documents a[download]');
    if (!link) return null;
    const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
    let s = '';
    for (const b of bytes) s += String.fromCharCode(b);
    return btoa(s);
  }));
  const file = path.join(dir, 'invoice.pdf');
  fs.writeFileSync(file, Buffer.from(pdf, 'base64'));
  assert.equal(fs.readFileSync(file).subarray(0, 5).toString(), '%PDF-');
  const text = execFileSync('pdftotext', [file, '-']).toString();
  assert.match(text, /СЧЁТ № 1284/);
  assert.match(text, /Покупатель: ООО Хлебный дом/);
  assert.equal((text.match(/\f/g) || []).length, 2, 'two pages');
  await page.close();
}

// The colour at a pixel of the canvas, in CSS pixels.
async function pixel(page, x, y) {
  return page.evaluate((px, py) => {
    const canvas = document.getElementById('screen');
    const ratio = canvas.width / canvas.clientWidth;
    const d = canvas.getContext('2d').getImageData(Math.floor(px * ratio), Math.floor(py * ratio), 1, 1).data;
    return [d[0], d[1], d[2]];
  }, x, y);
}

// "Картинки в экране": the host's pictures decoded on the gateway and drawn
// in their blocks: the logo fitted and centred in its block (its white
// disc in the middle, its orange bar across), the wallpaper behind.
async function pictureScreen(browser) {
  const page = await browser.newPage();
  await page.setViewport({ width: 900, height: 600 });
  await page.goto(gatewayUrl);
  await until('the first frame', async () => (await drawnSequence(page)) > 0);
  await page.focus('#screen');
  await page.keyboard.press('Enter');
  const top = await until('the main menu', async () => (await highlightedRow(page)) + 1) - 1;
  await page.keyboard.press('ArrowDown');
  await until('the second item', async () => (await highlightedRow(page)) === top + 1);
  await page.keyboard.press('ArrowDown');
  await until('the third item', async () => (await highlightedRow(page)) === top + 2);
  await page.keyboard.press('Enter');
  const cell = await page.$eval('#screen', (c) => ({ w: Number(c.dataset.cellWidth), h: Number(c.dataset.cellHeight) }));
  // The logo's block is cells 28..51 of rows 13..19; its middle.
  const mx = 40 * cell.w, my = 16.5 * cell.h;
  await until('the logo\'s white disc', async () => {
    const [r, g, b] = await pixel(page, mx, my);
    return r >= 230 && g >= 230 && b >= 230;
  });
  const bar = await pixel(page, mx - 8 * cell.w, 17 * cell.h);
  assert.ok(bar[0] > 180 && bar[1] > 100 && bar[1] < 200 && bar[2] < 100, `the logo's orange bar: ${bar}`);
  await page.close();
}

// A host of the test's own: what the terminal sends it.
async function keysAndClicks(browser) {
  let received = '';
  let socket = null;
  const server = net.createServer((s) => {
    socket = s;
    s.on('data', (d) => { received += d.toString('latin1'); });
    s.write('Host ready\r\n');
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const ini = path.join(dir, 'Own.ini');
  (await import('node:fs')).writeFileSync(ini, `[main]\nSERVER=127.0.0.1\nPORT=${server.address().port}\nSERVER_TYPE=1\nNO_DALAY=1\n`);
  const url = await startGateway(ini, path.join(dir, 'state2'));
  const page = await browser.newPage();
  await page.setViewport({ width: 900, height: 600 });
  await page.goto(url);
  await until('the first frame', async () => (await drawnSequence(page)) > 0);
  await page.focus('#screen');
  await page.keyboard.type('abc');
  await until('typed keys at the host', async () => received.includes('abc'));
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyD');
  await page.keyboard.up('Control');
  await until('Ctrl+D at the host', async () => received.includes('\x04'));
  // Extended mode (command 1): a click reports its cell, 1-based.
  socket.write(Buffer.from([0, 1]));
  const box = await page.$eval('#screen', (c) => {
    const r = c.getBoundingClientRect();
    return { x: r.left, y: r.top, w: Number(c.dataset.cellWidth), h: Number(c.dataset.cellHeight) };
  });
  await until('a click reported at the host', async () => {
    await page.mouse.click(box.x + 10.5 * box.w, box.y + 5.5 * box.h);
    return received.includes('-11#1#11#6\x1b');
  }, 10000);
  await page.close();
  server.close();
  socket?.destroy();
}

await runSteps(children, async (launch) => {
  const browser = await launch();
  await demoMenu(browser);
  console.log('ok - the demo host\'s menu in the browser, keys, reload, the invoice as a PDF');
  await pictureScreen(browser);
  console.log('ok - the picture screen');
  await keysAndClicks(browser);
  console.log('ok - typed keys and clicks reach the host');
});
