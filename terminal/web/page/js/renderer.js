// The screen on a canvas: cells of text in the terminal's palette, box and
// block characters drawn as shapes over the whole cell, frame lines, the
// cursor band and the marked area. Glyphs are drawn once into an atlas per
// character and colour pair and copied from there.

const FONT_PX = 16;
const FONT = `${FONT_PX}px "Liberation Mono", "DejaVu Sans Mono", monospace`;

export class Renderer {
  constructor(canvas) {
    this.canvas = canvas;
    this.ctx = canvas.getContext('2d', { alpha: false });
    this.palette = defaultPalette();
    const m = this.ctx;
    m.font = FONT;
    this.cw = Math.ceil(m.measureText('W').width);
    this.ch = Math.ceil(FONT_PX * 1.2);
    this.atlas = new Map();
    this.mark = null;
    this.cursorDrawn = null;
    this.pictures = new Map();  // id -> ImageBitmap
  }

  setPalette(list) { if (list && list.length === 16) { this.palette = list; this.atlas.clear(); } }

  // The grid's size in cells that fits `width` x `height` pixels.
  fit(width, height) {
    return { cols: Math.max(1, Math.floor(width / this.cw)), rows: Math.max(1, Math.floor(height / this.ch)) };
  }

  resize(cols, rows) {
    const ratio = window.devicePixelRatio || 1;
    this.ratio = ratio;
    this.canvas.width = cols * this.cw * ratio;
    this.canvas.height = rows * this.ch * ratio;
    this.canvas.style.width = cols * this.cw + 'px';
    this.canvas.style.height = rows * this.ch + 'px';
    this.ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    this.atlas.clear();
    this.cursorDrawn = null;
  }

  color(index) { return index >= 0 && index < 16 ? this.palette[index] : '#000000'; }

  // The atlas entry of a character in a colour pair: a canvas of one cell.
  glyph(ch, fg, bg) {
    const key = ch + ':' + fg + ':' + bg;
    let g = this.atlas.get(key);
    if (g) return g;
    if (this.atlas.size > 4095) this.atlas.clear();
    g = document.createElement('canvas');
    const r = this.ratio || 1;
    g.width = this.cw * r;
    g.height = this.ch * r;
    const c = g.getContext('2d', { alpha: false });
    c.setTransform(r, 0, 0, r, 0, 0);
    c.fillStyle = bg;
    c.fillRect(0, 0, this.cw, this.ch);
    c.fillStyle = fg;
    if (!drawShape(c, ch, this.cw, this.ch) && ch > 32) {
      c.font = FONT;
      c.textBaseline = 'alphabetic';
      c.fillText(String.fromCodePoint(ch), 0, Math.round(this.ch * 0.8));
    }
    this.atlas.set(key, g);
    return g;
  }

  // Moves drawn rows as the screen scrolled.
  shift(s) {
    const { cw, ch, ctx } = this;
    const r = this.ratio || 1;
    const dy = (s.down ? 1 : -1) * s.count * ch;
    const w = (s.x2 - s.x1 + 1) * cw, h = (s.y2 - s.y1 + 1) * ch;
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(this.canvas, s.x1 * cw * r, s.y1 * ch * r, w * r, h * r,
                  s.x1 * cw * r, (s.y1 * ch + dy) * r, w * r, h * r);
    ctx.restore();
  }

  background(attr) { return this.color(attr > 15 ? (attr - (attr & 15)) / 16 : 0); }

  drawCell(screen, x, y) {
    const cell = screen.cells[y * screen.cols + x];
    const { cw, ch, ctx } = this;
    const attr = cell.attr;
    const fg = this.color(attr & 15);
    const bg = this.background(attr);
    if (cell.back) {
      this.drawBackPicture(cell.back, x * cw, y * ch);
      if (cell.ch !== 0) ctx.drawImage(this.glyph(cell.ch, fg, bg), x * cw, y * ch, cw, ch);
    } else if (cell.ch === 0) {
      ctx.fillStyle = '#ffffff';
      ctx.fillRect(x * cw, y * ch, cw, ch);
    } else {
      ctx.drawImage(this.glyph(cell.ch, fg, bg), x * cw, y * ch, cw, ch);
    }
    if (cell.picture) this.drawLargePicture(cell, x, y);
    if (cell.lines) drawLines(ctx, cell.lines, x * cw, y * ch, cw, ch);
    if (this.mark && x >= this.mark.left && x < this.mark.right && y >= this.mark.top && y < this.mark.bottom) {
      ctx.save();
      ctx.globalCompositeOperation = 'difference';
      ctx.fillStyle = '#ffffff';
      ctx.fillRect(x * cw, y * ch, cw, ch);
      ctx.restore();
    }
  }

