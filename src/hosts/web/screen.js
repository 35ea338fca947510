// The 80x25 text screen on a canvas: 8x16 glyphs in the 16 text-mode colours, drawn only
// where a cell changed (the layout says at what size). The screen's text goes into an
// element beside it, for screen readers and tests.
const RX_COLS = 80, RX_ROWS = 25, RX_CELL_W = 8, RX_CELL_H = 16;
const RX_TEXT_MS = 400;

class RxScreen {
  constructor(canvas, textElement, fontBase64, scale, smooth) {
    const PALETTE = [
      0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
      0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
    ];
    // ImageData's bytes are R, G, B, A: as little-endian words, A B G R.
    this.words = PALETTE.map((c) => (0xff000000 | ((c & 0xff) << 16) | (c & 0xff00) | (c >>> 16)) >>> 0);
    this.font = Uint8Array.from(atob(fontBase64), (c) => c.charCodeAt(0));
    this.canvas = canvas;
    this.scale = 0;
    this.setScale(scale, smooth);
    this.decoder = new TextDecoder();
    this.drawn = new Uint8Array(RX_COLS * RX_ROWS * 3);
    this.prepared = false;

    // One element a row, so that a change lays out only its own row again; each row but the
    // last ends in a newline, so that the element's text is the screen's rows, one a line.
    this.rows = [];
    this.rowText = []; // each row's text as last given, without its newline
    this.written = []; // and as last written into the element
    this.textAt = -Infinity; // when the element was last written
    this.textTimer = 0;
    textElement.textContent = '';
    for (let r = 0; r < RX_ROWS; ++r) {
      this.rows.push(textElement.appendChild(document.createElement('div')));
      this.rowText.push(' '.repeat(RX_COLS)); // a cleared screen, as the canvas starts
      this.written.push(this.rowText[r]);
      this.rows[r].textContent = r < RX_ROWS - 1 ? this.rowText[r] + '\n' : this.rowText[r];
    }
  }

  paint(x, y, glyph, fg, bg) {
    const on = this.words[fg & 15], off = this.words[bg & 15];
    const width = this.canvas.width, font = this.font, pixels = this.pixels, k = this.scale;
    const base = (y * RX_CELL_H * width + x * RX_CELL_W) * k;
    for (let row = 0; row < RX_CELL_H; ++row) {
      const bits = font[glyph * RX_CELL_H + row];
      const p = base + row * k * width;
      if (k === 1) {
        for (let col = 0; col < RX_CELL_W; ++col) pixels[p + col] = bits & (0x80 >> col) ? on : off;
        continue;
      }
      // A font pixel as a k by k block: the first line of the block, then copies of it.
      for (let col = 0; col < RX_CELL_W; ++col)
        pixels.fill(bits & (0x80 >> col) ? on : off, p + col * k, p + col * k + k);
      for (let dy = 1; dy < k; ++dy)
        pixels.copyWithin(p + dy * width, p, p + RX_CELL_W * k);
    }
  }

  // k device pixels a font pixel on the canvas itself: 1 where the browser scales the canvas
  // up by a whole number, more where it smooths it down.
  setScale(k, smooth) {
    this.canvas.classList.toggle('smooth', smooth);
    if (k === this.scale) return;
    this.scale = k;
    this.canvas.width = RX_COLS * RX_CELL_W * k;
    this.canvas.height = RX_ROWS * RX_CELL_H * k;
    this.ctx = this.canvas.getContext('2d', {alpha: false, desynchronized: true});
    this.ctx.imageSmoothingEnabled = false;
    this.image = this.ctx.createImageData(this.canvas.width, this.canvas.height);
    this.pixels = new Uint32Array(this.image.data.buffer);
    if (!this.prepared) return;
    const d = this.drawn;
    for (let c = 0; c < RX_COLS * RX_ROWS; ++c)
      this.paint(c % RX_COLS, Math.floor(c / RX_COLS), d[c * 3], d[c * 3 + 1], d[c * 3 + 2]);
    this.ctx.putImageData(this.image, 0, 0);
  }

