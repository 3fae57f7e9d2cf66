// The page: one WebSocket to the gateway, the screen drawn on a canvas at
// the display's pace, keys and mouse sent as the page's messages, the menu
// and the dialogs.
import * as proto from './protocol.js';
import { Renderer, paletteFromText } from './renderer.js';
import { Dialogs } from './dialogs.js';

const canvas = document.getElementById('screen');
const area = document.getElementById('screen-area');
const status = document.getElementById('status');
const renderer = new Renderer(canvas);
const screen = { cols: 0, rows: 0, cells: [], cursor: null, shifts: [], resized: false };
const dirty = new Set();
let socket = null;
let drawPending = false;
let lastSequence = 0;
let ended = false;
let lockedKeys = false;

const TOKEN_KEY = 'morvex-web-token';

function send(bytes) {
  if (socket && socket.readyState === WebSocket.OPEN) socket.send(bytes);
}

const dialogs = new Dialogs((id, button, text) => {
  send(proto.answerMessage(id, button, text));
  canvas.focus();
});

// --- the connection ------------------------------------------------------------

function connect() {
  const token = sessionStorage.getItem(TOKEN_KEY) || '';
  const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
  socket = new WebSocket(`${scheme}//${location.host}/ws${token ? '?token=' + encodeURIComponent(token) : ''}`);
  socket.binaryType = 'arraybuffer';
  socket.addEventListener('open', () => { status.textContent = ''; });
  socket.addEventListener('message', (e) => {
    if (typeof e.data === 'string') onText(JSON.parse(e.data));
    else onBinary(e.data);
  });
  socket.addEventListener('close', () => {
    socket = null;
    if (ended) return;
    status.textContent = 'Нет связи со шлюзом, подключаемся снова...';
    setTimeout(connect, 1000);
  });
}

function onBinary(buffer) {
  const kind = new Uint8Array(buffer, 0, 1)[0];
  if (kind === proto.FRAME_DOCUMENT) return showDocument(proto.readDocument(buffer), true);
  if (kind === proto.FRAME_FILE) return showDocument(proto.readDocument(buffer), false);
  if (kind === proto.FRAME_PICTURE) return loadPicture(proto.readPicture(buffer));
  if (kind !== proto.FRAME_SCREEN) return;
  lastSequence = proto.applyFrame(buffer, screen, (x, y) => dirty.add(y * 65536 + x));
  if (!drawPending) {
    drawPending = true;
    requestAnimationFrame(draw);
  }
}

function draw() {
  drawPending = false;
  if (screen.resized) {
    renderer.resize(screen.cols, screen.rows);
    screen.resized = false;
    screen.shifts = [];
    dirty.clear();
    for (let y = 0; y < screen.rows; ++y)
      for (let x = 0; x < screen.cols; ++x) renderer.drawCell(screen, x, y);
  } else {
    if (renderer.cursorDrawn && screen.shifts.length) {
      const d = renderer.cursorDrawn;
      dirty.add(d.y * 65536 + d.x);
      renderer.cursorDrawn = null;
      // The old cursor cell is drawn anew before the rows move under it.
      renderer.drawCell(screen, d.x, d.y);
    }
    for (const s of screen.shifts) renderer.shift(s);
    screen.shifts = [];
    for (const key of dirty) renderer.drawCell(screen, key % 65536, Math.floor(key / 65536));
    dirty.clear();
  }
  renderer.drawCursor(screen);
  // What the page shows, for whoever looks at it from outside (the tests).
  canvas.dataset.sequence = String(lastSequence);
  canvas.dataset.cellWidth = String(renderer.cw);
  canvas.dataset.cellHeight = String(renderer.ch);
  canvas.dataset.grid = `${screen.cols}x${screen.rows}`;
  send(proto.drawnMessage(lastSequence));
  updateApplySize();
}

