// Helpers of the browser tests: the system Chromium driven through puppeteer-core, the page
// opened from disk, its screen read back from the element that holds the screen's text.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const puppeteer = require('puppeteer-core');

const SOURCE = path.resolve(__dirname, '..', '..');
const PAGE = path.resolve(process.env.RINGELIX_WEB_PAGE ||
                          path.join(SOURCE, 'build-web', 'ringelix.html'));
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';

// The 16 text-mode colours as the page draws them.
const PALETTE = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];

async function launch() {
  const args = [];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({executablePath: CHROMIUM, headless: true, args});
}

// Before the page's scripts: window.framesAsked counts the animation frames it asks for.
function countFrames() {
  window.framesAsked = 0;
  const ask = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (f) => { ++window.framesAsked; return ask(f); };
}

// Before the page's scripts: window.afterDrawnChange() resolves just after the canvas next
// shows other rows (a step of the snake), so that what follows has most of the time to the
// next step.
function watchDrawn() {
  window.afterDrawnChange = () => new Promise((resolve) => {
    const screen = window.rxPage.screen, draw = screen.draw;
    const before = screen.rowText.join('\n');
    screen.draw = function (...args) {
      const changed = draw.apply(this, args);
      if (screen.rowText.join('\n') !== before) {
        delete screen.draw;
        resolve();
      }
      return changed;
    };
  });
}

// A desktop window that holds the screen at scale 2, pixel for pixel, with the page's buttons
// in the strip under it.
const DESKTOP = {width: 1280, height: 840};

// A new tab on the page, counting its frames; before_load(...args) runs in the page before any
// of its scripts. In a context of its own (browser.createBrowserContext()) it has storage of
// its own.
async function open(browser, {before_load, args = [], url, context, viewport} = {}) {
  const page = await (context || browser).newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.setViewport(viewport || DESKTOP);
  await page.evaluateOnNewDocument(countFrames);
  await page.evaluateOnNewDocument(watchDrawn);
  if (before_load) await page.evaluateOnNewDocument(before_load, ...args);
  await page.goto(url || 'file://' + PAGE);
  return page;
}

// The devices the page is tried on, as page.emulate takes them.
const DEVICES = {
  phone: {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
  sideways: {width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
             isLandscape: true},
  tablet: {width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true},
};

// A new tab on the page as a device shows it: its viewport, touch and a mobile browser;
// options.safeArea, where given, the insets {top, right, bottom, left} of a notch and
// rounded corners, as the browser tells the page's CSS.
async function openOn(browser, viewport, options = {}) {
  const page = await (options.context || browser).newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.emulate({viewport, userAgent: await browser.userAgent()});
  if (options.safeArea) {
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setSafeAreaInsetsOverride', {insets: options.safeArea});
  }
  await page.evaluateOnNewDocument(countFrames);
  await page.evaluateOnNewDocument(watchDrawn);
  if (options.before_load) await page.evaluateOnNewDocument(options.before_load);
  await page.goto(options.url || 'file://' + PAGE);
  return page;
}

// A finger drawn from one point to another in steps, through the DevTools protocol.
async function swipe(page, [x0, y0], [x1, y1], steps = 6) {
  const cdp = await page.createCDPSession();
  const at = (k) => [{x: x0 + (x1 - x0) * k / steps, y: y0 + (y1 - y0) * k / steps, id: 1}];
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: at(0)});
  for (let k = 1; k <= steps; ++k)
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: at(k)});
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  await cdp.detach();
}

// The middle of an element, for a tap.
async function middleOf(page, selector) {
  const box = await (await page.$(selector)).boundingBox();
  return [box.x + box.width / 2, box.y + box.height / 2];
}

async function tap(page, selector) {
  const [x, y] = await middleOf(page, selector);
  await page.touchscreen.tap(x, y);
}

function fixture(name) {
  return fs.readFileSync(path.join(SOURCE, 'tests', 'fixtures', name), 'utf8');
}

// The screen's rows as screen readers get them: the text element, which follows the canvas
// up to RX_TEXT_MS late while the snake moves. Compare it with nothing else that moves.
async function screenLines(page) {
  return page.$eval('#screen-text', (e) => e.textContent.split('\n'));
}

// The screen's rows as the canvas shows them at this moment, from the page's own screen.
async function drawnLines(page) {
  return page.evaluate(() => window.rxPage.screen.rowText.slice());
}

