// The page on phones and tablets: the whole game by touch alone, where the screen and the
// keys go at many window sizes, and the swipes the browser must not take for its own.
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const lib = require('./lib');

let browser;
before(async () => { browser = await lib.launch(); });
after(async () => { await browser.close(); });

test('the whole game by touch alone: start, speed, swipes, a box, Escape, farewell, again',
     async () => {
  const page = await lib.openOn(browser, lib.DEVICES.phone);
  await page.waitForSelector('#start[data-ready]');
  await lib.tap(page, '#start');
  await lib.waitScreen(page, lib.isMenu, 'menu');

  // Every key there, large enough, and clear of the screen.
  const keys = await page.$$eval('button[data-key]', (bs) => bs.map((b) => {
    const r = b.getBoundingClientRect();
    return {key: b.dataset.key, x: r.x, y: r.y, w: r.width, h: r.height};
  }));
  const want = ['1', '2', '3', '4', '5', '6', '7', '8', '+', '-', 's', 'l', 'Escape', 'ArrowUp',
                'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Enter', 'j', 'n'];
  assert.deepEqual(keys.map((k) => k.key).sort(), want.sort());
  const screen = await (await page.$('#screen')).boundingBox();
  for (const k of keys) {
    assert.ok(k.w >= 44 && k.h >= 44, k.key + ' is ' + k.w + 'x' + k.h);
    assert.ok(k.x >= 0 && k.y >= 0 && k.x + k.w <= 390 && k.y + k.h <= 844, k.key + ' off the window');
    const over = k.x < screen.x + screen.width && k.x + k.w > screen.x &&
                 k.y < screen.y + screen.height && k.y + k.h > screen.y;
    assert.ok(!over, k.key + ' over the screen');
  }

  // The colour key held: it repeats, and shows that it is pressed meanwhile.
  const plus = await lib.middleOf(page, 'button[data-key="+"]');
  const cdp = await page.createCDPSession();
  await cdp.send('Input.dispatchTouchEvent',
                 {type: 'touchStart', touchPoints: [{x: plus[0], y: plus[1], id: 2}]});
  assert.equal(await page.$eval('button[data-key="+"]', (b) => b.classList.contains('down')), true);
  // Yellow, then white and round to blue and on: several steps from one touch.
  await new Promise((resolve) => setTimeout(resolve, 800));
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  assert.equal(await page.$eval('button[data-key="+"]', (b) => b.classList.contains('down')), false);
  const snake = async () => {
    const [colour] = (await lib.canvasColours(page, 46, 20)).filter((c) => c !== 0);
    return lib.PALETTE.indexOf(colour);
  };
  const released = await snake();
  assert.notEqual(released, 14, 'still yellow after a held +');
  assert.notEqual(released, 15, 'one step only from a held +');
  // Let go, it stops: what the game had not yet read when + was let go is at most one step.
  await lib.tap(page, 'button[data-key="s"]');
  await lib.waitScreen(page, (ls) => ls[19].includes('(S)ound: AN'), 'sound on');
  const cycle = [1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15];
  const after = (cycle.indexOf(await snake()) - cycle.indexOf(released) + cycle.length) %
                cycle.length;
  assert.ok(after <= 1, after + ' steps after + was let go');

  await lib.tap(page, 'button[data-key="1"]');
  let lines = await lib.waitScreen(page, lib.isLevel, 'level 1');
  const [x, y] = lib.headOf(lines);
  assert.equal(y, 2);
  // Down by a swipe on the screen, then left by a swipe, into the wall.
  const [cx, cy] = await lib.middleOf(page, '#screen');
  await lib.swipe(page, [cx, cy - 30], [cx + 4, cy + 30]);
  lines = await lib.waitScreen(page, (ls) => (lib.headOf(ls) || [])[1] === 3, 'the head on row 3');
  await lib.swipe(page, [cx + 30, cy], [cx - 30, cy + 5]);
  lines = await lib.waitScreen(page, (ls) => lib.boxRow(ls, 14).includes('Sehr ungesund!'),
                               'the life-lost box');
  assert.ok(lib.headOf(lines) === null || lib.headOf(lines)[0] <= x + 2);
  // A tap on the screen goes on from the box.
  await page.touchscreen.tap(cx, cy);
  await lib.waitScreen(page, (ls) => ls[24].includes('Leben 2'), 'two lives left');
  await lib.tap(page, 'button[data-key="Escape"]');
  await lib.waitScreen(page, lib.isMenu, 'the menu again');
  await lib.tap(page, 'button[data-key="Escape"]');
  await page.waitForSelector('#farewell:not([hidden])');
  // One tap starts the program again: the start-up sweep, then the menu.
  await page.evaluate(() => { window.shownAgain = false; });
  await lib.tap(page, '#start');
  await page.waitForSelector('#farewell', {hidden: true});
  lines = await lib.waitScreen(page, lib.isMenu, 'the menu after starting again');
  assert.equal(lines[19].slice(4, 16), '(S)ound: AUS', 'a new program, its settings anew');
  assert.deepEqual(page.errors, []);
  await page.close();
});

