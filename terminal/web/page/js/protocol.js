// The gateway's binary screen frames and the page's own messages (see the
// gateway's screen_frame.h and page_message.h for the layouts).

export const FRAME_SCREEN = 1;
export const FRAME_PICTURE = 2;
export const FRAME_DOCUMENT = 3;
export const FRAME_FILE = 4;

// A picture: its id and the PNG's bytes.
export function readPicture(buffer) {
  return { id: new DataView(buffer).getUint32(1, true), bytes: new Uint8Array(buffer, 5) };
}

// A document frame: its title and the PDF's bytes.
export function readDocument(buffer) {
  const v = new DataView(buffer);
  const n = v.getUint16(1, true);
  return { title: new TextDecoder().decode(new Uint8Array(buffer, 3, n)), bytes: new Uint8Array(buffer, 3 + n) };
}

const FLAG_WHOLE = 1;
const OP_END = 0, OP_SHIFT = 1, OP_CELLS = 2;
const PART_LINES = 1, PART_PICTURE = 2, PART_BACK = 4;

export const MSG = { key: 1, mouse: 2, resize: 3, answer: 4, menu: 5, paste: 6, drawn: 7 };
export const MOUSE = { down: 0, up: 1, move: 2, dblclick: 3, wheelUp: 4, wheelDown: 5 };
export const MENU = { copyMark: 1, projectList: 2, emulation: 3, printerSelection: 4 };

export function blankCell() {
  return { ch: 0, attr: 7, lines: null, picture: null, back: null };
}

// Applies one screen frame to `screen` ({cols, rows, cells, cursor}); calls
// dirty(x, y) for each cell it changes. Returns the frame's sequence number.
export function applyFrame(buffer, screen, dirty) {
  const v = new DataView(buffer);
  let p = 0;
  const u8 = () => v.getUint8(p++);
  const u16 = () => { const r = v.getUint16(p, true); p += 2; return r; };
  const u32 = () => { const r = v.getUint32(p, true); p += 4; return r; };
  if (u8() !== FRAME_SCREEN) throw new Error('not a screen frame');
  const sequence = u32();
  const cols = u16(), rows = u16(), flags = u8();
  if ((flags & FLAG_WHOLE) || cols !== screen.cols || rows !== screen.rows) {
    screen.cols = cols;
    screen.rows = rows;
    screen.cells = Array.from({ length: cols * rows }, blankCell);
    screen.resized = true;
  }
  const cells = screen.cells;
  for (;;) {
    const op = u8();
    if (op === OP_END) break;
    if (op === OP_SHIFT) {
      const x1 = u16(), y1 = u16(), x2 = u16(), y2 = u16(), count = u16(), down = u8() !== 0;
      screen.shifts.push({ x1, y1, x2, y2, count, down });
      const step = down ? 1 : -1;
      const first = down ? y2 : y1, last = down ? y1 : y2;
      for (let y = first; ; y -= step) {
        const to = y + step * count;
        if (to >= 0 && to < rows)
          for (let x = x1; x <= x2; ++x) cells[to * cols + x] = cells[y * cols + x];
        if (y === last) break;
      }
    } else if (op === OP_CELLS) {
      const x = u16(), y = u16(), n = u16();
      for (let i = 0; i < n; ++i) {
        const c = blankCell();
        c.ch = u16();
        c.attr = u16();
        const parts = u8();
        if (parts & PART_LINES) {
          c.lines = { left: u8(), top: u8(), right: u8(), bottom: u8(), color: u32(), fill: u8(), fillColor: u32() };
        }
        if (parts & PART_PICTURE) {
          c.picture = { id: u32(), store: u8(), width: u16(), height: u16(), col: u16(), row: u16(),
                        stretch: u8(), transparency: u8(), halign: u8(), valign: u8(), fit: u8() };
        }
        if (parts & PART_BACK) c.back = { id: u32(), place: u8(), attr: u16() };
        cells[y * cols + x + i] = c;
        dirty(x + i, y);
      }
    } else {
      throw new Error('unknown frame operation ' + op);
    }
  }
  screen.cursor = { x: u16(), y: u16(), visible: u8() !== 0, size: u8() };
  return sequence;
}

const encoder = new TextEncoder();

// UTF-8 of at most `limit` bytes, cut between characters.
function bytesOf(text, limit) {
  let b = encoder.encode(text);
  while (b.length > limit) {
    text = text.slice(0, Math.max(0, Math.floor(text.length * limit / b.length) - 1));
    b = encoder.encode(text);
  }
  return b;
}

export function keyMessage(modifiers, location, code, key) {
  const c = bytesOf(code, 32), k = bytesOf(key, 32);
  const out = new Uint8Array(5 + c.length + k.length);
  out[0] = MSG.key; out[1] = modifiers; out[2] = location;
  out[3] = c.length; out.set(c, 4);
  out[4 + c.length] = k.length; out.set(k, 5 + c.length);
  return out;
}

export function mouseMessage(action, button, col, row) {
  const out = new Uint8Array(7);
  const v = new DataView(out.buffer);
  out[0] = MSG.mouse; out[1] = action; out[2] = button;
  v.setUint16(3, col, true); v.setUint16(5, row, true);
  return out;
}

export function resizeMessage(cols, rows) {
  const out = new Uint8Array(5);
  const v = new DataView(out.buffer);
  out[0] = MSG.resize; v.setUint16(1, cols, true); v.setUint16(3, rows, true);
  return out;
}

export function answerMessage(id, button, text) {
  const t = bytesOf(text || '', 1024);
  const out = new Uint8Array(8 + t.length);
  const v = new DataView(out.buffer);
  out[0] = MSG.answer; v.setUint32(1, id, true); out[5] = button; v.setUint16(6, t.length, true);
  out.set(t, 8);
  return out;
}

export function menuMessage(item) { return new Uint8Array([MSG.menu, item]); }

export function pasteMessage(text) {
  const t = bytesOf(text, 64 * 1024);
  const out = new Uint8Array(5 + t.length);
  new DataView(out.buffer).setUint32(1, t.length, true);
  out[0] = MSG.paste; out.set(t, 5);
  return out;
}

export function drawnMessage(sequence) {
  const out = new Uint8Array(5);
  out[0] = MSG.drawn; new DataView(out.buffer).setUint32(1, sequence, true);
  return out;
}