function onText(m) {
  switch (m.t) {
    case 'session':
      sessionStorage.setItem(TOKEN_KEY, m.token);
      document.body.dataset.resumed = String(m.resumed);
      if (m.palette) renderer.setPalette(paletteFromText(m.palette));
      break;
    case 'title': document.title = m.text; break;
    case 'dialog': dialogs.show(m); break;
    case 'close': dialogs.close(m.id); break;
    case 'mode':
      if ('emulation' in m) menuItem('emulation').setAttribute('aria-checked', String(m.emulation));
      if ('emulationEnabled' in m) menuItem('emulation').disabled = !m.emulationEnabled;
      if ('paste' in m) menuItem('paste').disabled = !m.paste;
      if ('projectList' in m) menuItem('project-list').disabled = !m.projectList;
      break;
    case 'clipboard':
      navigator.clipboard?.writeText(m.text).catch(() => {});
      break;
    case 'paste': actions.paste(); break;
    case 'mark':
      renderer.mark = m.on ? m : null;
      redrawAll();
      break;
    case 'pointer': canvas.style.cursor = m.shape === -3 ? 'crosshair' : 'default'; break;
    case 'fullscreen': toggleFullScreen(); break;
    case 'sound': break;
    case 'notice': status.textContent = m.text; break;
    case 'refused':
      ended = true;
      status.textContent = m.text;
      break;
    case 'ended':
      ended = true;
      sessionStorage.removeItem(TOKEN_KEY);
      dialogs.closeAll();
      status.textContent = 'Сеанс завершён.';
      break;
    default: break;
  }
}

