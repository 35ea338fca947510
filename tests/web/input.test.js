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

// Before the page's scripts: the fake pad, and window.padListeners, how many listeners for
// a pad's coming the page has on the window.
function fakePadCounted() {
  window.padListeners = 0;
  const add = window.addEventListener.bind(window);
  const remove = window.removeEventListener.bind(window);
  window.addEventListener = (type, ...rest) => {
    if (type === 'gamepadconnected') ++window.padListeners;
    return add(type, ...rest);
  };
  window.removeEventListener = (type, ...rest) => {
    if (type === 'gamepadconnected') --window.padListeners;
    return remove(type, ...rest);
  };
}

test('a gamepad alone chooses each speed and plays; the page listens for one only where it ' +
     'can start something, and reads it only while it is connected, never with the frames',
     async () => {
  const page = await lib.open(browser, {before_load: () => {}});
  await page.evaluateOnNewDocument(fakePadCounted);
  await page.evaluateOnNewDocument(lib.fakePad);
  await page.reload();
  const listeners = () => page.evaluate(() => window.padListeners);
  await page.waitForSelector('#start[data-ready]');
  assert.equal(await listeners(), 1, 'the start screen listens');
  await lib.startGame(page);
  assert.equal(await listeners(), 1, 'the menu listens');
  await page.keyboard.press('1');
  await lib.waitScreen(page, lib.isLevel, 'level 1');
  assert.equal(await listeners(), 0, 'play with no pad does not');
  await page.keyboard.press('Escape');
  await lib.waitScreen(page, lib.isMenu, 'the menu');
  assert.equal(await listeners(), 1, 'the menu listens again');
  assert.deepEqual(await page.evaluate(() => [window.padReads, window.framesAsked]), [0, 0],
                   'no reads and no frames without a pad');

  await page.evaluate(() => { window.setPad([]); window.connectPad(true); });
  const press = (buttons, axes) => lib.padPress(page, buttons, axes);
  // Each speed by the d-pad's down and A, from the one chosen before; B back to the menu.
  for (let speed = 1; speed <= 8; ++speed) {
    if (speed > 1) await press([13]);
    const mark = await page.evaluate(() => {
      const m = document.getElementById('speed-mark'), f = document.getElementById('front');
      const r = m.getBoundingClientRect(), s = f.getBoundingClientRect();
      return {row: Math.round(25 * (r.top + r.height / 2 - s.top) / s.height + 0.5),
              shown: m.checkVisibility()};
    });
    assert.deepEqual(mark, {row: 10 + speed, shown: true}, 'the mark on speed ' + speed);
    const said = await page.evaluate(() => document.getElementById('announce').textContent);
    if (speed > 1) assert.match(said, new RegExp('^' + speed + ' - '), 'the mark said');
    await page.evaluate(() => { document.getElementById('announce').textContent = ''; });
    await press([0]);
    await lib.waitScreen(page, lib.isLevel, 'a level at speed ' + speed);
    assert.match(await page.evaluate(() => document.getElementById('announce').textContent),
                 new RegExp('^' + speed + ' - '), 'the speed chosen');
    await press([1]);
    await lib.waitScreen(page, lib.isMenu, 'the menu after speed ' + speed);
  }
  // Round from 8 to 1 by down, back to 8 by up, to 1 again.
  await press([13]);
  await press([12]);
  await press([13]);
  await press([9]); // Start
  let lines = await lib.waitScreen(page, lib.isLevel, 'a level at speed 1');
  assert.match(await page.evaluate(() => document.getElementById('announce').textContent), /^1 - /);
  assert.equal(await page.$eval('#speed-mark', (m) => m.hidden), true, 'no mark in play');
  assert.equal(await listeners(), 1, 'play with a pad listens for its going');
  assert.equal(await page.evaluate(() => window.framesAsked), 0, 'no frames for the pad');

  const start = lib.headOf(lines);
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
  const reads = await page.evaluate(() => window.padReads);
  await sleep(500);
  assert.equal(await page.evaluate(() => window.padReads), reads, 'no reads once it is gone');
  await page.keyboard.press('1');
  await lib.waitScreen(page, lib.isLevel, 'level 1');
  assert.equal(await listeners(), 0, 'play with the pad gone does not listen');
  await page.keyboard.press('Escape');
  await lib.waitScreen(page, lib.isMenu, 'the menu');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#farewell:not([hidden])');
  assert.equal(await listeners(), 0, 'nor does the farewell');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a pad\'s + pressed twice in quick succession steps the colour twice', async () => {
  const page = await lib.open(browser, {before_load: lib.fakePad});
  await lib.startGame(page);
  await page.evaluate(() => { window.setPad([]); window.connectPad(true); });
  // Both presses, each seen by one read of the page, well within a held key's repeat delay.
  await page.evaluate(async () => {
    for (const buttons of [[5], [], [5], []]) {
      window.setPad(buttons);
      await window.padRead();
    }
  });
  await lib.padPress(page, [3]); // then s, as a gate: the game has read both by then
  await lib.waitScreen(page, (ls) => ls[19].includes('(S)ound: AN'), 'sound on');
  // Yellow, white, then round to blue.
  assert.deepEqual((await lib.canvasColours(page, 46, 20)).filter((c) => c !== 0),
                   [lib.PALETTE[1]]);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The pad's buttons for the keys held below, in the standard mapping.
const PAD = {ArrowDown: 13, ArrowRight: 15, ArrowUp: 12, l: 8};

// Each kind of input holding a key: start(key), then more(n) until the page has been given
// n more repeats of it, end(); press(key) a new press.
const HOLDERS = {
  keyboard: (page) => ({
    start: (key) => page.keyboard.down(key),
    more: async (key, n) => { for (let k = 0; k < n; ++k) await page.keyboard.down(key); },
    end: (key) => page.keyboard.up(key),
    press: (key) => page.keyboard.press(key),
  }),
  touch: (page) => {
    let cdp;
    return {
      start: async (key) => {
        const [x, y] = await lib.middleOf(page, `button[data-key="${key}"]`);
        cdp = await page.createCDPSession();
        await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{x, y}]});
      },
      more: (key, n) => repeatsGiven(page, n),
      end: async () => {
        await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
        await cdp.detach();
      },
      press: (key) => lib.tap(page, `button[data-key="${key}"]`),
    };
  },
  pad: (page) => ({
    start: (key) => lib.setPad(page, [PAD[key]]),
    more: (key, n) => repeatsGiven(page, n),
    end: () => lib.setPad(page, []),
    press: (key) => lib.padPress(page, [PAD[key]]),
  }),
};

