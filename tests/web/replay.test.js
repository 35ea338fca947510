// Recordings on the page: a run played on the page, recorded as it plays, gives the same
// screens and tones replayed on the page and on the terminal's headless host (built
// natively, tests/tools/replay_screens.cpp), and one the headless host or the terminal's
// program (--record, in tmux) recorded gives on the page what it gave there; the best
// scores' Watch and Share, the last game's Share and Download, the Web Share API and the
// link shown by hand, a file opened with the picker and dropped on the page; the replay's
// keys from the keyboard, the on-screen keys and a gamepad; a link or file that is no
// recording the program can play gives a notice and the normal start screen.
// What the player saw is taken from the page's own screen at each change (a digest of its
// cells, as the tool makes it), never from the text beside it, which follows late.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const lib = require('./lib');
const {serve} = require('./server');

const NATIVE = path.join(path.dirname(lib.PAGE), 'native');
const TOOL = process.env.RINGELIX_REPLAY_SCREENS ||
  path.join(NATIVE, 'tests', 'support', 'replay_screens');
const GAME = process.env.RINGELIX_NATIVE_GAME || path.join(NATIVE, 'ringelix');
const {LIFE_LOST, GAME_OVER} = lib;

let browser, server, dir;
before(async () => {
  browser = await lib.launch();
  server = await serve(path.dirname(lib.PAGE));
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ringelix-replay-'));
});
after(async () => {
  await browser.close();
  await server.close();
  fs.rmSync(dir, {recursive: true, force: true});
});

// In the page, from now on, anew at each start of the program: each screen it is given, as
// the FNV-1a of its cells, and each tone change's divisor.
function traceOn(page) {
  return page.evaluate(() => {
    window.rxTrace = {screens: [], tones: [], texts: []};
    if (window.rxTraced) return;
    window.rxTraced = true;
    const show = rxPage.show.bind(rxPage), tone = rxPage.tone.bind(rxPage);
    const begin = rxPage.begin.bind(rxPage);
    rxPage.begin = () => {
      window.rxTrace = {screens: [], tones: [], texts: []};
      begin();
    };
    rxPage.show = (n) => {
      const c = HEAPU8.subarray(rxPage.cells, rxPage.cells + 80 * 25 * 3);
      let h = 0x811c9dc5;
      for (let k = 0; k < c.length; ++k) h = Math.imul(h ^ c[k], 16777619);
      rxTrace.screens.push((h >>> 0).toString(16).padStart(8, '0'));
      rxTrace.texts.push(new TextDecoder().decode(HEAPU8.subarray(rxPage.text, rxPage.text + n)));
      show(n);
    };
    rxPage.tone = (t, d) => {
      rxTrace.tones.push(d);
      tone(t, d);
    };
  });
}
const traceOf = (page) => page.evaluate(() => window.rxTrace);

// The tool's account of a run: its screens and tones, its standard output and how it ended.
function parseTool(out) {
  const r = {screens: [], tones: [], stdout: null, end: null};
  for (const line of out.split('\n')) {
    const [word, ...rest] = line.split(' ');
    if (word === 'screen') r.screens.push(rest[0]);
    else if (word === 'tone') r.tones.push(Number(rest[0]));
    else if (word === 'stdout') r.stdout = JSON.parse(rest.join(' '));
    else if (word === 'end') r.end = rest.join(' ');
  }
  return r;
}
const tool = (...args) => parseTool(execFileSync(TOOL, args, {encoding: 'utf8'}));

// The run's recording so far, as the page has made it.
const runRecording = (page) => page.evaluate(() => {
  const parts = rxPage.replay.run;
  return Array.from(new Uint8Array(parts.reduce((a, p) => [...a, ...p], [])));
});
const base64url = (bytes) => Buffer.from(bytes).toString('base64url');

// The replay's banner at 16x: four times +, each seen by the program.
async function fastest(page) {
  for (const pace of ['2x', '4x', '8x', '16x']) {
    await page.keyboard.press('+');
    await page.waitForFunction((p) => document.getElementById('replay-pace').textContent === p,
                               {timeout: 10000}, pace);
  }
}
const replayEnded = (page, timeout = 120000) =>
  page.waitForSelector('#replay-own:not([hidden])', {timeout});