// Phones held sideways as small as they come, and less the browser's bars.
const SMALL_SIDEWAYS = {width: 640, height: 360, deviceScaleFactor: 2, isMobile: true,
                        hasTouch: true, isLandscape: true};
// A phone's notch and rounded corners: upright at the top, sideways at one side, the bar
// for going home at the foot; sideways the browser gives the other side the same inset.
const NOTCH_UPRIGHT = {top: 47, right: 0, bottom: 34, left: 0};
const NOTCH_SIDEWAYS = {top: 0, right: 47, bottom: 21, left: 47};

// Where the screen goes and how large: [name, viewport, least share of the largest size
// that fits in the safe area (of its width, upright), where the best scores go, the safe
// area's insets where there are any].
const SIZES = [
  ['phone upright', lib.DEVICES.phone, 0.95, 'below'],
  ['phone sideways', lib.DEVICES.sideways, 0.85, 'no-room'],
  ['tablet', lib.DEVICES.tablet, 0.9, 'below'],
  // Keys beside or below take a fifth of the screen's size here.
  ['tablet sideways', {...lib.DEVICES.tablet, width: 1180, height: 820, isLandscape: true}, 0.8,
   'no-room'],
  ['small window', {width: 320, height: 200}, 0.85, 'no-room'],
  ['laptop window', {width: 1366, height: 657}, 0.85, 'beside'],
  ['1280x800', {width: 1280, height: 800}, 0.85, 'no-room'],
  ['1280x1200', {width: 1280, height: 1200}, 0.85, 'below'],
  ['full HD window', {width: 1920, height: 969}, 0.85, 'beside'],
  ['full HD', {width: 1920, height: 1080}, 0.85, 'beside'],
  ['hi-dpi laptop', {width: 1440, height: 820, deviceScaleFactor: 2}, 0.85, 'no-room'],
  ['narrow window', {width: 500, height: 900}, 0.85, 'below'],
  ['4K', {width: 3840, height: 2160}, 0.85, 'beside'],
  ['odd size', {width: 1000, height: 701, deviceScaleFactor: 1.25}, 0.85, 'no-room'],
  ['small phone sideways', SMALL_SIDEWAYS, 0.8, 'no-room'],
  ['small phone sideways, less the bars', {...SMALL_SIDEWAYS, height: 280}, 0.75, 'no-room'],
  ['phone upright, notched', lib.DEVICES.phone, 0.95, 'below', NOTCH_UPRIGHT],
  ['phone sideways, notched', lib.DEVICES.sideways, 0.8, 'no-room', NOTCH_SIDEWAYS],
  // The notch's side kept free on both sides costs the screen more than a tenth.
  ['small phone sideways, notched', SMALL_SIDEWAYS, 0.7, 'no-room', NOTCH_SIDEWAYS],
];

// Before the page's scripts: a full table of best scores, ten games at each speed, so that
// the panel is as large as it gets; and the browser's offer to install the page as an app,
// which shows one more button.
function crowded() {
  addEventListener('DOMContentLoaded', () => {
    dispatchEvent(new Event('beforeinstallprompt', {cancelable: true}));
  });
  const scores = [];
  for (let speed = 1; speed <= 8; ++speed) {
    for (let k = 0; k < 10; ++k) {
      scores.push({speed, points: 123456 - 1000 * k, level: 10 - k,
                   date: new Date(Date.UTC(2026, 11, 1 + k, 10)).toISOString()});
    }
  }
  localStorage.setItem('ringelix.scores',
                       JSON.stringify({version: 1, scores, last: {speed: 8, date: scores[79].date}}));
}