// Until the page has been given n more repeats than it has now.
async function repeatsGiven(page, n) {
  const now = await page.evaluate(() => window.given.filter((g) => g.repeat).length);
  await page.waitForFunction((k) => window.given.filter((g) => g.repeat).length >= k,
                             {timeout: 10000, polling: 10}, now + n);
}

for (const kind of Object.keys(HOLDERS)) {
  test(`${kind}: a held key neither delays the next turn nor answers a box`, async () => {
    const page = kind === 'touch' ? await lib.openOn(browser, lib.DEVICES.phone)
      : await lib.open(browser, {before_load: lib.fakePad});
    const hold = HOLDERS[kind](page);
    await lib.startGame(page);
    if (kind === 'pad') await page.evaluate(() => { window.setPad([]); window.connectPad(true); });
    await lib.watchPlay(page);
    await (kind === 'touch' ? hold.press('3') : page.keyboard.press('3'));
    await lib.waitScreen(page, lib.isLevel, 'level 1');
    // Down, held for ten repeats; then right, pressed: the very next tick turns right.
    await hold.start('ArrowDown');
    await page.waitForFunction(() => (window.heads[window.heads.length - 1] || [0, 0])[1] > 2,
                               {timeout: 10000});
    await hold.more('ArrowDown', 10);
    await hold.end('ArrowDown');
    await hold.press('ArrowRight');
    const at = await page.evaluate(() => window.given.find((g) => g.key === 'ArrowRight').shows);
    await page.waitForFunction((k) => window.heads.length > k, {timeout: 10000}, at);
    const [before, after] = await page.evaluate((k) => window.heads.slice(k - 1, k + 1), at);
    assert.ok(before[1] > 2, 'went down, ' + before);
    assert.deepEqual(after, [before[0] + 1, before[1]], 'turned right at once');
    // l held: the level's box waits through ten repeats for a new press.
    await hold.start('l');
    await lib.waitScreen(page, (ls) => lib.boxRow(ls, 14).includes('Taste'), 'the level box');
    await hold.more('l', 10);
    assert.match(lib.boxRow(await lib.drawnLines(page), 14), /Taste/, 'the box still waits');
    await hold.end('l');
    await hold.press('l');
    await lib.waitScreen(page, (ls) => ls[24].includes('Level 2'), 'level 2');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

test('Tab to a page button holds the game; Enter works the button there, any other key goes ' +
     'back, and Enter is the game\'s again', async () => {
  const page = await lib.open(browser);
  await lib.startLevel1(page);
  await page.keyboard.press('ArrowUp'); // into the wall
  await lib.waitScreen(page, (ls) => lib.boxRow(ls, 14).includes('Sehr ungesund!'), 'the box');
  await page.keyboard.press('Tab');
  const paused = () => page.$eval('#paused', (e) => (e.hidden ? null : e.textContent));
  assert.equal(await paused(),
               'Enter or Space works the button; any other key goes back to the game');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'mute');
  // The button in sight over the veil: what is at its middle is the button itself.
  const [mx, my] = await lib.middleOf(page, '#mute');
  assert.equal(await page.evaluate((x, y) => document.elementFromPoint(x, y).id, mx, my), 'mute');
  await page.keyboard.press('Enter');
  assert.equal(await page.$eval('#mute', (b) => b.getAttribute('aria-pressed')), 'true');
  await page.keyboard.press('ArrowLeft'); // back to the game, not a key for it
  assert.equal(await paused(), null);
  assert.equal(await page.evaluate(() => document.activeElement === document.body), true);
  assert.match(lib.boxRow(await lib.drawnLines(page), 14), /Sehr ungesund!/, 'the box still waits');
  await page.keyboard.press('Enter');
  await lib.waitScreen(page, (ls) => ls[24].includes('Leben 2'), 'the box answered by Enter');
  assert.equal(await page.$eval('#mute', (b) => b.getAttribute('aria-pressed')), 'true');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a pad\'s press shortly before a tick turns the snake in that tick', async () => {
  const page = await lib.open(browser, {before_load: lib.fakePad});
  await lib.startGame(page);
  await page.evaluate(() => { window.setPad([]); window.connectPad(true); });
  await page.keyboard.press('8');
  await lib.waitScreen(page, lib.isLevel, 'level 1');
  await lib.watchPlay(page);
  await page.waitForFunction(() => window.heads.length > 0, {timeout: 10000});
  await page.evaluate(() => {
    window.deadline = 0;
    const sleep = rxPage.sleep.bind(rxPage);
    rxPage.sleep = (deadline, resume) => {
      window.deadline = deadline;
      sleep(deadline, resume);
    };
  });
  // Each press put on the pad 8 ms before a tick is due, then let go once it has been read:
  // the first screen after the press shows the turn, whenever the timers wake.
  for (const [button, step] of [[13, [0, 1]], [15, [1, 0]], [13, [0, 1]], [15, [1, 0]]]) {
    const [before, after] = await page.evaluate(async (b) => {
      await new Promise((resolve) => {
        const at = window.deadline - 8 - performance.now();
        setTimeout(resolve, Math.max(0, at));
      });
      window.setPad([b]);
      const k = window.heads.length;
      await new Promise((resolve) => {
        const seen = () => (window.heads.length > k ? resolve() : setTimeout(seen, 1));
        seen();
      });
      window.setPad([]);
      await window.padRead();
      return [window.heads[k - 1], window.heads[k]];
    }, button);
    assert.deepEqual([after[0] - before[0], after[1] - before[1]], step, 'button ' + button);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});