// A print or preview from the host, as a PDF: offered to open in a new
// tab or to save; a file the host wrote: offered to save.
const documents = document.getElementById('documents');
function showDocument(d, pdf) {
  const url = URL.createObjectURL(new Blob([d.bytes], { type: pdf ? 'application/pdf' : 'application/octet-stream' }));
  const item = document.createElement('div');
  item.className = 'document';
  const label = document.createElement('span');
  label.textContent = d.title || 'Печать';
  const open = document.createElement('a');
  open.href = url;
  open.target = '_blank';
  open.rel = 'noopener';
  open.textContent = 'Открыть';
  const save = document.createElement('a');
  save.href = url;
  const name = (d.title || 'print').replace(/[\\/:*?"<>|]/g, '_');
  save.download = pdf ? name + '.pdf' : name;
  save.textContent = 'Сохранить';
  const close = document.createElement('button');
  close.type = 'button';
  close.textContent = '×';
  close.title = 'Закрыть';
  close.addEventListener('click', () => { item.remove(); URL.revokeObjectURL(url); canvas.focus(); });
  if (pdf) item.append(label, open, save, close);
  else item.append(label, save, close);
  documents.append(item);
}

// A picture arrives before the frame that shows it; once decoded, the
// screen is drawn again with it.
function loadPicture(p) {
  createImageBitmap(new Blob([p.bytes], { type: 'image/png' })).then((bitmap) => {
    renderer.pictures.get(p.id)?.close?.();
    renderer.pictures.set(p.id, bitmap);
    redrawAll();
  }).catch(() => {});
}

function redrawAll() {
  for (let y = 0; y < screen.rows; ++y)
    for (let x = 0; x < screen.cols; ++x) renderer.drawCell(screen, x, y);
  renderer.drawCursor(screen);
}

// --- the window-size rule ------------------------------------------------------

function fittingGrid() { return renderer.fit(area.clientWidth, area.clientHeight); }

function updateApplySize() {
  const g = fittingGrid();
  menuItem('apply-size').disabled = screen.cols === 0 || (g.cols === screen.cols && g.rows === screen.rows);
}
window.addEventListener('resize', updateApplySize);

// --- keys and mouse ------------------------------------------------------------

function modifiers(e) {
  return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0);
}

canvas.addEventListener('keydown', (e) => {
  if (dialogs.active || e.isComposing) return;
  e.preventDefault();
  send(proto.keyMessage(modifiers(e), e.location, e.code, e.key));
});

function cellAt(e) {
  const r = canvas.getBoundingClientRect();
  return {
    col: Math.min(Math.max(0, Math.floor((e.clientX - r.left) / renderer.cw)), Math.max(0, screen.cols - 1)),
    row: Math.min(Math.max(0, Math.floor((e.clientY - r.top) / renderer.ch)), Math.max(0, screen.rows - 1)),
  };
}
const BUTTONS = [0, 1, 2];
canvas.addEventListener('mousedown', (e) => {
  canvas.focus();
  const c = cellAt(e);
  send(proto.mouseMessage(e.detail === 2 ? proto.MOUSE.dblclick : proto.MOUSE.down, BUTTONS[e.button] ?? 0, c.col, c.row));
  e.preventDefault();
});
canvas.addEventListener('mouseup', (e) => { const c = cellAt(e); send(proto.mouseMessage(proto.MOUSE.up, BUTTONS[e.button] ?? 0, c.col, c.row)); });
canvas.addEventListener('mousemove', (e) => { const c = cellAt(e); send(proto.mouseMessage(proto.MOUSE.move, 0, c.col, c.row)); });
canvas.addEventListener('contextmenu', (e) => e.preventDefault());
canvas.addEventListener('wheel', (e) => {
  e.preventDefault();
  send(proto.mouseMessage(e.deltaY < 0 ? proto.MOUSE.wheelUp : proto.MOUSE.wheelDown, 0, 0, 0));
}, { passive: false });

// --- the menu ------------------------------------------------------------------

function menuItem(action) { return document.querySelector(`[data-action="${action}"]`); }

async function toggleFullScreen() {
  if (document.fullscreenElement) {
    await document.exitFullscreen();
    return;
  }
  await document.documentElement.requestFullscreen();
  // Keys the browser keeps for itself go to the host in full screen where
  // the browser lets a page take them.
  if (navigator.keyboard?.lock) {
    try { await navigator.keyboard.lock(); lockedKeys = true; } catch { lockedKeys = false; }
  }
}
document.addEventListener('fullscreenchange', () => {
  document.body.classList.toggle('full', !!document.fullscreenElement);
  if (!document.fullscreenElement && lockedKeys) { navigator.keyboard.unlock(); lockedKeys = false; }
});

const actions = {
  'apply-size': () => { const g = fittingGrid(); send(proto.resizeMessage(g.cols, g.rows)); },
  'emulation': () => send(proto.menuMessage(proto.MENU.emulation)),
  'full-screen': () => toggleFullScreen(),
  'exit': () => { ended = true; sessionStorage.removeItem(TOKEN_KEY); socket?.close(); window.close(); },
  'project-list': () => send(proto.menuMessage(proto.MENU.projectList)),
  'copy-mark': () => send(proto.menuMessage(proto.MENU.copyMark)),
  'paste': async () => {
    const text = await navigator.clipboard?.readText().catch(() => '');
    if (text) send(proto.pasteMessage(text));
  },
};

for (const top of document.querySelectorAll('.menu-top')) {
  top.querySelector('.menu-title').addEventListener('click', () => {
    const open = top.classList.contains('open');
    for (const t of document.querySelectorAll('.menu-top')) t.classList.remove('open');
    if (!open) top.classList.add('open');
  });
}
document.addEventListener('click', (e) => {
  const item = e.target.closest('.menu-items button');
  if (!e.target.closest('.menu-top') || item) for (const t of document.querySelectorAll('.menu-top')) t.classList.remove('open');
  if (!item || item.disabled) return;
  if (item.dataset.action) actions[item.dataset.action]?.();
  if (item.dataset.key) send(proto.menuMessage(Number(item.dataset.key)));
  canvas.focus();
});

renderer.resize(80, 25);
canvas.focus();
connect();
