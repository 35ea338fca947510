// Keys the browser keeps, the window losing its focus, and a gamepad.
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const lib = require('./lib');

let browser;
before(async () => { browser = await lib.launch(); });
after(async () => { await browser.close(); });

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test('function keys, Tab and shortcuts go to the browser; the game\'s keys do not scroll',
     async () => {
  const page = await lib.open(browser);
  await lib.startGame(page);
  const prevented = await page.evaluate(() => {
    const keys = [
      ['F1'], ['F5'], ['F11'], ['F12'], ['Tab'], ['Tab', {shiftKey: true}],
      ['r', {ctrlKey: true}], ['1', {ctrlKey: true}], ['ArrowLeft', {altKey: true}],
      ['s', {metaKey: true}], ['+', {ctrlKey: true}], ['Escape', {ctrlKey: true}],
      ['ArrowDown'], [' '], ['PageDown'], ['s'],
    ];
    return keys.map(([key, mods]) => {
      const e = new KeyboardEvent('keydown', {key, cancelable: true, bubbles: true, ...mods});
      document.body.dispatchEvent(e);
      return (mods ? Object.keys(mods).join('+') + '+' : '') + key + ':' + e.defaultPrevented;
    });
  });
  assert.deepEqual(prevented, [
    'F1:false', 'F5:false', 'F11:false', 'F12:false', 'Tab:false', 'shiftKey+Tab:false',
    'ctrlKey+r:false', 'ctrlKey+1:false', 'altKey+ArrowLeft:false', 'metaKey+s:false',
    'ctrlKey++:false', 'ctrlKey+Escape:false',
    'ArrowDown:true', ' :true', 'PageDown:true', 's:true',
  ]);
  // None of them reached the game: still the menu, with the sound switched once, by s.
  const lines = await lib.waitScreen(page, (ls) => ls[19].includes('(S)ound: AN'), 'sound on');
  assert.ok(lib.isMenu(lines), 'Ctrl+1 started no game, Ctrl+Escape did not leave');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the window losing its focus holds the game until a key, which the game does not get',
     async () => {
  const page = await lib.open(browser);
  await lib.startLevel1(page);
  // Right after a step; the canvas's own rows compared, as the text element may still be
  // catching up.
  const {rows, ...held} = await page.evaluate(async () => {
    await window.afterDrawnChange();
    window.dispatchEvent(new Event('blur'));
    const frames = window.framesAsked;
    const screen = window.rxPage.screen;
    const cells = screen.drawn.slice();
    const notice = document.getElementById('paused');
    const shown = !notice.hidden && notice.checkVisibility() ? notice.textContent : null;
    await new Promise((resolve) => setTimeout(resolve, 1500));
    window.dispatchEvent(new Event('focus'));
    await new Promise((resolve) => setTimeout(resolve, 600));
    return {shown, frames: window.framesAsked - frames,
            same: screen.drawn.every((c, i) => c === cells[i]),
            still: !document.getElementById('paused').hidden, rows: screen.rowText.slice()};
  });
  assert.deepEqual(held, {shown: 'click or press a key to go on', frames: 0, same: true,
                          still: true});
  // The key that ends the hold is not a turn: the next step goes on along the row.
  const at = lib.headOf(rows);
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.$eval('#paused', (e) => e.hidden), true);
  const lines = await lib.waitDrawn(page, (ls) => String(lib.headOf(ls)) !== String(at),
                                    'the next step');
  assert.deepEqual(lib.headOf(lines), [at[0] + 1, at[1]], 'on along its row');
  // A click ends it too.
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  await page.mouse.click(5, 5);
  assert.equal(await page.$eval('#paused', (e) => e.hidden), true);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a gamepad steers; the page polls it only while one is connected', async () => {
  const page = await lib.open(browser, {
    before_load: () => {
      // One pad of the standard mapping, its buttons and stick as the test sets them.
      window.pad = null;
      const button = (pressed) => ({pressed, touched: pressed, value: pressed ? 1 : 0});
      window.setPad = (pressed, axes = [0, 0]) => {
        window.pad = {id: 'test pad', index: 0, connected: true, mapping: 'standard',
                      timestamp: performance.now(), axes: [...axes, 0, 0],
                      buttons: [...Array(17).keys()].map((b) => button(pressed.includes(b)))};
      };
      window.padReads = 0; // how often the page has read the pads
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
    },
  });
  await lib.startGame(page);
  await sleep(300);
  assert.equal(await page.evaluate(() => window.framesAsked), 0, 'no polling without a pad');
  await page.keyboard.press('1');
  let lines = await lib.waitScreen(page, lib.isLevel, 'level 1');
  const start = lib.headOf(lines);
  await page.evaluate(() => { window.setPad([]); window.connectPad(true); });
  // The pad set, then read by the page's next poll.
  const setPolled = async (buttons, axes) => {
    const reads = await page.evaluate((b, a) => {
      window.setPad(b, a);
      return window.padReads;
    }, buttons, axes);
    await page.waitForFunction((n) => window.padReads > n, {timeout: 5000, polling: 10}, reads);
  };
  const press = async (buttons, axes) => {
    await setPolled(buttons, axes);
    await setPolled([]);
  };
  await press([13]); // the d-pad's down
  lines = await lib.waitScreen(page, (ls) => (lib.headOf(ls) || [])[1] === start[1] + 1, 'down');
  await press([], [-0.9, 0.2]); // the stick to the left, into the wall
  lines = await lib.waitScreen(page, (ls) => lib.boxRow(ls, 14).includes('Sehr ungesund!'),
                               'the box');
  await press([0]); // A
  await lib.waitScreen(page, (ls) => ls[24].includes('Leben 2'), 'two lives left');
  await press([], [0.3, -0.3]); // inside the dead zone: nothing
  await press([1]); // B: Escape, back to the menu
  await lib.waitScreen(page, lib.isMenu, 'the menu');
  await press([3]); // Y: s
  await lib.waitScreen(page, (ls) => ls[19].includes('(S)ound: AN'), 'sound on');
  await page.evaluate(() => window.connectPad(false));
  await sleep(100);
  const frames = await page.evaluate(() => window.framesAsked);
  await sleep(500);
  assert.equal(await page.evaluate(() => window.framesAsked), frames, 'no polling once it is gone');
  assert.deepEqual(page.errors, []);
  await page.close();
});