  // The part of a background picture behind one cell: the picture at its
  // own size, placed by `place` (0 the centre, 1..8 round the edges).
  drawBackPicture(back, px, py) {
    const { cw, ch, ctx } = this;
    ctx.fillStyle = this.background(back.attr);
    ctx.fillRect(px, py, cw, ch);
    const img = this.pictures.get(back.id);
    if (!img) return;
    const w = img.width - cw, h = img.height - ch;
    let [fx, fy] = placeOrigin(back.place, w, h);
    let dy = 0;
    // A picture not taller than the cell shows whole at the cell's bottom.
    if (back.place === 7 && h < 1) { fy = 0; dy = ch - img.height; }
    ctx.save();
    ctx.beginPath();
    ctx.rect(px, py, cw, ch);
    ctx.clip();
    ctx.drawImage(img, px - fx, py + dy - fy);
    ctx.restore();
  }

  // A large picture over a block of cells, the part over this cell: shrunk
  // to fit (keeping its proportions) or stretched, and aligned in the block.
  drawLargePicture(cell, x, y) {
    const { cw, ch, ctx } = this;
    const p = cell.picture;
    const aw = p.width * cw, ah = p.height * ch;
    if (aw <= 0 || ah <= 0) return;
    const ox = (x - p.col + 1) * cw, oy = (y - p.row + 1) * ch;
    ctx.save();
    ctx.beginPath();
    ctx.rect(x * cw, y * ch, cw, ch);
    ctx.clip();
    ctx.fillStyle = this.background(cell.back ? cell.back.attr : cell.attr);
    ctx.fillRect(x * cw, y * ch, cw, ch);
    const img = this.pictures.get(p.id);
    if (img) {
      if (p.stretch) {
        ctx.drawImage(img, ox, oy, aw, ah);
      } else {
        let w = img.width, h = img.height;
        if (p.fit && (w > aw || h > ah)) {
          if (aw < w) { h = Math.floor(h * aw / w); w = aw; }
          if (ah < h) { w = Math.floor(w * ah / h); h = ah; }
          w = Math.max(w, 1); h = Math.max(h, 1);
        }
        const sw = Math.min(w, aw), sh = Math.min(h, ah);
        let dx = 0, dy = 0;
        if (p.halign === 1) dx = Math.max(0, Math.floor((aw - w) / 2));
        if (p.halign === 2) dx = aw - sw;
        if (p.valign === 1) dy = Math.max(0, Math.floor((ah - h) / 2));
        if (p.valign === 2) dy = ah - sh;
        // The source part in the picture's own pixels.
        ctx.drawImage(img, 0, 0, sw * img.width / w, sh * img.height / h, ox + dx, oy + dy, sw, sh);
      }
    }
    ctx.restore();
  }

  drawCursor(screen) {
    const c = screen.cursor;
    if (this.cursorDrawn) {
      const d = this.cursorDrawn;
      if (d.x < screen.cols && d.y < screen.rows) this.drawCell(screen, d.x, d.y);
      this.cursorDrawn = null;
    }
    if (!c || !c.visible || c.x >= screen.cols || c.y >= screen.rows) return;
    const { cw, ch, ctx } = this;
    const band = c.size === 1 ? 1 : c.size === 80 ? ch : Math.round(ch / 2);
    ctx.save();
    ctx.globalCompositeOperation = 'difference';
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(c.x * cw, (c.y + 1) * ch - band, cw, band);
    ctx.restore();
    this.cursorDrawn = { x: c.x, y: c.y };
  }
}

function placeOrigin(place, w, h) {
  const hw = Math.trunc(w / 2), hh = Math.trunc(h / 2);
  switch (place) {
    case 1: return [0, hh];
    case 2: return [0, 0];
    case 3: return [hw, 0];
    case 4: return [w, 0];
    case 5: return [w, hh];
    case 6: return [w, h];
    case 7: return [hw, h];
    case 8: return [0, h];
    default: return [hw, hh];
  }
}

function hex(rgb) { return '#' + rgb.toString(16).padStart(6, '0'); }

export function paletteFromText(text) {
  return text.split(',').map((v) => hex(parseInt(v, 16)));
}

function defaultPalette() {
  return ['000000', '000080', '008000', '008080', '800000', '800080', '808000', 'd4d0c8',
          '808080', '0000ff', '00ff00', '00ffff', 'ff0000', 'ff00ff', 'ffff00', 'ffffff'].map((v) => '#' + v);
}

function rgbColor(v) {
  // red | green << 8 | blue << 16
  return `rgb(${v & 255},${(v >> 8) & 255},${(v >> 16) & 255})`;
}

function drawLines(ctx, l, x, y, w, h) {
  if (l.fill) {
    ctx.fillStyle = rgbColor(l.fillColor);
    ctx.globalAlpha = 0.35;
    ctx.fillRect(x, y, w, h);
    ctx.globalAlpha = 1;
  }
  ctx.fillStyle = rgbColor(l.color);
  const inset = (style) => (style === 1 ? 1 : 0);
  if (l.left) ctx.fillRect(x + inset(l.left), y, 1, h);
  if (l.right) ctx.fillRect(x + w - 1 - inset(l.right), y, 1, h);
  if (l.top) ctx.fillRect(x, y + inset(l.top), w, 1);
  if (l.bottom) ctx.fillRect(x, y + h - 1 - inset(l.bottom), w, 1);
}

