// The page's best scores in a real browser: a game lost at speed 8 is kept in localStorage,
// shown beside the screen with its row marked, read out through a live region, and still
// there after a reload; a value the page cannot read is kept aside under another key; a
// storage that is switched off or full leaves the game playing and is said once.
'use strict';

const path = require('node:path');
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const lib = require('./lib');
const {serve} = require('./server');

// What is kept across a reload is tested on the page as a server serves it. Opened from
// disk, Chromium under load now and then gives a document a localStorage that is not the
// browser's: it reads empty, and what it writes reaches no other document. Seen here in 11 of
// 160 reloads from file:// with the machine busy, in none of 160 from a server.
let browser, server;
before(async () => {
  browser = await lib.launch();
  server = await serve(path.dirname(lib.PAGE));
});
after(async () => {
  await browser.close();
  await server.close();
});

const KEY = 'ringelix.scores';
const {loseAtSpeed8} = lib;
// Room beside the screen for a column of the legend and the best scores, the screen 1584 pixels
// wide, just over nine tenths of the largest that fits.
const WIDE = {width: 1920, height: 1080};


const stored = (page, key = KEY) => page.evaluate((k) => localStorage.getItem(k), key);

// Where the panel is, and the screen, the legend and the page's buttons beside it.
const placement = (page) => page.evaluate(() => {
  const r = (e) => e.getBoundingClientRect().toJSON();
  const side = document.getElementById('side');
  return {screen: r(document.getElementById('screen')), panel: r(document.getElementById('scores')),
          side: side.hidden ? null : r(side), tools: [...document.querySelectorAll('#tools button')].map(r),
          w: innerWidth, h: innerHeight, how: document.getElementById('scores').className};
});
// A panel shown covers neither the screen, nor the legend, nor a button.
function clear(at) {
  const over = (a, b) => a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
  for (const [what, e] of [['the screen', at.screen], ['the legend', at.side],
                           ...at.tools.map((t) => ['a button', t])]) {
    assert.ok(!e || !over(at.panel, e), 'the panel over ' + what + ': ' + JSON.stringify(at));
  }
}
const panelRows = (page) => page.$$eval('#scores-tables tr', (rows) => rows.map(
    (r) => [...r.cells].map((c) => c.textContent).join(' ') + (r.className ? ' <' + r.className + '>' : '')));

