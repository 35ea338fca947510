// The page in a real browser: the start screen, the menu, a game at speed 1 with its first
// goody, steering, a wall and the life-lost box, the way out to the farewell, the colours
// on the canvas, the tab hidden and shown, and the whole game through to the victory.
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const lib = require('./lib');

let browser;
before(async () => { browser = await lib.launch(); });
after(async () => { await browser.close(); });

test('start screen, then the menu as the other hosts draw it', async () => {
  const page = await lib.open(browser);
  await page.waitForSelector('#start[data-ready]');
  assert.equal(await page.$eval('#start', (e) => e.textContent), 'press a key or click to start');
  assert.equal(await page.$eval('#screen', (e) => e.hidden), true);
  await page.click('#start');
  const lines = await lib.waitScreen(page, lib.isMenu, 'menu');
  const want = lib.fixture('menu.txt').split('\n').slice(0, 25);
  assert.deepEqual(lines.map((l) => l.trimEnd()), want);
  assert.equal(lines[0].length, 80);
  // Cursor keys are the game's: the page must not scroll on them.
  const prevented = await page.evaluate(() => {
    const e = new KeyboardEvent('keydown', {key: 'ArrowDown', cancelable: true});
    window.dispatchEvent(e);
    return e.defaultPrevented;
  });
  assert.equal(prevented, true);
  // A held + repeats as on a terminal, as fast as the menu reads it: yellow, white, then
  // round to blue.
  const colour = async (want) => {
    let colours;
    for (const until = Date.now() + 5000; Date.now() < until;) {
      colours = await lib.cellColours(page, 46, 20);
      if (colours.join() === want.join()) break;
    }
    return colours;
  };
  await page.keyboard.down('+');
  const white = [lib.PALETTE[0], lib.PALETTE[15]], blue = [lib.PALETTE[0], lib.PALETTE[1]];
  assert.deepEqual(await colour(white), white, 'the snake\'s colour after +');
  await page.keyboard.down('+');
  await page.keyboard.up('+');
  assert.deepEqual(await colour(blue), blue, 'the snake\'s colour in the menu after a held +');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a game at speed 1: goody, steering, a wall, the life-lost box, menu, farewell',
     async () => {
  const page = await lib.open(browser);
  let lines = await lib.startLevel1(page);
  assert.equal(lines[24].trimEnd(), 'Punkte      0   Laenge 0   Goodies   0   Leben 3   Level 1');
  assert.equal(lines[4][26], '1', 'the first goody at (27, 5), where the generator puts it');
  const [x, y] = lib.headOf(lines);
  assert.equal(y, 2);

  // The canvas as a person sees it: a wall cell blue, the head's glyph yellow on black. The
  // head moves on while the text follows: where it is, is read from the same screenshot.
  assert.deepEqual(await lib.cellColours(page, 1, 1), [lib.PALETTE[1]], 'the wall is blue');
  const head = await lib.headOnScreen(page);
  assert.ok(head && head.y === 2 && head.x >= x, 'the head on row 2: ' + JSON.stringify(head));
  assert.deepEqual([head.fg, head.bg], [lib.PALETTE[14], lib.PALETTE[0]],
                   'the head is yellow on black');

  // Down one row, then left into the wall.
  await page.keyboard.press('ArrowDown');
  lines = await lib.waitScreen(page, (ls) => (lib.headOf(ls) || [])[1] === 3, 'the head on row 3');
  await page.keyboard.press('ArrowLeft');
  lines = await lib.waitScreen(page, (ls) => lib.boxRow(ls, 12).includes('Oh, oh...'),
                               'the life-lost box');
  assert.equal(lib.boxRow(lines, 14), '\u2551     Sehr ungesund!     \u2551');
  await page.keyboard.press('Space');
  lines = await lib.waitScreen(page, (ls) => ls[24].includes('Leben 2'), 'two lives left');

  await page.keyboard.press('Escape');
  await lib.waitScreen(page, lib.isMenu, 'the menu again');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#farewell:not([hidden])');
  assert.equal(await page.$eval('#farewell', (e) => e.textContent),
               '\nRingelix beendet\n\n    Adios, Amigo!');
  assert.equal(await page.$eval('#farewell', (e) => e.dataset.status), '0');
  assert.equal(await page.$eval('#start', (e) => e.hidden), false, 'a way to start again');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a hidden tab holds the game and draws nothing; shown, it goes on where it was',
     async () => {
  const page = await lib.open(browser, {
    before_load: () => {
      // The tab's visibility as the test says.
      window.tabHidden = false;
      Object.defineProperty(document, 'visibilityState',
                            {get: () => (window.tabHidden ? 'hidden' : 'visible')});
      Object.defineProperty(document, 'hidden', {get: () => window.tabHidden});
      window.setTabHidden = (h) => {
        window.tabHidden = h;
        document.dispatchEvent(new Event('visibilitychange'));
      };
    },
  });
  await lib.startLevel1(page);
  // Hidden right after a step, so that most of the 500 ms to the next is still to come; the
  // canvas's own rows compared, as the text element may still be catching up.
  const held = await page.evaluate(async () => {
    await window.afterDrawnChange();
    window.setTabHidden(true);
    const frames = window.framesAsked;
    const screen = window.rxPage.screen;
    const rows = screen.rowText.slice(), cells = screen.drawn.slice();
    // Three steps' worth of time with the tab hidden.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const result = {frames: window.framesAsked - frames,
                    same: screen.drawn.every((c, i) => c === cells[i])};
    window.setTabHidden(false);
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    return {result, rows, shown: screen.rowText.slice()};
  });
  assert.deepEqual(held.result, {frames: 0, same: true});
  const at = lib.headOf(held.rows);
  assert.deepEqual(lib.headOf(held.shown), at, 'no step was taken while hidden');
  await lib.waitDrawn(page, (ls) => lib.headOf(ls)[0] === at[0] + 1, 'the next step');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the whole game: speed 1, then l through all ten levels to the victory', async () => {
  const page = await lib.open(browser);
  await lib.startLevel1(page);
  for (let level = 2; level <= 11; ++level) {
    await page.keyboard.press('l');
    const title = '\u2551        Level ' + String(level).padStart(2) + '        \u2551';
    await lib.waitScreen(page, (ls) => lib.boxRow(ls, 12) === title,
                         'the box of level ' + level);
    await page.keyboard.press('Space');
    if (level <= 10)
      await lib.waitScreen(page, (ls) => ls[24].includes('Level ' + level), 'level ' + level);
  }
  let lines = await lib.waitScreen(page, (ls) => ls[2].startsWith('   Toll! Gewonnen!'),
                                   'the victory');
  assert.equal(lines[4].trimEnd(), ' '.repeat(21) + '0 Punkte!');
  await page.keyboard.press('Space');
  lines = await lib.waitScreen(page, (ls) => lib.boxRow(ls, 12).includes('GAME OVER!'),
                               'game over');
  await page.keyboard.press('n');
  await lib.waitScreen(page, lib.isMenu, 'the menu again');
  assert.deepEqual(page.errors, []);
  await page.close();
});