// Box-drawing characters: the weight of each arm (up, right, down, left):
// 1 single, 2 double.
const BOX = new Map([
  [0x2500, [0, 1, 0, 1]], [0x2502, [1, 0, 1, 0]], [0x250c, [0, 1, 1, 0]], [0x2510, [0, 0, 1, 1]],
  [0x2514, [1, 1, 0, 0]], [0x2518, [1, 0, 0, 1]], [0x251c, [1, 1, 1, 0]], [0x2524, [1, 0, 1, 1]],
  [0x252c, [0, 1, 1, 1]], [0x2534, [1, 1, 0, 1]], [0x253c, [1, 1, 1, 1]],
  [0x2550, [0, 2, 0, 2]], [0x2551, [2, 0, 2, 0]], [0x2552, [0, 2, 1, 0]], [0x2553, [0, 1, 2, 0]],
  [0x2554, [0, 2, 2, 0]], [0x2555, [0, 0, 1, 2]], [0x2556, [0, 0, 2, 1]], [0x2557, [0, 0, 2, 2]],
  [0x2558, [1, 2, 0, 0]], [0x2559, [2, 1, 0, 0]], [0x255a, [2, 2, 0, 0]], [0x255b, [1, 0, 0, 2]],
  [0x255c, [2, 0, 0, 1]], [0x255d, [2, 0, 0, 2]], [0x255e, [1, 2, 1, 0]], [0x255f, [2, 1, 2, 0]],
  [0x2560, [2, 2, 2, 0]], [0x2561, [1, 0, 1, 2]], [0x2562, [2, 0, 2, 1]], [0x2563, [2, 0, 2, 2]],
  [0x2564, [0, 2, 1, 2]], [0x2565, [0, 1, 2, 1]], [0x2566, [0, 2, 2, 2]], [0x2567, [1, 2, 0, 2]],
  [0x2568, [2, 1, 0, 1]], [0x2569, [2, 2, 0, 2]], [0x256a, [1, 2, 1, 2]], [0x256b, [2, 1, 2, 1]],
  [0x256c, [2, 2, 2, 2]],
]);

// Draws a box, shade or block character over the whole cell; false for
// any other character.
function drawShape(c, ch, w, h) {
  const arms = BOX.get(ch);
  if (arms) {
    const t = Math.max(1, Math.round(w / 8));
    const cx = Math.floor(w / 2 - t / 2), cy = Math.floor(h / 2 - t / 2);
    const gap = t * 2;
    const [up, right, down, left] = arms;
    const vertical = (x, y1, y2) => c.fillRect(x, y1, t, y2 - y1);
    const horizontal = (y, x1, x2) => c.fillRect(x1, y, x2 - x1, t);
    // Single arms run along the centre line; double arms as two lines.
    const vx = (weight) => (weight === 2 ? [cx - gap / 2, cx + gap / 2] : weight ? [cx] : []);
    const hy = (weight) => (weight === 2 ? [cy - gap / 2, cy + gap / 2] : weight ? [cy] : []);
    const hw = Math.max(right, left), vw = Math.max(up, down);
    for (const x of vx(up)) vertical(x, 0, cy + (hw ? (hw === 2 ? gap / 2 + t : t) : 0));
    for (const x of vx(down)) vertical(x, cy - (hw === 2 ? gap / 2 : 0), h);
    for (const y of hy(left)) horizontal(y, 0, cx + (vw ? (vw === 2 ? gap / 2 + t : t) : 0));
    for (const y of hy(right)) horizontal(y, cx - (vw === 2 ? gap / 2 : 0), w);
    return true;
  }
  switch (ch) {
    case 0x2588: c.fillRect(0, 0, w, h); return true;                           // █
    case 0x2580: c.fillRect(0, 0, w, Math.round(h / 2)); return true;           // ▀
    case 0x2584: c.fillRect(0, Math.round(h / 2), w, h); return true;           // ▄
    case 0x258c: c.fillRect(0, 0, Math.round(w / 2), h); return true;           // ▌
    case 0x2590: c.fillRect(Math.round(w / 2), 0, w, h); return true;           // ▐
    case 0x2591: case 0x2592: case 0x2593: {                                    // ░ ▒ ▓
      const step = ch === 0x2591 ? 4 : ch === 0x2592 ? 2 : 1;
      for (let y = 0; y < h; ++y)
        for (let x = (y % 2) * (step > 1 ? step / 2 : 0); x < w; x += step)
          if (ch !== 0x2593 || (x + y) % 4 !== 0) c.fillRect(x, y, 1, 1);
      return true;
    }
    case 0x25a0: {                                                              // ■
      const s = Math.round(w * 0.6);
      c.fillRect(Math.round((w - s) / 2), Math.round((h - s) / 2), s, s);
      return true;
    }
    default: return false;
  }
}
