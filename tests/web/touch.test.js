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
  const want = ['1', '2', '3', '4', '5', '6', '7', '8', '+', '-', 's', 'Escape', 'ArrowUp',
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
  const colour = (await lib.canvasColours(page, 46, 20)).filter((c) => c !== 0);
  assert.notDeepEqual(colour, [lib.PALETTE[14]], 'still yellow after a held +');
  assert.notDeepEqual(colour, [lib.PALETTE[15]], 'one step only from a held +');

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

// Where the screen goes and how large: [name, viewport, least share of the largest size
// that fits (of the width, upright), where the best scores go].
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
];

// Before the page's scripts: a full table of best scores, ten games at each speed, so that
// the panel is as large as it gets.
function fullTable() {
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
  for (const [name, viewport, least, scoresAt] of SIZES) {
    const page = await lib.openOn(browser, viewport, {context, before_load: fullTable});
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
    assert.ok(r.x >= 0 && r.y >= 0 && r.x + r.w <= r.W + 0.01 && r.y + r.h <= r.H + 0.01, what);
    assert.ok(Math.abs(r.w / r.h - 1.6) < 0.01, 'the screen\'s own shape, ' + what);
    assert.ok(r.scrollW <= r.W && r.scrollH <= r.H, 'no scrolling, ' + what);
    const touch = !!viewport.hasTouch;
    assert.equal(r.keys.length > 0, touch, 'on-screen keys on a touch screen only, ' + what);
    // Everything of the page's own in the window, none of it over the screen nor over another.
    const over = (a, b) => a.left < b.right - 0.01 && a.right > b.left + 0.01 &&
                           a.top < b.bottom - 0.01 && a.bottom > b.top + 0.01;
    const screen = {left: r.x, top: r.y, right: r.x + r.w, bottom: r.y + r.h};
    for (const [k, e] of r.own.entries()) {
      const at = name + ': ' + JSON.stringify(e);
      assert.ok(e.left >= -0.01 && e.top >= -0.01 && e.right <= r.W + 0.01 && e.bottom <= r.H + 0.01,
                'off the window, ' + at);
      assert.ok(!over(e, screen), 'over the screen, ' + at + ', the screen ' + JSON.stringify(screen));
      for (const f of r.own.slice(k + 1))
        assert.ok(!over(e, f), 'over ' + JSON.stringify(f) + ', ' + at);
    }
    // The whole in the middle of the window: the screen with what is beside or below it
    // leaves as much room at its left as at its right.
    const left = Math.min(screen.left, ...r.own.map((e) => e.left));
    const right = r.W - Math.max(screen.right, ...r.own.map((e) => e.right));
    assert.ok(Math.abs(left - right) <= 2,
              'in the middle, ' + left + ' px left and ' + right + ' px right, ' + what);
    if (touch && viewport.height > viewport.width) {
      assert.ok(r.w >= least * r.W, 'width share, ' + what);
    } else {
      const largest = Math.min(r.W / 640, r.H / 400) * 640;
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
    const bare = await lib.openOn(browser, viewport, {context: empty});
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
  const held = await lib.screenLines(page);
  await new Promise((resolve) => setTimeout(resolve, 1200));
  assert.deepEqual(lib.headOf(await lib.screenLines(page)), lib.headOf(held), 'held while too small');
  await page.setViewport({width: 640, height: 400});
  await page.waitForSelector('#small', {hidden: true});
  await lib.waitScreen(page, (ls) => lib.headOf(ls)[0] === lib.headOf(held)[0] + 1, 'a step');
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