// From the menu: sound on, speed 8 and Up into the top wall three times, to the game-over
// box, no more, and out through the menu to the farewell.
async function playShortRun(page) {
  await page.keyboard.press('s');
  await lib.waitScreen(page, (ls) => ls[19].includes('AN'), 'sound on');
  await lib.loseAtSpeed8(page);
  await page.keyboard.press('n');
  await lib.waitScreen(page, lib.isMenu, 'the menu again');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#farewell:not([hidden])');
}

// Where the screens of part lie in whole, one after the other; -1 where they do not.
function indexOfRun(whole, part) {
  for (let i = 0; i + part.length <= whole.length; ++i)
    if (part.every((s, k) => whole[i + k] === s)) return i;
  return -1;
}

test('a run played on the page replays the same on the page and on the headless host; ' +
     'its game is watched, shared and downloaded from the best scores', async () => {
  const context = await browser.createBrowserContext();
  // Wide enough for the best scores beside the screen, where their buttons can be clicked.
  const viewport = {width: 1920, height: 1080};
  const page = await lib.open(browser, {context, viewport, url: server.url('ringelix.html'),
                                        before_load: () => {
    // No Web Share here: the clipboard, and the link shown.
    Object.defineProperty(navigator, 'share', {value: undefined});
    window.copied = [];
    Object.defineProperty(navigator, 'clipboard', {value: {
      writeText: (t) => { window.copied.push(t); return Promise.resolve(); },
    }});
  }});
  await page.waitForSelector('#start[data-ready]');
  await traceOn(page);
  await lib.startGame(page);
  await playShortRun(page);
  const played = await traceOf(page);
  const run = await runRecording(page);
  const text = Buffer.from(run).toString('latin1');
  assert.match(text, /^ringelix-recording 1\nprogram \d+\.\d+\.\d+ \d+\n/);
  assert.match(text, /\nend \d+\n$/);
  assert.ok(played.tones.length > 20 && played.screens.length > 20,
            JSON.stringify(played).slice(0, 200));

  // On the headless host, natively: every screen and tone the page showed and played.
  const file = path.join(dir, 'page-run.rec');
  fs.writeFileSync(file, Buffer.from(run));
  const there = tool(file);
  assert.equal(there.end, 'returned');
  assert.equal(there.stdout, '\nRingelix beendet\n\n    Adios, Amigo!');
  assert.deepEqual(there.screens, played.screens);
  assert.deepEqual(there.tones, played.tones);

  // The game is kept in the best scores with its recording: Watch shows that game, from
  // its first screen to its end, and not the menu before it.
  await page.waitForSelector('#scores-tables button');
  assert.deepEqual(await page.$$eval('#scores-tables tr:nth-child(1) button',
                                     (bs) => bs.map((b) => b.textContent)), ['Watch', 'Share']);
  assert.equal(await page.$eval('#last-game', (e) => e.hidden), false);
  await traceOn(page);
  await page.click('#scores-tables button');
  await page.waitForSelector('#replay:not([hidden])');
  // The banner takes no room the best scores had.
  assert.equal(await page.$eval('#scores', (e) => e.className), 'beside');
  await fastest(page);
  await replayEnded(page);
  const watched = await traceOf(page);
  const at = indexOfRun(played.screens, watched.screens);
  assert.ok(watched.screens.length > 10 && at > 0, 'the game\'s screens, in the run\'s order: ' +
            JSON.stringify({at, watched: watched.screens.length, played: played.screens.length}));
  assert.equal(await page.$eval('#replay-what', (e) => e.textContent), 'Ended');
  assert.equal((await page.$$('#scores-tables tbody tr')).length, 1, 'a replay keeps no score');

  // Share: no Web Share API, so the clipboard and the link shown to select by hand.
  await page.click('#last-share');
  await page.waitForSelector('#link-box:not([hidden])');
  const link = await page.$eval('#link-text', (e) => e.value);
  assert.deepEqual(await page.evaluate(() => window.copied), [link]);
  assert.equal(await page.$eval('#link-said', (e) => e.textContent), 'The link is copied:');
  assert.ok(link.startsWith(server.url('ringelix.html') + '#replay='), link);
  const game = Buffer.from(link.split('#replay=')[1], 'base64url');
  assert.match(game.toString('latin1'), /^ringelix-recording 1\nprogram \S+ \d+\nstart \d+\n/);
  // The row's Share gives the same link.
  await page.click('#link-close');
  await page.click('#scores-tables button:nth-of-type(2)');
  await page.waitForFunction(() => window.copied.length === 2);
  assert.deepEqual(await page.evaluate(() => window.copied), [link, link]);
  await page.click('#link-close');

  // Download: the same bytes as a file, which the headless host replays to the game's end
  // with the screens the page showed.
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior',
                 {behavior: 'allow', downloadPath: dir, browserContextId: context.id});
  await page.click('#last-download');
  let downloaded;
  for (const until = Date.now() + 10000; !downloaded && Date.now() < until;) {
    downloaded = fs.readdirSync(dir).find((f) => /^ringelix-\d{8}-\d{6}\.rec$/.test(f));
    if (!downloaded) await new Promise((r) => setTimeout(r, 50));
  }
  assert.ok(downloaded, 'a download in ' + fs.readdirSync(dir));
  const bytes = fs.readFileSync(path.join(dir, downloaded));
  assert.deepEqual(bytes, game);
  const watchedThere = tool(path.join(dir, downloaded));
  assert.equal(watchedThere.end, 'over');
  assert.equal(indexOfRun(watchedThere.screens, watched.screens), at);
  assert.equal(watchedThere.screens.length, at + watched.screens.length, 'both end there');
  assert.deepEqual(page.errors, []);
  await page.close();

  // The link opened: a banner, and the game as Watch showed it.
  const opened = await lib.open(browser, {url: link});
  await opened.waitForSelector('#start[data-ready]');
  assert.equal(await opened.$eval('#start', (e) => e.textContent),
               'press a key or click to watch the recording');
  await traceOn(opened);
  await opened.keyboard.press('Enter');
  await opened.waitForSelector('#replay:not([hidden])');
  assert.deepEqual(await opened.$eval('#replay-what', (e) => [e.textContent, e.title]),
                   ['Recording', 'A recording: the recording in the link']);
  await fastest(opened);
  await replayEnded(opened);
  assert.deepEqual((await traceOf(opened)).screens, watched.screens);
  // "Play it yourself": a normal program, whose keys are the game's again. It starts on a
  // cleared screen, not on the replay's last one.
  assert.deepEqual(await lib.canvasColours(opened, 1, 1), [lib.PALETTE[1]], 'a wall, replayed');
  const start = await opened.$eval('#screen', (c, own) => {
    document.getElementById(own).click();
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    return d.every((v, k) => k % 4 === 3 || v === 0) ? 'black' : 'not black';
  }, 'replay-own');
  assert.equal(start, 'black');
  await lib.waitScreen(opened, lib.isMenu, 'the menu');
  await opened.keyboard.press('1');
  await lib.waitScreen(opened, lib.isLevel, 'level 1, played');
  assert.equal(await opened.$eval('#replay', (e) => e.hidden), true);
  assert.deepEqual(opened.errors, []);
  await opened.close();
  await context.close();
});