  // The canvas starts as a cleared screen, drawn while the start screen waits for its
  // gesture: the first frame of the program, in the middle of the start-up sweep, then costs
  // no more than a later one.
  prepare() {
    if (this.prepared) return;
    this.prepared = true;
    const BLANK = [0x20, 7, 0]; // the cell of a cleared screen
    for (let c = 0; c < RX_COLS * RX_ROWS; ++c) {
      this.drawn.set(BLANK, c * 3);
      this.paint(c % RX_COLS, Math.floor(c / RX_COLS), BLANK[0], BLANK[1], BLANK[2]);
    }
    this.ctx.putImageData(this.image, 0, 0);
  }

  // Back to a cleared screen, as a program starting afresh finds it: the host shows only
  // what differs from that.
  clear() {
    this.prepared = false;
    this.prepare();
    this.rowText.fill(' '.repeat(RX_COLS));
    this.writeText(true);
  }

  // cells: 80x25 cells of glyph, foreground, background; text: the screen's rows, joined by
  // newlines, in UTF-8. Returns whether the text changed.
  draw(cells, text) {
    this.prepare();
    const drawn = this.drawn;
    // Row by row, the span from the first changed cell to the last: a step of the snake
    // touches a few cells far apart, and the canvas takes in only what changed.
    let glyphs = false; // a glyph changed, so the text did too; a colour alone leaves it
    for (let y = 0; y < RX_ROWS; ++y) {
      let x0 = RX_COLS, x1 = -1;
      for (let x = 0; x < RX_COLS; ++x) {
        const i = (y * RX_COLS + x) * 3;
        if (cells[i] === drawn[i] && cells[i + 1] === drawn[i + 1] && cells[i + 2] === drawn[i + 2])
          continue;
        if (cells[i] !== drawn[i]) glyphs = true;
        drawn[i] = cells[i];
        drawn[i + 1] = cells[i + 1];
        drawn[i + 2] = cells[i + 2];
        this.paint(x, y, cells[i], cells[i + 1], cells[i + 2]);
        if (x < x0) x0 = x;
        x1 = x;
      }
      if (x1 >= 0) {
        const k = this.scale;
        this.ctx.putImageData(this.image, 0, 0, x0 * RX_CELL_W * k, y * RX_CELL_H * k,
                              (x1 - x0 + 1) * RX_CELL_W * k, RX_CELL_H * k);
      }
    }
    if (!glyphs) return false;
    // Compared with what the rows were given, not read back from them: a read of the DOM
    // costs more than the comparison.
    const lines = this.decoder.decode(text).split('\n');
    let changed = false;
    for (let r = 0; r < RX_ROWS; ++r) {
      if (lines[r] === this.rowText[r]) continue;
      this.rowText[r] = lines[r];
      changed = true;
    }
    if (changed) this.writeText();
    return changed;
  }

  // The rows' text into the element that screen readers read. Laying it out costs the page
  // more than drawing the canvas, so while the screen changes quickly (the snake on the
  // move) it follows at most every RX_TEXT_MS; a screen that holds still is there at once,
  // and so is the last one (at once: true).
  writeText(atOnce = false) {
    const now = performance.now();
    if (atOnce) {
      clearTimeout(this.textTimer);
      this.textTimer = 0;
    }
    if (this.textTimer) return;
    if (!atOnce && now - this.textAt < RX_TEXT_MS) {
      this.textTimer = setTimeout(() => {
        this.textTimer = 0;
        this.writeText();
      }, this.textAt + RX_TEXT_MS - now);
      return;
    }
    this.textAt = now;
    for (let r = 0; r < RX_ROWS; ++r) {
      if (this.written[r] === this.rowText[r]) continue;
      this.written[r] = this.rowText[r];
      this.rows[r].textContent = r < RX_ROWS - 1 ? this.rowText[r] + '\n' : this.rowText[r];
    }
  }

}