test('the screen fills each window, sharp, the page never scrolls, nothing over it', async () => {
  const context = await browser.createBrowserContext(), empty = await browser.createBrowserContext();
  for (const [name, viewport, least, scoresAt, safeArea] of SIZES) {
    const page = await lib.openOn(browser, viewport, {context, before_load: crowded, safeArea});
    await page.waitForSelector('#start[data-ready]');
    const r = await page.evaluate(() => {
      // The screen's place, as the start screen takes it before the screen is shown.
      const c = document.getElementById('screen');
      const b = document.getElementById('front').getBoundingClientRect();
      const box = (e) => e.getBoundingClientRect().toJSON();
      const keys = [...document.querySelectorAll('button[data-key]')]
          .filter((k) => !k.closest('[hidden]') && !k.hidden).map(box);
      // What of the page's own a person sees: each button, and each other element of the
      // page that is not the screen's (the screen's text for screen readers is off the window,
      // the live region and a panel without room clipped to a pixel).
      const own = [];
      for (const e of document.body.children) {
        if (['screen', 'front', 'screen-text', 'announce'].includes(e.id) || e.localName === 'script')
          continue;
        const seen = (v) => v.checkVisibility({visibilityProperty: true}) &&
                            box(v).width > 1 && box(v).height > 1;
        const buttons = [...e.querySelectorAll('button')].filter(seen);
        for (const v of buttons.length ? buttons : [e])
          if (seen(v)) own.push({what: v.id || v.dataset.key || v.localName, ...box(v)});
      }
      const side = document.getElementById('side'), scores = document.getElementById('scores');
      return {x: b.x, y: b.y, w: b.width, h: b.height, backing: c.width,
              smooth: getComputedStyle(c).imageRendering, dpr: devicePixelRatio,
              W: innerWidth, H: innerHeight, keys, own,
              legend: side.hidden ? null : box(side),
              scores: {how: scores.className, ...box(scores), whole: scores.scrollHeight},
              scrollW: document.scrollingElement.scrollWidth,
              scrollH: document.scrollingElement.scrollHeight};
    });
    const what = name + ': ' + JSON.stringify({...r, keys: r.keys.length, own: r.own.length});
    // The safe area: the window less the insets.
    const inset = safeArea || {top: 0, right: 0, bottom: 0, left: 0};
    const safe = {left: inset.left, top: inset.top, right: r.W - inset.right,
                  bottom: r.H - inset.bottom};
    const inside = (e) => e.left >= safe.left - 0.01 && e.top >= safe.top - 0.01 &&
                          e.right <= safe.right + 0.01 && e.bottom <= safe.bottom + 0.01;
    assert.ok(inside({left: r.x, top: r.y, right: r.x + r.w, bottom: r.y + r.h}),
              'the screen in the safe area, ' + what);
    assert.ok(Math.abs(r.w / r.h - 1.6) < 0.01, 'the screen\'s own shape, ' + what);
    assert.ok(r.scrollW <= r.W && r.scrollH <= r.H, 'no scrolling, ' + what);
    assert.ok(r.own.some((e) => e.what === 'install'), 'the install button shown, ' + what);
    const touch = !!viewport.hasTouch;
    assert.equal(r.keys.length > 0, touch, 'on-screen keys on a touch screen only, ' + what);
    // Everything of the page's own in the window, none of it over the screen nor over another.
    const over = (a, b) => a.left < b.right - 0.01 && a.right > b.left + 0.01 &&
                           a.top < b.bottom - 0.01 && a.bottom > b.top + 0.01;
    const screen = {left: r.x, top: r.y, right: r.x + r.w, bottom: r.y + r.h};
    for (const [k, e] of r.own.entries()) {
      const at = name + ': ' + JSON.stringify(e);
      assert.ok(inside(e), 'off the window or its safe area, ' + at);
      assert.ok(!over(e, screen), 'over the screen, ' + at + ', the screen ' + JSON.stringify(screen));
      for (const f of r.own.slice(k + 1))
        assert.ok(!over(e, f), 'over ' + JSON.stringify(f) + ', ' + at);
    }
    // The whole in the middle of the window: the screen with what is beside or below it
    // leaves as much room at its left as at its right.
    const left = Math.min(screen.left, ...r.own.map((e) => e.left)) - safe.left;
    const right = safe.right - Math.max(screen.right, ...r.own.map((e) => e.right));
    assert.ok(Math.abs(left - right) <= 2,
              'in the middle, ' + left + ' px left and ' + right + ' px right, ' + what);
    const safeW = safe.right - safe.left, safeH = safe.bottom - safe.top;
    if (touch && viewport.height > viewport.width) {
      assert.ok(r.w >= least * safeW, 'width share, ' + what);
    } else {
      const largest = Math.min(safeW / 640, safeH / 400) * 640;
      assert.ok(r.w >= least * largest, 'share of the largest size, ' + what);
    }
    // Sharp: a whole number of device pixels per font pixel, drawn so; or drawn at the next
    // whole number and smoothed down, never scaled up smoothly.
    const device = r.w * r.dpr / 640;
    if (r.smooth === 'pixelated' || r.smooth === 'crisp-edges') {
      assert.ok(Math.abs(device - Math.round(device)) < 0.01 && r.backing === 640, what);
    } else {
      assert.equal(r.backing, 640 * Math.max(1, Math.ceil(device - 0.01)), what);
    }
    if (r.legend) {
      const l = r.legend;
      assert.ok(l.x >= r.x + r.w || l.y >= r.y + r.h, 'the legend beside or below, ' + what);
      assert.ok(l.right <= r.W && l.bottom <= r.H, 'the legend in the window, ' + what);
    }
    // The best scores beside or below the screen where there is room, with room enough for
    // a few games; else for screen readers only.
    const p = r.scores;
    assert.equal(p.how, scoresAt, 'the best scores\' place, ' + what);
    if (p.how === 'no-room') {
      assert.ok(p.width <= 1 && p.height <= 1, what);
    } else {
      assert.ok(p.how === 'beside' ? p.left >= screen.right : p.top >= screen.bottom, what);
      assert.ok(p.height >= 150, 'a few games in sight, ' + what);
    }
    // The same place with no scores kept: the screen does not move when a game ends.
    const bare = await lib.openOn(browser, viewport, {context: empty, safeArea});
    await bare.waitForSelector('#start[data-ready]');
    assert.deepEqual(await bare.$eval('#front', (e) => e.getBoundingClientRect().toJSON()),
                     await page.$eval('#front', (e) => e.getBoundingClientRect().toJSON()),
                     'the screen\'s place with no scores kept, ' + name);
    assert.deepEqual(page.errors, [], name);
    assert.deepEqual(bare.errors, [], name);
    await page.close();
    await bare.close();
  }
  await context.close();
  await empty.close();
  // Legend where there is room, none on a phone.
  const wide = await lib.openOn(browser, {width: 1920, height: 969});
  assert.equal(await wide.$eval('#side', (e) => e.hidden), false, 'a legend beside a wide screen');
  await wide.close();
});