test('a run the headless host recorded gives on the page what it gave there, ' +
     'opened with the file picker, dropped on the page, and paused', async () => {
  const file = path.join(dir, 'headless-run.rec');
  const there = tool('--record', file);
  assert.equal(there.end, 'returned');
  const bytes = fs.readFileSync(file);

  const page = await lib.open(browser);
  await page.waitForSelector('#start[data-ready]');
  await traceOn(page);
  await lib.startGame(page);
  // The file picker, while a program runs: the replay takes its place.
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open')]);
  await chooser.accept([file]);
  await page.waitForSelector('#replay:not([hidden])');
  assert.equal(await page.$eval('#replay-what', (e) => e.title), 'A recording: headless-run.rec');
  await fastest(page);
  await replayEnded(page);
  assert.equal(await page.$eval('#farewell', (e) => e.hidden), false, 'the run to its farewell');
  const shown = await traceOf(page);
  // The program started afresh for the replay, from a cleared screen.
  assert.deepEqual(shown.screens, there.screens);
  assert.deepEqual(shown.tones, there.tones);
  assert.equal(await page.$eval('#farewell', (e) => e.textContent), there.stdout);

  // Dropped on the page: played again, from the start, the same.
  await traceOn(page);
  await page.evaluate((data) => {
    const t = new DataTransfer();
    t.items.add(new File([Uint8Array.from(data)], 'dropped.rec'));
    window.dispatchEvent(new DragEvent('drop', {dataTransfer: t, cancelable: true}));
  }, Array.from(bytes));
  await page.waitForFunction(
      () => document.getElementById('replay-what').title === 'A recording: dropped.rec');
  // Paused, the screen holds still: no screen is given while the pause lasts.
  await page.waitForFunction(() => window.rxTrace.screens.length > 5);
  await page.keyboard.press('Space');
  await page.waitForFunction(() => document.getElementById('replay-pause').textContent === 'Go on');
  assert.equal(await page.$eval('#replay-pause', (e) => e.getAttribute('aria-pressed')), 'true');
  const held = (await traceOf(page)).screens.length;
  // Nothing to wait for: a stretch in which nothing may happen, some 6 ticks of the game's.
  await page.evaluate(() => new Promise((r) => setTimeout(r, 300)));
  assert.equal((await traceOf(page)).screens.length, held, 'nothing shown while paused');
  await page.click('#replay-pause');
  await page.waitForFunction(() => document.getElementById('replay-pause').textContent === 'Pause');
  // Escape ends it where it is.
  await page.waitForFunction((n) => window.rxTrace.screens.length > n, {}, held);
  await page.keyboard.press('Escape');
  await page.waitForFunction(
      () => document.getElementById('replay-what').textContent === 'Stopped');
  const stopped = (await traceOf(page)).screens;
  assert.deepEqual(stopped, there.screens.slice(0, stopped.length));
  assert.deepEqual(page.errors, []);
  await page.close();
});