// Waits until test(lines) holds for the rows read(page) gives, polling as changed(before)
// in the page tells; returns them.
async function waitLines(page, read, changed, polling, test, what, timeout) {
  const until = Date.now() + timeout;
  for (;;) {
    const lines = await read(page);
    if (lines.length === 25 && test(lines)) return lines;
    if (Date.now() > until) {
      throw new Error('no ' + what + ' within ' + timeout + ' ms; the screen:\n' +
                      lines.join('\n'));
    }
    await page.waitForFunction(changed, {timeout: Math.max(1, until - Date.now()), polling},
                               lines.join('\n')).catch(() => {});
  }
}

// Waits until test(lines) holds for the text element's rows; returns them.
async function waitScreen(page, test, what, timeout = 10000) {
  return waitLines(page, screenLines,
                   (before) => document.getElementById('screen-text').textContent !== before,
                   'mutation', test, what, timeout);
}

// Waits until test(lines) holds for the rows the canvas shows; returns them. Polled by a
// timer, not by animation frames, which the tests count.
async function waitDrawn(page, test, what, timeout = 10000) {
  return waitLines(page, drawnLines,
                   (before) => window.rxPage.screen.rowText.join('\n') !== before,
                   20, test, what, timeout);
}

// In the page: resolves just after the canvas next shows other rows, a step of the snake, so
// that what follows has most of the time to the next step.
function afterDrawnChange() {
  return new Promise((resolve) => {
    const screen = window.rxPage.screen, draw = screen.draw;
    const before = screen.rowText.join('\n');
    screen.draw = function (...args) {
      const changed = draw.apply(this, args);
      if (screen.rowText.join('\n') !== before) {
        screen.draw = draw;
        resolve();
      }
      return changed;
    };
  });
}

const isMenu = (lines) => lines[23].startsWith('    Beenden mit Escape');
// A level in play: its status line at the foot of the screen.
const isLevel = (lines) => lines[24].startsWith('Punkte');
// The 26 cells of a box's row y (counted from 1), from column 27.
const boxRow = (lines, y) => lines[y - 1].slice(26, 52);

// The message boxes' middle rows, as the screen shows them.
const LIFE_LOST = '\u2551        Oh, oh...       \u2551';
const GAME_OVER = '\u2551       GAME OVER!       \u2551';

// From the menu: speed 8 and Up into the top wall three times, to the game-over box; the
// screen then.
async function loseAtSpeed8(page) {
  await page.keyboard.press('8');
  for (const lives of [3, 2, 1]) {
    await waitScreen(page, (ls) => ls[24].includes('Leben ' + lives) &&
                     ![LIFE_LOST, GAME_OVER].includes(boxRow(ls, 12)),
                     'play with ' + lives + ' lives');
    await page.keyboard.press('ArrowUp');
    await waitScreen(page, (ls) => boxRow(ls, 12) === LIFE_LOST, 'the life-lost box');
    await page.keyboard.press('Space');
  }
  return waitScreen(page, (ls) => boxRow(ls, 12) === GAME_OVER, 'the game-over box');
}

// From the start screen to the first menu.
async function startGame(page) {
  await page.waitForSelector('#start[data-ready]');
  await page.keyboard.press('Space');
  return waitScreen(page, isMenu, 'menu');
}

// From the start screen to level 1 at speed 1.
async function startLevel1(page) {
  await startGame(page);
  await page.keyboard.press('1');
  return waitScreen(page, isLevel, 'level 1');
}

// Where the head (U+263B) is: [column, row], counted from 1; null when not on the screen.
function headOf(lines) {
  for (let y = 0; y < 24; ++y) {
    const x = [...lines[y]].indexOf('\u263b');
    if (x >= 0) return [x + 1, y + 1];
  }
  return null;
}

// After the page has loaded: window.heads gets the head's place, [column, row] or null, at
// each screen the host hands the page; window.given each key the page is given, with whether
// it is a repeat, and the number of screens shown before it.
async function watchPlay(page) {
  await page.evaluate(() => {
    window.heads = [];
    window.given = [];
    const show = rxPage.show.bind(rxPage), key = rxPage.key.bind(rxPage);
    rxPage.show = (n) => {
      show(n);
      let at = null;
      for (let i = 0; i < 80 * 24 && !at; ++i)
        if (HEAPU8[rxPage.cells + 3 * i] === 2) at = [i % 80 + 1, Math.floor(i / 80) + 1];
      window.heads.push(at);
    };
    rxPage.key = (k, repeat, pad) => {
      window.given.push({key: k, repeat, shows: window.heads.length});
      return key(k, repeat, pad);
    };
  });
}