test('a lost game is kept, shown beside the screen, marked, read out, and kept across a reload',
     async () => {
  const context = await browser.createBrowserContext();
  const watcher = await lib.storageWatcher(browser, context, server);
  const page = await lib.open(browser, {context, viewport: WIDE, url: server.url('ringelix.html')});
  await lib.startGame(page);
  assert.equal(await page.$eval('#scores-tables', (e) => e.textContent), 'No games kept yet.');
  const before = await placement(page);
  await loseAtSpeed8(page);

  // In storage, as the game ended: version 1, one record, the last one named.
  const value = JSON.parse(await stored(page));
  assert.equal(value.version, 1);
  assert.equal(value.scores.length, 1);
  const [r] = value.scores;
  assert.deepEqual([r.speed, r.points, r.level], [8, 0, 1]);
  assert.match(r.date, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.match(r.id, /^[0-9a-f]{16}$/);
  assert.deepEqual(value.last, {speed: 8, date: r.date, id: r.id});

  // On the page: the table with its row marked, beside the screen and inside the window.
  const rows = await panelRows(page);
  assert.equal(rows.length, 2);
  assert.equal(rows[0], 'rank points level date');
  // Its recording kept beside it: the row's buttons to watch and share it.
  assert.match(rows[1], /^1 0 1 \d{4}-\d\d-\d\d \d\d:\d\d WatchShare <last>$/);
  assert.equal(await page.$eval('#scores caption', (e) => e.textContent), 'Speed 8, Killer Mode');
  const box = await placement(page);
  assert.equal(box.how, 'beside');
  assert.deepEqual(box.screen, before.screen, 'the screen where it was before the table grew');
  assert.ok(box.panel.left >= box.screen.right, 'beside the screen, not over it');
  assert.ok(box.panel.right <= box.w && box.panel.bottom <= box.h, 'inside the window');
  clear(box);
  // The marked row as a person sees it: yellow on blue.
  const mark = await (await page.$('#scores tr.last')).boundingBox();
  const shot = lib.decodePng(await page.screenshot({clip: mark}));
  const colours = new Set();
  for (let y = 0; y < shot.height; ++y)
    for (let x = 0; x < shot.width; ++x) colours.add(shot.rgb(x, y));
  assert.ok(colours.has(0x0000aa), 'the marked row is blue');
  assert.ok([...colours].some((c) => c >> 16 > 0xc0 && (c >> 8 & 0xff) > 0xc0 && (c & 0xff) < 0x90),
            'its text yellow');

  // For screen readers: a polite live region says what changed, and the table is in the
  // accessibility tree with the row marked as the current one.
  assert.equal(await page.$eval('#scores-said', (e) => e.getAttribute('aria-live')), 'polite');
  const tree = await page.accessibility.snapshot({root: await page.$('#scores'),
                                                   interestingOnly: false});
  const texts = [];
  const walk = (n) => { if (n.name) texts.push(n.role + ': ' + n.name); (n.children || []).forEach(walk); };
  walk(tree);
  assert.ok(texts.includes('status: Best scores: 0 points at speed 8 (Killer Mode), rank 1.') ||
            texts.some((t) => t.endsWith('Best scores: 0 points at speed 8 (Killer Mode), rank 1.')),
            texts.join('\n'));
  assert.ok(texts.some((t) => t.startsWith('table: Speed 8, Killer Mode')), texts.join('\n'));

  // Where there is no room beside the screen, below it, beside the legend; where there is
  // none at all (the screen scaled 1.9, the page's buttons in the strip under it), the panel
  // covers nothing (it stays for screen readers only).
  const placed = async (viewport) => {
    await page.setViewport(viewport);
    // Resize events come with the rendering of a frame: two frames later all have run.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    return placement(page);
  };
  let at = await placed({width: 1280, height: 1200});
  assert.equal(at.how, 'below');
  assert.ok(at.panel.top >= at.screen.bottom && at.panel.bottom <= at.h, JSON.stringify(at));
  assert.ok(at.side && at.side.right <= at.panel.left, 'the legend beside it, ' + JSON.stringify(at));
  clear(at);
  at = await placed({width: 1280, height: 800});
  assert.equal(at.how, 'no-room');
  assert.ok(at.panel.width <= 1 && at.panel.height <= 1, JSON.stringify(at));
  await page.setViewport(WIDE);

  // The game goes on as always: no, the menu.
  await page.keyboard.press('n');
  await lib.waitScreen(page, lib.isMenu, 'the menu');

  // After a reload: the same table, the last game still marked.
  await lib.reachedBrowser(watcher, KEY, await stored(page));
  await page.reload();
  await page.waitForSelector('#scores-tables table');
  assert.deepEqual(await panelRows(page), rows);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a value the page cannot read is kept aside, never thrown away', async () => {
  const context = await browser.createBrowserContext();
  const watcher = await lib.storageWatcher(browser, context, server);
  const page = await lib.open(browser, {context, viewport: WIDE, url: server.url('ringelix.html')});
  const corrupt = '{"version": 1, "scores": [{"speed": 9';
  const future = '{"version": 2, "scores": {"8": [585]}}';
  await page.evaluate((k, v) => localStorage.setItem(k, v), KEY, corrupt);
  await lib.reachedBrowser(watcher, KEY, corrupt);
  await page.reload();
  await lib.startGame(page);
  assert.equal(await stored(page, KEY + '.bad'), corrupt, 'copied aside when read');
  assert.equal(await page.$eval('#scores-note', (e) => e.hidden), true, 'nothing to say');
  await loseAtSpeed8(page);
  assert.equal(JSON.parse(await stored(page)).scores.length, 1, 'a new table begun');
  assert.equal(await stored(page, KEY + '.bad'), corrupt);

  // A newer page's value: kept under the next free key; the first one stays.
  await page.evaluate((k, v) => localStorage.setItem(k, v), KEY, future);
  await lib.reachedBrowser(watcher, KEY, future);
  await page.reload();
  await page.waitForSelector('#start[data-ready]');
  assert.equal(await stored(page, KEY + '.bad'), corrupt);
  assert.equal(await stored(page, KEY + '.bad.2'), future);
  assert.equal(await stored(page), future, 'not written over until a game ends');
  assert.equal(await page.$eval('#scores-tables', (e) => e.textContent), 'No games kept yet.');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a storage switched off or full: the game plays as always and the page says so once',
     async () => {
  const cases = [
    {name: 'switched off', say: 'storage cannot be used here', before_load: () => {
      Object.defineProperty(window, 'localStorage', {
        get() { throw new DOMException('The storage is switched off.', 'SecurityError'); },
      });
    }},
    {name: 'full', say: 'storage is full', before_load: () => {
      Storage.prototype.setItem = function () {
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
    }},
  ];
  for (const c of cases) {
    const context = await browser.createBrowserContext();
    const page = await lib.open(browser, {context, viewport: WIDE, before_load: c.before_load});
    await lib.startGame(page);
    await loseAtSpeed8(page);
    await page.keyboard.press('j'); // again: a second game over is not said again
    await loseAtSpeed8(page);
    assert.equal(await page.$eval('#scores-note', (e) => e.textContent),
                 'Best scores cannot be kept: the browser\'s ' + c.say + '.', c.name);
    assert.equal(await page.$eval('#scores-note', (e) => e.hidden), false, c.name);
    assert.equal((await panelRows(page)).length, 3, c.name + ': this visit\'s games still shown');
    await page.keyboard.press('n');
    await lib.waitScreen(page, lib.isMenu, 'the menu');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#farewell:not([hidden])');
    assert.equal(await page.$eval('#farewell', (e) => e.textContent),
                 '\nRingelix beendet\n\n    Adios, Amigo!');
    assert.deepEqual(page.errors, [], c.name);
    await context.close();
  }
});

// Before the page's scripts: every game ends at one instant, to the millisecond.
function oneInstant() {
  const Real = Date, at = Real.UTC(2026, 11, 31, 23, 59, 59, 999);
  window.Date = class extends Real {
    constructor(...args) {
      if (args.length) super(...args);
      else super(at);
    }
  };
}

// Two tabs ending games round after round: [name, rounds, the game of tab k in round n as
// [speed, points], before_load]. At most ten a speed, so that every game is kept.
const TWO_TABS = [
  ['games of their own', 20, (k, n) => [n % 8 + 1, 1000 * (k + 1) + n]],
  ['games alike in speed, points, level and to the millisecond', 5, () => [1, 0], oneInstant],
];

test('two tabs whose games end at the same moment keep both games, round after round',
     async () => {
  for (const [name, rounds, game, before_load] of TWO_TABS) {
    const context = await browser.createBrowserContext();
    const watcher = await lib.storageWatcher(browser, context, server);
    const tabs = [];
    for (let k = 0; k < 2; ++k) {
      tabs.push(await lib.open(browser, {context, viewport: WIDE, before_load,
                                         url: server.url('ringelix.html')}));
    }
    for (const tab of tabs) await tab.waitForSelector('#start[data-ready]');
    // Each round both tabs end a game at one instant, as the web host tells the table.
    const from = Date.now() + 300;
    await Promise.all(tabs.map((tab, k) => tab.evaluate((from, games) => {
      return Promise.all(games.map(([speed, points], n) => new Promise((resolve) => {
        setTimeout(() => {
          rxScores.gameEnded(speed, points, 1);
          resolve();
        }, from + 150 * n - performance.timeOrigin - performance.now());
      })));
    }, from, Array.from({length: rounds}, (_, n) => game(k, n)))));
    const want = [];
    for (let k = 0; k < 2; ++k) for (let n = 0; n < rounds; ++n) want.push(game(k, n)[1]);
    want.sort((a, b) => a - b);
    // The table the browser holds at last, and each tab's, as it shows it.
    const points = (value) => JSON.stringify(JSON.parse(value).scores.map((r) => r.points)
                                             .sort((a, b) => a - b));
    const last = () => watcher.evaluate(
        (key) => (window.storageEvents.filter(([k]) => k === key).pop() || [])[1], KEY);
    await watcher.waitForFunction(
        (key, want) => {
          const last = window.storageEvents.filter(([k]) => k === key).pop();
          return last && JSON.stringify(JSON.parse(last[1]).scores.map((r) => r.points)
                                        .sort((a, b) => a - b)) === want;
        }, {timeout: 10000, polling: 50}, KEY, JSON.stringify(want))
      .catch(async () => assert.fail(name + ': the browser\'s table holds ' +
                                     points(await last())));
    for (const tab of tabs) {
      await tab.waitForFunction((n) => document.querySelectorAll('#scores-tables tbody tr')
                                         .length === n, {timeout: 10000, polling: 50}, want.length)
        .catch(async () => assert.fail(name + ': a tab shows ' + (await panelRows(tab)).length +
                                       ' rows'));
      assert.deepEqual(tab.errors, [], name);
    }
    await context.close();
  }
});