// What the program says of each: the page's notice, after "Not played: ".
const text = (s) => Buffer.from(s, 'latin1').toString('base64url');
const BAD = [
  ['not base64url', 'ab*cd', /^this link is cut or damaged$/],
  ['a link cut inside a group of four', text('ringelix-recording 1\n').slice(0, 9),
   /^this link is cut or damaged$/],
  ['foreign text', text('hello, world\n'), /not a recording/],
  ['a newer format', text('ringelix-recording 9\nprogram 9.0.0 1\nend 1\n'), /newer/],
  ['another play number', text('ringelix-recording 1\nprogram 1.0.0 999\nend 1\n'), /1\.0\.0/],
  ['a bad line', text('ringelix-recording 1\nprogram 2.5.0 1\n1 x\nend 1\n'), /line 3/],
  ['hostile counts', text('ringelix-recording 1\nprogram 2.5.0 1\n99999999999999 49\nend 1\n'),
   /line 3/],
  ['a key no key gives', text('ringelix-recording 1\nprogram 2.5.0 1\n1 0 250\nend 1\n'),
   /line 3/],
  ['a whole recording cut short', text('ringelix-recording 1\nprogram 2.5.0 1\n168 49\n'),
   /cut short/],
  ['larger than any recording', 'A'.repeat(1500000), /too large/],
];

test('a link with no recording the program can play: a notice, and the normal start screen',
     async () => {
  for (const [what, payload, said] of BAD) {
    const page = await lib.open(browser, {url: 'file://' + lib.PAGE + '#replay=' + payload});
    await page.waitForSelector('#start[data-ready]');
    // What the page itself can tell is said at once; the rest once the program has read it.
    if (await page.$eval('#notice', (e) => e.hidden)) await page.keyboard.press('Enter');
    await page.waitForSelector('#notice:not([hidden])');
    const notice = await page.$eval('#notice', (e) => e.textContent);
    assert.match(notice, /^Not played: .+\.$/, what);
    assert.match(notice.slice('Not played: '.length, -1), said, what + ': ' + notice);
    assert.doesNotMatch(notice, /\n/, what);
    // The start screen as ever; the next key starts a normal program.
    assert.equal(await page.$eval('#replay', (e) => e.hidden), true, what);
    assert.equal(await page.evaluate(() => location.hash), '', what);
    assert.equal(await page.$eval('#start', (e) => e.textContent),
                 'press a key or click to start', what);
    assert.equal(await page.$eval('#start', (e) => e.hidden), false, what);
    await page.keyboard.press('Enter');
    await lib.waitScreen(page, lib.isMenu, what + ': the menu');
    assert.deepEqual(page.errors, [], what);
    await page.close();
  }
});

