// The 80x25 text screen on a canvas: 8x16 glyphs in the 16 text-mode colours, drawn only
// where a cell changed, at an integer scale that fits the window. The screen's text goes
// into an element beside it, for screen readers and tests.
function RxScreen(canvas, textElement, fontBase64) {
  var COLS = 80, ROWS = 25, CELL_W = 8, CELL_H = 16;
  var PALETTE = [
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
  ];
  // ImageData's bytes are R, G, B, A: as little-endian words, A B G R.
  var words = PALETTE.map(function (c) {
    return (0xff000000 | ((c & 0xff) << 16) | (c & 0xff00) | (c >>> 16)) >>> 0;
  });
  var font = Uint8Array.from(atob(fontBase64), function (c) {
    return c.charCodeAt(0);
  });

  canvas.width = COLS * CELL_W;
  canvas.height = ROWS * CELL_H;
  // Desynchronised: the browser hands the canvas to the display with less work on the page's
  // thread each frame.
  var ctx = canvas.getContext('2d', {alpha: false, desynchronized: true});
  ctx.imageSmoothingEnabled = false;
  var image = ctx.createImageData(canvas.width, canvas.height);
  var pixels = new Uint32Array(image.data.buffer);
  var decoder = new TextDecoder();
  var BLANK = [0x20, 7, 0]; // the cell of a cleared screen
  var drawn = new Uint8Array(COLS * ROWS * 3);

  // One element a row, so that a change lays out only its own row again; each row but the
  // last ends in a newline, so that the element's text is the screen's rows, one a line.
  var rows = [];
  var rowText = []; // each row's text as last given, without its newline
  textElement.textContent = '';
  for (var r = 0; r < ROWS; ++r) {
    rows.push(textElement.appendChild(document.createElement('div')));
    rowText.push(' '.repeat(COLS)); // a cleared screen, as the canvas starts
    rows[r].textContent = r < ROWS - 1 ? rowText[r] + '\n' : rowText[r];
  }

  function paint(x, y, glyph, fg, bg) {
    var on = words[fg & 15], off = words[bg & 15];
    var base = y * CELL_H * canvas.width + x * CELL_W;
    for (var row = 0; row < CELL_H; ++row) {
      var bits = font[glyph * CELL_H + row];
      var p = base + row * canvas.width;
      for (var col = 0; col < CELL_W; ++col) pixels[p + col] = bits & (0x80 >> col) ? on : off;
    }
  }

  // The canvas starts as a cleared screen, drawn while the start screen waits for its
  // gesture: the first frame of the program, in the middle of the start-up sweep, then costs
  // no more than a later one.
  var prepared = false;
  function prepare() {
    if (prepared) return;
    prepared = true;
    for (var c = 0; c < COLS * ROWS; ++c) {
      drawn.set(BLANK, c * 3);
      paint(c % COLS, Math.floor(c / COLS), BLANK[0], BLANK[1], BLANK[2]);
    }
    ctx.putImageData(image, 0, 0);
  }

  // cells: 80x25 cells of glyph, foreground, background; text: the screen's rows, joined by
  // newlines, in UTF-8.
  function draw(cells, text) {
    prepare();
    // Row by row, the span from the first changed cell to the last: a step of the snake
    // touches a few cells far apart, and the canvas takes in only what changed.
    var glyphs = false; // a glyph changed, so the text did too; a colour alone leaves it
    for (var y = 0; y < ROWS; ++y) {
      var x0 = COLS, x1 = -1;
      for (var x = 0; x < COLS; ++x) {
        var i = (y * COLS + x) * 3;
        if (cells[i] === drawn[i] && cells[i + 1] === drawn[i + 1] && cells[i + 2] === drawn[i + 2])
          continue;
        if (cells[i] !== drawn[i]) glyphs = true;
        drawn[i] = cells[i];
        drawn[i + 1] = cells[i + 1];
        drawn[i + 2] = cells[i + 2];
        paint(x, y, cells[i], cells[i + 1], cells[i + 2]);
        if (x < x0) x0 = x;
        x1 = x;
      }
      if (x1 >= 0)
        ctx.putImageData(image, 0, 0, x0 * CELL_W, y * CELL_H, (x1 - x0 + 1) * CELL_W, CELL_H);
    }
    if (!glyphs) return;
    // Compared with what the rows were given, not read back from them: a read of the DOM
    // costs more than the comparison.
    var lines = decoder.decode(text).split('\n');
    for (var r = 0; r < ROWS; ++r) {
      if (lines[r] === rowText[r]) continue;
      rowText[r] = lines[r];
      rows[r].textContent = r < ROWS - 1 ? lines[r] + '\n' : lines[r];
    }
  }

  // The largest whole number of device pixels per font pixel that fits the window.
  function fit() {
    var ratio = window.devicePixelRatio || 1;
    var scale = Math.max(1, Math.floor(Math.min(window.innerWidth * ratio / canvas.width,
                                                window.innerHeight * ratio / canvas.height)));
    canvas.style.width = canvas.width * scale / ratio + 'px';
    canvas.style.height = canvas.height * scale / ratio + 'px';
  }
  fit();
  window.addEventListener('resize', fit);

  return {prepare: prepare, draw: draw};
}