// Before the page's scripts: one gamepad of the standard mapping, in place of the browser's,
// its buttons and stick as the test sets them (setPad); window.padReads counts the page's
// reads, window.connectPad(on) connects or disconnects it.
function fakePad() {
  window.pad = null;
  const button = (pressed) => ({pressed, touched: pressed, value: pressed ? 1 : 0});
  window.setPad = (pressed, axes = [0, 0]) => {
    window.pad = {id: 'test pad', index: 0, connected: true, mapping: 'standard',
                  timestamp: performance.now(), axes: [...axes, 0, 0],
                  buttons: [...Array(17).keys()].map((b) => button(pressed.includes(b)))};
  };
  window.padReads = 0;
  navigator.getGamepads = () => {
    ++window.padReads;
    return [window.pad, null, null, null];
  };
  window.connectPad = (on) => {
    const e = new Event(on ? 'gamepadconnected' : 'gamepaddisconnected');
    e.gamepad = window.pad;
    if (!on) window.pad = null;
    window.dispatchEvent(e);
  };
  // The pad set, then read by the page: resolves after the page's next read.
  window.padRead = () => new Promise((resolve, reject) => {
    const get = navigator.getGamepads;
    const late = setTimeout(() => reject(new Error('the page did not read the pad')), 10000);
    navigator.getGamepads = () => {
      navigator.getGamepads = get;
      clearTimeout(late);
      const pads = get();
      Promise.resolve().then(resolve);
      return pads;
    };
  });
}

// The fake pad's buttons pressed and its stick at axes, until the page has read them.
async function setPad(page, buttons, axes) {
  await page.evaluate((b, a) => {
    window.setPad(b, a);
    return window.padRead();
  }, buttons, axes);
}

// A button of the pad (or the stick) pressed and let go, each seen by the page.
async function padPress(page, buttons, axes) {
  await setPad(page, buttons, axes);
  await setPad(page, []);
}

// The pixels of a PNG as puppeteer's screenshots are: 8-bit RGB or RGBA, not interlaced.
function decodePng(png) {
  const buffer = Buffer.from(png);
  let at = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString('ascii', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('unexpected PNG format');
      channels = {2: 3, 6: 4}[body[9]];
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const corner = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += left;
      else if (filter === 2) v += up;
      else if (filter === 3) v += (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner;
        const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - corner);
        v += pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      pixels[y * stride + x] = v & 0xff;
    }
  }
  return {
    width, height,
    rgb(x, y) {
      const i = y * stride + x * channels;
      return (pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2];
    },
  };
}

// The screen as a person sees it, at one moment: a screenshot of the canvas, cell by cell.
async function screenShot(page) {
  const box = await (await page.$('#screen')).boundingBox();
  const shot = decodePng(await page.screenshot({clip: box}));
  const scale = shot.width / 640;
  if (!Number.isInteger(scale)) throw new Error('the screen is drawn at scale ' + scale);
  // The colour of a font pixel of the cell at column x, row y (from 1).
  const pixel = (x, y, px, py) =>
    shot.rgb(((x - 1) * 8 + px) * scale + 1, ((y - 1) * 16 + py) * scale + 1);
  return {
    // The colours the cell shows.
    colours(x, y) {
      const seen = new Set();
      for (let py = 0; py < 16; ++py)
        for (let px = 0; px < 8; ++px) seen.add(pixel(x, y, px, py));
      return [...seen].sort((a, b) => a - b);
    },
    // The cells that show the glyph whose 16 rows of 8 bits are rows, in two colours:
    // [{x, y, fg, bg}].
    find(rows) {
      const found = [];
      for (let y = 1; y <= 25; ++y) {
        for (let x = 1; x <= 80; ++x) {
          let fg = null, bg = null, same = true;
          for (let py = 0; py < 16 && same; ++py) {
            for (let px = 0; px < 8 && same; ++px) {
              const c = pixel(x, y, px, py);
              if (rows[py] & (0x80 >> px)) fg = fg === null ? c : fg;
              else bg = bg === null ? c : bg;
              same = c === (rows[py] & (0x80 >> px) ? fg : bg);
            }
          }
          if (same && fg !== bg) found.push({x, y, fg, bg});
        }
      }
      return found;
    },
  };
}