// The terminal's program in tmux, on a server of its own, its best scores in the test's
// folder: its pane's rows, keys sent by their tmux names, polled states with a deadline.
let terminals = 0;
function terminal(command) {
  const socket = path.join(dir, 'tmux-' + ++terminals + '.sock');
  const env = {...process.env, LANG: 'C.UTF-8'};
  delete env.TMUX;
  const tmux = (...args) => execFileSync('tmux', ['-u', '-S', socket, '-f', '/dev/null', ...args],
                                         {encoding: 'utf8', env});
  tmux('new-session', '-d', '-x', '80', '-y', '25', 'env', 'TERM=tmux-256color',
       'RINGELIX_AUDIO=none', 'XDG_STATE_HOME=' + path.join(dir, 'state'), ...command);
  const rows = () => tmux('capture-pane', '-p', '-t', '0').split('\n').slice(0, 25);
  return {
    send: (...keys) => tmux('send-keys', '-t', '0', ...keys),
    async wait(test, what, timeout = 10000) {
      let lines = [];
      for (const until = Date.now() + timeout; ;) {
        try {
          lines = rows();
        } catch (e) {
          throw new Error('the program ended before ' + what + '; its last screen:\n' +
                          lines.join('\n'));
        }
        if (lines.length === 25 && test(lines)) return lines;
        if (Date.now() > until) throw new Error('no ' + what + ' in tmux:\n' + lines.join('\n'));
        await new Promise((r) => setTimeout(r, 20));
      }
    },
    async ended(timeout = 10000) {
      for (const until = Date.now() + timeout; ;) {
        try {
          tmux('has-session');
        } catch (e) {
          return;
        }
        if (Date.now() > until) throw new Error('the terminal\'s program did not end');
        await new Promise((r) => setTimeout(r, 20));
      }
    },
  };
}