test('a window below 320x200 gets a notice and holds the game, no cut-off screen', async () => {
  const page = await lib.openOn(browser, {width: 640, height: 400});
  let lines = await lib.startGame(page);
  await page.keyboard.press('1');
  lines = await lib.waitScreen(page, lib.isLevel, 'level 1');
  await page.setViewport({width: 300, height: 180});
  await page.waitForSelector('#small:not([hidden])');
  assert.match(await page.$eval('#small', (e) => e.textContent), /at least 320x200.*300x180/);
  assert.equal(await page.$eval('#screen', (e) => getComputedStyle(e).visibility), 'hidden');
  // The canvas's own rows, as the text element may still be catching up.
  const held = lib.headOf(await lib.drawnLines(page));
  await new Promise((resolve) => setTimeout(resolve, 1200));
  assert.deepEqual(lib.headOf(await lib.drawnLines(page)), held, 'held while too small');
  await page.setViewport({width: 640, height: 400});
  await page.waitForSelector('#small', {hidden: true});
  lines = await lib.waitDrawn(page, (ls) => String(lib.headOf(ls)) !== String(held), 'a step');
  assert.deepEqual(lib.headOf(lines), [held[0] + 1, held[1]], 'one step on from where it was');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('swipes and pinches do not scroll, zoom or go back; an edge swipe steers', async () => {
  const page = await lib.openOn(browser, lib.DEVICES.phone);
  await page.goto('about:blank');
  await page.goto('file://' + lib.PAGE);
  const history = await page.evaluate(() => history.length);
  await page.waitForSelector('#start[data-ready]');
  await lib.tap(page, '#start');
  await lib.waitScreen(page, lib.isMenu, 'menu');
  await lib.tap(page, 'button[data-key="1"]');
  let lines = await lib.waitScreen(page, lib.isLevel, 'level 1');
  // From the left edge across: the browser's back gesture where it has one.
  await lib.swipe(page, [1, 300], [200, 305], 10);
  // Pull down from the top: pull to refresh.
  await lib.swipe(page, [200, 1], [205, 400], 10);
  // Two fingers apart: zoom.
  const cdp = await page.createCDPSession();
  await cdp.send('Input.synthesizePinchGesture', {x: 195, y: 400, scaleFactor: 2,
                                                  gestureSourceType: 'touch'});
  const state = await page.evaluate(() => ({
    url: location.protocol, history: history.length, scale: visualViewport.scale,
    scrollX, scrollY, offsetTop: visualViewport.offsetTop,
  }));
  assert.deepEqual(state, {url: 'file:', history, scale: 1, scrollX: 0, scrollY: 0, offsetTop: 0});
  // The swipes steered: right (already the way it goes), then down.
  lines = await lib.waitScreen(page, (ls) => (lib.headOf(ls) || [0, 0])[1] >= 3, 'the head going down');
  assert.deepEqual(page.errors, []);
  await page.close();
});

// From the menu to the play-again question at speed 8: three lives lost at once, up into the
// wall, each box answered with Enter; lastBox() runs before the last box is answered.
async function toQuestion(page, lastBox = async () => {}) {
  await page.keyboard.press('8');
  await lib.waitScreen(page, lib.isLevel, 'level 1');
  for (let lives = 3; lives > 0; --lives) {
    await lib.waitScreen(page, (ls) => ls[24].includes('Leben ' + lives), lives + ' lives');
    await page.keyboard.press('ArrowUp');
    await lib.waitScreen(page, (ls) => lib.boxRow(ls, 14).includes('Sehr ungesund!'), 'a box');
    if (lives === 1) await lastBox();
    await page.keyboard.press('Enter');
  }
  await lib.waitScreen(page, (ls) => lib.boxRow(ls, 14).includes('Nochmal spielen?'),
                       'the question');
}

// Touches at the play-again question that are no taps, each given at the middle of the screen.
const NO_TAPS = [
  ['a swipe', async (page, [x, y]) => lib.swipe(page, [x, y - 40], [x, y + 40])],
  // Its travel seen only where it ends, as a browser may give a quick flick.
  ['a flick', async (page, [x, y]) => page.evaluate((x, y) => {
    const screen = document.getElementById('screen');
    const at = (type, cx) => screen.dispatchEvent(new PointerEvent(type, {
      pointerId: 7, pointerType: 'touch', isPrimary: true, clientX: cx, clientY: y, bubbles: true,
    }));
    at('pointerdown', x - 40);
    at('pointerup', x + 40);
  }, x, y)],
  // Put down before the question came, lifted once it is there.
  ['a touch from before', async (page, [x, y], cdp) => {
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  }],
];

test('a swipe, a flick or a touch from before the question does not answer it', async () => {
  const page = await lib.openOn(browser, lib.DEVICES.phone);
  await lib.startGame(page);
  const middle = await lib.middleOf(page, '#screen');
  for (const [what, touch] of NO_TAPS) {
    const cdp = await page.createCDPSession();
    // The touch from before put down while the last life's box is up, before its Enter.
    await toQuestion(page, async () => {
      if (what !== 'a touch from before') return;
      await cdp.send('Input.dispatchTouchEvent',
                     {type: 'touchStart', touchPoints: [{x: middle[0], y: middle[1]}]});
    });
    await touch(page, middle, cdp);
    await cdp.detach();
    // Then no: what comes next must be the menu, not a new game.
    await lib.tap(page, 'button[data-key="n"]');
    const next = await lib.waitScreen(page, (ls) => !lib.boxRow(ls, 14).includes('Nochmal') &&
                                                    (lib.isMenu(ls) || lib.isLevel(ls)),
                                      'the next screen');
    assert.ok(lib.isMenu(next), what + ' started a new game');
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The head's turns from the screen numbered from on: each new [dx, dy] it steps in.
async function turnsFrom(page, from) {
  return page.evaluate((k) => {
    const turns = [];
    for (let i = k + 1; i < window.heads.length; ++i) {
      const [a, b] = [window.heads[i - 1], window.heads[i]];
      if (!a || !b) continue;
      const step = [b[0] - a[0], b[1] - a[1]], last = turns[turns.length - 1];
      if (!last || last[0] !== step[0] || last[1] !== step[1]) turns.push(step);
    }
    return turns;
  }, from);
}

test('touch players are told how to play; the keys answer a slide, a click and Enter or Space',
     async () => {
  const page = await lib.openOn(browser, lib.DEVICES.phone);
  await page.waitForSelector('#start[data-ready]');
  assert.equal(await page.$eval('#start', (e) => e.checkVisibility() && e.textContent),
               'tap to start\nswipe on the screen to steer; tap it to answer a box');
  await lib.tap(page, '#start');
  await lib.waitScreen(page, lib.isMenu, 'menu');
  await lib.watchPlay(page);
  await page.$eval('button[data-key="3"]', (b) => b.click());
  await lib.waitScreen(page, lib.isLevel, 'level 1 by a click');
  // Clear of the left wall first.
  await page.waitForFunction(() => (window.heads[window.heads.length - 1] || [0])[0] >= 20,
                             {timeout: 20000});

  // A thumb on right, slid onto down, across the middle Enter, onto left.
  const from = await page.evaluate(() => window.given.length);
  const shows = await page.evaluate(() => window.heads.length);
  const cdp = await page.createCDPSession();
  const touch = async (type, key) => {
    const [x, y] = await lib.middleOf(page, `#pad button[data-key="${key}"]`);
    await cdp.send('Input.dispatchTouchEvent', {type, touchPoints: [{x, y}]});
  };
  await touch('touchStart', 'ArrowRight');
  // The browser hands on a move with the display's next frame: each seen before the next.
  const slid = [['ArrowDown', 'ArrowDown'], ['Enter', null], ['ArrowLeft', 'ArrowLeft']];
  for (const [key, down] of slid) {
    await touch('touchMove', key);
    await page.waitForFunction((k) => (document.querySelector('button.down') || {dataset: {}})
      .dataset.key === (k || undefined), {timeout: 10000, polling: 10}, down);
  }
  assert.deepEqual(await page.$$eval('button.down', (bs) => bs.map((b) => b.dataset.key)),
                   ['ArrowLeft']);
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  assert.deepEqual(await page.$$eval('button.down', (bs) => bs.length), 0);
  assert.deepEqual(await page.evaluate((k) => window.given.slice(k).map((g) => g.key), from),
                   ['ArrowRight', 'ArrowDown', 'ArrowLeft']);
  await page.waitForFunction((k) => window.heads.length > k + 2, {timeout: 10000}, shows);
  const turns = (await turnsFrom(page, shows)).filter((t) => t[0] !== 1);
  assert.deepEqual(turns.slice(0, 2), [[0, 1], [-1, 0]], 'down, then left');

  // A key with the focus: Enter and Space press it.
  for (const [press, key, step] of [['Enter', 'ArrowDown', [0, 1]], [' ', 'ArrowRight', [1, 0]],
                                    ['Enter', 'ArrowUp', [0, -1]]]) {
    await page.$eval(`button[data-key="${key}"]`, (b) => b.focus());
    const at = await page.evaluate(() => window.heads.length);
    await page.keyboard.press(press);
    await page.waitForFunction((k) => window.heads.length > k + 2, {timeout: 10000}, at);
    assert.deepEqual((await turnsFrom(page, at - 1)).pop(), step, press + ' on ' + key);
  }
  await cdp.detach();
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the phone turned in play holds the game until a tap', async () => {
  const page = await lib.openOn(browser, lib.DEVICES.phone);
  await page.waitForSelector('#start[data-ready]');
  await lib.tap(page, '#start');
  await lib.waitScreen(page, lib.isMenu, 'menu');
  await lib.tap(page, 'button[data-key="1"]');
  await lib.waitScreen(page, lib.isLevel, 'level 1');
  await lib.watchPlay(page);
  await page.setViewport(lib.DEVICES.sideways);
  await page.waitForSelector('#paused:not([hidden])');
  assert.equal(await page.$eval('#paused', (e) => e.textContent), 'tap to go on');
  const held = await page.evaluate(() => window.heads.length);
  await new Promise((resolve) => setTimeout(resolve, 1200));
  assert.equal(await page.evaluate(() => window.heads.length), held, 'no step while held');
  await page.touchscreen.tap(200, 200);
  await page.waitForSelector('#paused', {hidden: true});
  await page.waitForFunction((k) => window.heads.length > k, {timeout: 10000}, held);
  assert.deepEqual(page.errors, []);
  await page.close();
});
