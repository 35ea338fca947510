// What a screen reader gets, the mute button and starting again from the farewell.
'use strict';

const path = require('node:path');
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const lib = require('./lib');
const {serve} = require('./server');

let browser, server;
before(async () => {
  browser = await lib.launch();
  server = await serve(path.dirname(lib.PAGE));
});
after(async () => {
  await browser.close();
  await server.close();
});

// Every node of the accessibility tree, depth first.
function nodes(tree) {
  return tree ? [tree, ...(tree.children || []).flatMap(nodes)] : [];
}

// Before the page's scripts: every text the live region is given.
function recordAnnouncements() {
  window.said = [];
  document.addEventListener('DOMContentLoaded', () => {
    const region = document.getElementById('announce');
    new MutationObserver(() => {
      if (region.textContent) window.said.push(region.textContent);
    }).observe(region, {childList: true, characterData: true, subtree: true});
  });
}

test('the screen is in the accessibility tree; boxes and menu changes are announced, ticks not',
     async () => {
  const page = await lib.open(browser, {before_load: recordAnnouncements});
  await lib.startGame(page);
  const tree = await page.accessibility.snapshot({interestingOnly: false});
  const screen = nodes(tree).find((n) => n.name === 'Ringelix, the game\'s screen');
  assert.ok(screen, 'the screen, by its name: ' + JSON.stringify(tree).slice(0, 400));
  const text = nodes(screen).map((n) => n.name).join('\n');
  assert.match(text, /Beenden mit Escape/);
  const live = await page.$eval('#announce', (e) => e.getAttribute('aria-live'));
  assert.equal(live, 'polite');

  await page.keyboard.press('s');
  await page.waitForFunction(() => window.said.includes('(S)ound: AN'));
  await page.keyboard.press('1');
  await lib.waitScreen(page, lib.isLevel, 'level 1');
  const ticks = await page.evaluate(() => window.said.length);
  // Two steps of the snake (speed 1 steps every 500 ms) pass before the check.
  const start = lib.headOf(await lib.screenLines(page));
  await lib.waitScreen(page, (ls) => { const h = lib.headOf(ls); return h && h[0] >= start[0] + 2; },
                       'two steps of the snake');
  assert.equal(await page.evaluate(() => window.said.length), ticks, 'nothing said per tick');
  await page.keyboard.press('ArrowUp'); // into the top wall
  await page.waitForFunction(() => window.said.includes('Oh, oh... Sehr ungesund!'));
  await page.keyboard.press('Space');
  await lib.waitScreen(page, (ls) => ls[24].includes('Leben 2'), 'two lives left');
  await page.keyboard.press('l');
  await page.waitForFunction(() => window.said.includes('Level  2 Taste druecken'));
  const said = await page.evaluate(() => window.said);
  assert.deepEqual(said, ['(S)ound: AN', '1 - Schnecke mit Rheuma (extrem langsam)',
                          'Oh, oh... Sehr ungesund!', 'Level  2 Taste druecken']);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('mute silences the page, not the game, and is kept across a reload', async () => {
  // Served, and the reload only once the browser holds the setting (lib.storageWatcher).
  const context = await browser.createBrowserContext();
  const watcher = await lib.storageWatcher(browser, context, server);
  const page = await lib.open(browser, {
    context, url: server.url('ringelix.html'),
    before_load: () => {
      // What is connected to the speakers, and every pitch the speaker is given.
      window.outputs = [];
      window.pitches = 0;
      const connect = AudioNode.prototype.connect;
      AudioNode.prototype.connect = function (to, ...rest) {
        if (to instanceof AudioDestinationNode) window.outputs.push(this);
        return connect.call(this, to, ...rest);
      };
      const set = AudioParam.prototype.setValueAtTime;
      AudioParam.prototype.setValueAtTime = function (value, time) {
        if (value > 1) ++window.pitches;
        return set.call(this, value, time);
      };
    },
  });
  await page.waitForSelector('#start[data-ready]');
  assert.equal(await page.$eval('#mute', (b) => b.getAttribute('aria-pressed')), 'false');
  await page.click('#mute');
  assert.equal(await page.$eval('#mute', (b) => b.getAttribute('aria-pressed')), 'true');
  assert.equal(await page.$eval('#start', (e) => e.hidden), false, 'the click started nothing');
  await lib.reachedBrowser(watcher, 'ringelix.muted', '1');
  await page.reload();
  await page.waitForSelector('#start[data-ready]');
  assert.equal(await page.$eval('#mute', (b) => b.getAttribute('aria-pressed')), 'true');
  const lines = await lib.startGame(page);
  // The sweep goes to the audio once it runs, which may be after the menu is up.
  await page.waitForFunction(() => window.pitches >= 167, {timeout: 10000});
  const heard = await page.evaluate(() => ({
    outputs: window.outputs.length,
    gain: window.outputs.every((n) => n instanceof GainNode && n.gain.value === 0),
    pitches: window.pitches,
  }));
  assert.deepEqual(heard, {outputs: 1, gain: true, pitches: 167},
                   'the sweep played into a silent output');
  assert.equal(lines[19].slice(4, 16), '(S)ound: AUS', 'the game\'s own setting untouched');
  await page.click('#mute');
  assert.equal(await page.evaluate(() => window.outputs[0].gain.value), 1);
  assert.equal(await page.$eval('#mute', (b) => b.getAttribute('aria-pressed')), 'false');
  assert.ok(lib.isMenu(await lib.screenLines(page)), 'still the menu');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a key on the farewell starts a new program at once, with its sweep', async () => {
  const page = await lib.open(browser, {
    before_load: () => {
      window.pitches = 0;
      const set = AudioParam.prototype.setValueAtTime;
      AudioParam.prototype.setValueAtTime = function (value, time) {
        if (value > 1) ++window.pitches;
        return set.call(this, value, time);
      };
    },
  });
  await lib.startGame(page);
  await page.keyboard.press('s');
  await page.keyboard.press('+');
  await lib.waitScreen(page, (ls) => ls[19].includes('(S)ound: AN'), 'sound on');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#farewell:not([hidden])');
  const before = await page.evaluate(() => window.pitches);
  assert.ok(!lib.isMenu(await lib.screenLines(page)), 'the farewell\'s cleared screen');
  await page.keyboard.press('Enter');
  const lines = await lib.waitScreen(page, lib.isMenu, 'the menu again');
  await page.waitForFunction((b) => window.pitches - b >= 167, {timeout: 10000}, before);
  assert.equal(await page.evaluate(() => window.pitches) - before, 167, 'the start-up sweep');
  assert.equal(lines[19].slice(4, 16), '(S)ound: AUS', 'a new program\'s setting');
  assert.deepEqual(await lib.cellColours(page, 46, 20), [lib.PALETTE[0], lib.PALETTE[14]],
                   'a new program\'s colour');
  // And the new program plays.
  await page.keyboard.press('1');
  await lib.waitScreen(page, (ls) => ls[24].startsWith('Punkte      0'), 'level 1');
  assert.equal(await page.$eval('#farewell', (e) => e.hidden), true);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the page\'s face: description, theme colour, a legend of the keys where there is room',
     async () => {
  const page = await lib.open(browser);
  const head = await page.evaluate(() => ({
    description: document.querySelector('meta[name="description"]').content.length > 20,
    theme: document.querySelector('meta[name="theme-color"]').content,
  }));
  assert.deepEqual(head, {description: true, theme: '#000000'});
  await page.setViewport({width: 1920, height: 969});
  await page.waitForSelector('#side:not([hidden])');
  assert.match(await page.$eval('#legend', (e) => e.textContent), /steer/);
  await page.setViewport({width: 640, height: 400});
  await page.waitForSelector('#side', {hidden: true});
  await page.close();
});

test('a screen reader reads the page\'s own words as English, the game\'s as German', async () => {
  const page = await lib.open(browser);
  const langs = await page.evaluate(() => Object.fromEntries(
      ['start', 'pad', 'tools', 'side', 'paused', 'small', 'error', 'notice', 'scores',
       'screen-text', 'keys', 'farewell']
        .map((id) => [id, document.getElementById(id).closest('[lang]').lang])));
  assert.deepEqual(langs, {
    start: 'en', pad: 'en', tools: 'en', side: 'en', paused: 'en', small: 'en', error: 'en',
    notice: 'en', scores: 'en', 'screen-text': 'de', keys: 'de', farewell: 'de',
  });
  await page.close();
});