test('a run recorded on the terminal (--record in tmux) plays on the page as it played there',
     async () => {
  const file = path.join(dir, 'terminal-run.rec');
  const t = terminal([GAME, '--record', file]);
  await t.wait(lib.isMenu, 'the menu');
  t.send('8');
  for (const lives of [3, 2, 1]) {
    await t.wait((ls) => ls[24].includes('Leben ' + lives) &&
                 ![LIFE_LOST, GAME_OVER].includes(lib.boxRow(ls, 12)), lives + ' lives');
    t.send('Up');
    await t.wait((ls) => lib.boxRow(ls, 12) === LIFE_LOST, 'the life-lost box');
    t.send('Space');
  }
  const gameOver = await t.wait((ls) => lib.boxRow(ls, 12) === GAME_OVER, 'the game-over box');
  t.send('n');
  await t.wait(lib.isMenu, 'the menu again');
  t.send('Escape');
  await t.ended();
  const text = fs.readFileSync(file, 'latin1');
  assert.match(text, /\nend \d+\n$/, 'a whole recording: ' + text.slice(-40));

  const page = await lib.open(browser, {url: 'file://' + lib.PAGE + '#replay=' + base64url(
      Buffer.from(text, 'latin1'))});
  await page.waitForSelector('#start[data-ready]');
  await traceOn(page);
  await page.keyboard.press('Enter');
  await page.waitForSelector('#replay:not([hidden])');
  await fastest(page);
  await replayEnded(page);
  const shown = await traceOf(page);
  // The game-over box as the terminal showed it, among the page's screens; every screen as
  // the headless host gives it.
  const rowsOf = (s) => s.split('\n').map((l) => l.trimEnd());
  const want = gameOver.map((l) => l.trimEnd()).join('\n');
  assert.ok(shown.texts.some((s) => rowsOf(s).join('\n') === want),
            'the terminal\'s game-over screen on the page:\n' + gameOver.join('\n'));
  assert.deepEqual(shown.screens, tool(file).screens);
  assert.equal(await page.$eval('#farewell', (e) => e.textContent),
               '\nRingelix beendet\n\n    Adios, Amigo!');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('on a touch screen the on-screen keys drive a replay, and so does a gamepad, ' +
     'never the game', async () => {
  const file = path.join(dir, 'touch-run.rec');
  const there = tool('--record', file);
  const page = await lib.openOn(browser, lib.DEVICES.sideways, {
    url: 'file://' + lib.PAGE + '#replay=' + base64url(fs.readFileSync(file)),
    before_load: () => {
      // One pad of the standard mapping, its buttons as the test sets them.
      window.pad = null;
      window.padReads = 0;
      window.setPad = (pressed) => {
        window.pad = {id: 'test pad', index: 0, connected: true, mapping: 'standard',
                      timestamp: performance.now(), axes: [0, 0, 0, 0],
                      buttons: [...Array(17).keys()].map((b) => ({pressed: pressed.includes(b),
                                                                 value: 0}))};
        window.dispatchEvent(Object.assign(new Event('gamepadconnected'), {gamepad: window.pad}));
      };
      navigator.getGamepads = () => {
        ++window.padReads;
        return [window.pad, null, null, null];
      };
    },
  });
  await page.waitForSelector('#start[data-ready]');
  await traceOn(page);
  await lib.tap(page, '#start');
  await page.waitForSelector('#replay:not([hidden])');
  const pace = (p) => page.waitForFunction(
      (want) => document.getElementById('replay-pace').textContent === want, {timeout: 10000}, p);
  const paused = (on) => page.waitForFunction(
      (want) => document.getElementById('replay-pause').getAttribute('aria-pressed') === want,
      {timeout: 10000}, String(on));
  await lib.tap(page, 'button[data-key="+"]');
  await pace('2x');
  await lib.tap(page, 'button[data-key="Enter"]');
  await paused(true);
  await lib.tap(page, 'button[data-key="Enter"]');
  await paused(false);
  // The gamepad's right shoulder is +, its left one -, each read by the page's poll.
  const padPolled = async (buttons) => {
    const reads = await page.evaluate((b) => {
      window.setPad(b);
      return window.padReads;
    }, buttons);
    await page.waitForFunction((n) => window.padReads > n, {timeout: 5000, polling: 10}, reads);
  };
  await padPolled([5]);
  await pace('4x');
  await padPolled([]);
  await padPolled([4]);
  await pace('2x');
  await padPolled([]);
  // Into the menu and on, where a key that reached the game would show.
  await page.waitForFunction(() => window.rxTrace.screens.length > 5, {timeout: 20000});
  await lib.tap(page, 'button[data-key="Escape"]');
  await page.waitForFunction(
      () => document.getElementById('replay-what').textContent === 'Stopped');
  // What it showed is the recorded run's start: none of the keys reached the game (a + in
  // the menu would change the snake's colour).
  const shown = (await traceOf(page)).screens;
  assert.deepEqual(shown, there.screens.slice(0, shown.length));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('files: one too large is not read, a foreign one is refused, one cut short by a crash ' +
     'plays to its last whole line', async () => {
  const whole = path.join(dir, 'whole-run.rec');
  tool('--record', whole);
  const text = fs.readFileSync(whole, 'latin1');
  // Cut inside a press's line, as a crash leaves none but a full disk might.
  const cut = path.join(dir, 'cut.rec');
  fs.writeFileSync(cut, text.slice(0, Math.floor(text.length / 2)) + '12', 'latin1');
  const foreign = path.join(dir, 'foreign.rec');
  fs.writeFileSync(foreign, '\x89PNG\r\n\x1a\n');

  const page = await lib.open(browser);
  await page.waitForSelector('#start[data-ready]');
  await traceOn(page);
  await lib.startGame(page);
  const notice = () => page.$eval('#notice', (e) => e.hidden ? '' : e.textContent);
  // Dropped: 2 MiB, read no further than its size.
  await page.evaluate(() => {
    const t = new DataTransfer();
    t.items.add(new File([new Uint8Array(2 << 20)], 'huge.rec'));
    window.dispatchEvent(new DragEvent('drop', {dataTransfer: t, cancelable: true}));
  });
  await page.waitForFunction(() => !document.getElementById('notice').hidden);
  assert.equal(await notice(), 'Not played: huge.rec is too large to be a recording.');
  assert.equal(await page.$eval('#replay', (e) => e.hidden), true, 'the game plays on');
  await lib.waitScreen(page, lib.isMenu, 'the menu still');

  const open = async (file) => {
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open')]);
    await chooser.accept([file]);
  };
  await open(foreign);
  await page.waitForFunction(() => document.getElementById('notice').textContent.includes('not a'));
  assert.match(await notice(), /^Not played: not a recording\.$/);
  assert.equal(await page.$eval('#start', (e) => [e.hidden, e.textContent].join()),
               'false,press a key or click to start');
  await page.keyboard.press('Enter');
  await lib.waitScreen(page, lib.isMenu, 'a normal program');

  await open(cut);
  await page.waitForSelector('#replay:not([hidden])');
  await fastest(page);
  await replayEnded(page);
  // As far as the headless host plays it: the run as recorded up to the last whole line,
  // then on without the presses that were lost, until the replay runs out.
  const shown = (await traceOf(page)).screens;
  const there = tool(cut), all = tool(whole).screens;
  assert.equal(there.end, 'over');
  assert.deepEqual(shown, there.screens);
  assert.ok(shown.length > 10 && shown.length < all.length, shown.length + ' of ' + all.length);
  assert.deepEqual(shown.slice(0, 10), all.slice(0, 10));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Share: the Web Share API where the browser has it; without it and with no clipboard, ' +
     'the link shown, selected; a game kept without its recording has no buttons', async () => {
  const file = path.join(dir, 'share-run.rec');
  tool('--record', file);
  const recording = base64url(fs.readFileSync(file));
  const dates = ['2026-01-02T03:04:05.000Z', '2026-01-01T00:00:00.000Z'];
  const stored = {
    'ringelix.scores': JSON.stringify({version: 1, last: null, scores: [
      {speed: 8, points: 40, level: 1, date: dates[0]},
      {speed: 8, points: 16, level: 1, date: dates[1]},
    ]}),
    'ringelix.recordings': JSON.stringify({version: 1, games: {['8 ' + dates[0]]: recording}}),
  };
  const viewport = {width: 1920, height: 1080};
  for (const [how, before_load] of [
    ['share', () => {
      window.shared = [];
      Object.defineProperty(navigator, 'share', {value: (d) => {
        window.shared.push(d);
        return Promise.resolve();
      }});
    }],
    ['by hand', () => {
      Object.defineProperty(navigator, 'share', {value: undefined});
      Object.defineProperty(navigator, 'clipboard', {value: {
        writeText: () => Promise.reject(new DOMException('denied', 'NotAllowedError')),
      }});
    }],
  ]) {
    const context = await browser.createBrowserContext();
    const setup = await lib.open(browser, {context, url: server.url('storage-watcher')});
    await setup.evaluate((values) => {
      for (const key in values) localStorage.setItem(key, values[key]);
    }, stored);
    await setup.close();
    const page = await lib.open(browser, {context, viewport, before_load,
                                          url: server.url('ringelix.html')});
    await page.waitForSelector('#scores-tables button');
    const rows = await page.$$eval('#scores-tables tbody tr',
                                   (rs) => rs.map((r) => r.querySelectorAll('button').length));
    assert.deepEqual(rows, [2, 0], how + ': Watch and Share only where a recording is kept');
    await page.click('#scores-tables button:nth-of-type(2)');
    const link = server.url('ringelix.html') + '#replay=' + recording;
    if (how === 'share') {
      await page.waitForFunction(() => window.shared.length === 1);
      assert.deepEqual(await page.evaluate(() => window.shared),
                       [{title: 'Ringelix: a recorded game', url: link}]);
      assert.equal(await page.$eval('#link-box', (e) => e.hidden), true);
    } else {
      await page.waitForSelector('#link-box:not([hidden])');
      assert.equal(await page.$eval('#link-said', (e) => e.textContent), 'The link:');
      assert.deepEqual(await page.$eval('#link-text', (e) => [
        e.value, document.activeElement === e, e.selectionStart, e.selectionEnd]),
                       [link, true, 0, link.length]);
      // Escape closes it, and is not the game's.
      await page.keyboard.press('Escape');
      await page.waitForSelector('#link-box', {hidden: true});
      assert.equal(await page.$eval('#start', (e) => e.hidden), false, 'the program not started');
    }
    assert.deepEqual(page.errors, [], how);
    await page.close();
    await context.close();
  }
});