// The colours a cell of the screen shows on a screenshot of the canvas (column, row from 1).
async function cellColours(page, x, y) {
  return (await screenShot(page)).colours(x, y);
}

// The 16 rows of the page's font for a glyph of code page 437.
async function glyphRows(page, glyph) {
  return page.evaluate((g) => [...window.rxPage.screen.font.subarray(g * 16, g * 16 + 16)], glyph);
}

// Where the head is on a screenshot, and in what colours: {x, y, fg, bg}, or null.
async function headOnScreen(page) {
  const head = await glyphRows(page, 0x02);
  const found = (await screenShot(page)).find(head);
  if (found.length > 1) throw new Error('more than one head: ' + JSON.stringify(found));
  return found[0] || null;
}

// The colours of a cell as the canvas holds them, at whatever size it is shown.
async function canvasColours(page, x, y) {
  return page.$eval('#screen', (c, x, y) => {
    const k = c.width / 640;
    const d = c.getContext('2d').getImageData((x - 1) * 8 * k, (y - 1) * 16 * k, 8 * k, 16 * k).data;
    const seen = new Set();
    for (let i = 0; i < d.length; i += 4) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
    return [...seen].sort((a, b) => a - b);
  }, x, y);
}

// From the start screen to the first menu, every speaker change the game makes recorded in
// window.stamps as [stamp_ms, divisor]; returns the menu's rows.
async function startGameStamped(page) {
  await page.waitForSelector('#start[data-ready]');
  await page.evaluate(() => {
    window.stamps = [];
    const tone = window.rxPage.tone.bind(window.rxPage);
    window.rxPage.tone = (t, divisor) => {
      window.stamps.push([t, divisor]);
      tone(t, divisor);
    };
  });
  return startGame(page);
}

// Where the audio times of pitches (seconds) are not spaced as the game stamped the pitches
// (stamps of startGameStamped, ms): [step, audio ms, stamped ms]. The game's own schedule
// starts afresh when it falls behind, so only the stamps say what the spacing must be.
function unlikeStamps(pitches, stamps) {
  const t = stamps.filter(([, divisor]) => divisor > 0).map(([ms]) => ms);
  if (t.length !== pitches.length) return [['pitches', pitches.length, t.length]];
  const unlike = [];
  for (let k = 1; k < t.length; ++k) {
    const audio = (pitches[k] - pitches[k - 1]) * 1000, stamped = t[k] - t[k - 1];
    if (Math.abs(audio - stamped) > 1e-3) unlike.push([k, audio, stamped]);
  }
  return unlike;
}

// A page's write to localStorage goes to the browser's own copy, which tells the other
// documents of the origin with a storage event. A second tab that reads the value proves
// nothing, as it may share the writer's renderer and its copy; its storage event comes only
// once the browser holds the value, in any renderer. The watcher is the server's page of a
// name it does not have: the origin's, without the game, so that it keeps nothing itself.
// Pages whose storage must last across a reload are opened from the server (server.js):
// opened from disk, Chromium under load now and then gives a document a localStorage that
// is not the browser's.
async function storageWatcher(browser, context, server) {
  return open(browser, {context, url: server.url('storage-watcher'), before_load: () => {
    window.storageEvents = [];
    addEventListener('storage', (e) => window.storageEvents.push([e.key, e.newValue]));
  }});
}
async function reachedBrowser(watcher, key, value) {
  await watcher.waitForFunction(
      (k, v) => window.storageEvents.some(([key, value]) => key === k && value === v),
      {timeout: 10000, polling: 50}, key, value)
    .catch(() => { throw new Error('localStorage ' + key + ' never reached the browser as ' + value); });
}

module.exports = {
  SOURCE, PAGE, PALETTE, DEVICES, launch, countFrames, open, openOn, swipe, middleOf, tap, fixture,
  screenLines, drawnLines, waitScreen, waitDrawn, isMenu, isLevel, boxRow, LIFE_LOST, GAME_OVER,
  loseAtSpeed8,
  startGame, startGameStamped, unlikeStamps, startLevel1, headOf, decodePng, screenShot,
  cellColours, headOnScreen, canvasColours, watchPlay, fakePad, setPad, padPress, storageWatcher,
  reachedBrowser,
};
