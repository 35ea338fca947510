// One short game as a smoke test for any browser, through a small driver: start, the menu,
// a game at speed 1 with one turn, back to the menu and out to the farewell, the run replayed
// from its link to the same farewell; then, as the page came from a server, its worker
// running and a second start with the server gone.
// A driver gives run(source) (a function's source, run in the page, its value returned,
// promises awaited), press(key) with KeyboardEvent.key names, reload() and errors().
'use strict';

const assert = require('node:assert/strict');
const lib = require('./lib');

// Polls check() until it gives a truthy value, at most timeout ms; the value.
async function until(check, what, timeout = 15000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error('no ' + what + ' within ' + timeout + ' ms');
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// until() for a check that runs in the page (a function's source).
const untilPage = (driver, source, what) => until(() => driver.run(source), what);

async function untilScreen(driver, test, what) {
  let lines = [];
  try {
    return await until(async () => {
      lines = (await driver.run('() => document.getElementById("screen-text").textContent'))
          .split('\n');
      return lines.length === 25 && test(lines) && lines;
    }, what);
  } catch (e) {
    e.message += '; the screen:\n' + lines.join('\n');
    throw e;
  }
}

async function startScreen(driver) {
  await untilPage(driver, '() => !!document.querySelector("#start[data-ready]")', 'start screen');
}

async function smoke(driver, server) {
  await startScreen(driver);
  await driver.press(' ');
  await untilScreen(driver, lib.isMenu, 'menu');
  await driver.press('1');
  const lines = await untilScreen(driver, (ls) => ls[24].startsWith('Punkte'), 'level 1');
  assert.equal(lines[24].trimEnd(), 'Punkte      0   Laenge 0   Goodies   0   Leben 3   Level 1');
  assert.equal(lib.headOf(lines)[1], 2, 'the head on row 2');
  await driver.press('ArrowDown');
  await untilScreen(driver, (ls) => (lib.headOf(ls) || [])[1] === 3, 'the head on row 3');
  await driver.press('Escape');
  await untilScreen(driver, lib.isMenu, 'the menu again');
  await driver.press('Escape');
  const farewell = await untilPage(driver, `() => {
    const f = document.getElementById('farewell');
    return !f.hidden && [f.textContent, f.dataset.status];
  }`, 'farewell');
  assert.deepEqual(farewell, ['\nRingelix beendet\n\n    Adios, Amigo!', '0']);
  assert.deepEqual(await driver.errors(), []);

  // The run as the page recorded it, opened as a link: replayed at 16x to the same farewell.
  await driver.run(`() => {
    const parts = rxPage.replay.run;
    const bytes = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
    parts.reduce((at, p) => { bytes.set(p, at); return at + p.length; }, 0);
    location.hash = '#replay=' + rxToBase64url(bytes);
    return true;
  }`);
  for (const pace of ['2x', '4x', '8x', '16x']) {
    await untilPage(driver, '() => !document.getElementById("replay").hidden', 'the replay');
    await driver.press('+');
    await untilPage(driver,
                    `() => document.getElementById('replay-pace').textContent === '${pace}'`,
                    'the pace ' + pace);
  }
  const replayed = await untilPage(driver, `() => {
    const f = document.getElementById('farewell');
    return !f.hidden && document.getElementById('replay-what').textContent === 'Ended' &&
      f.textContent;
  }`, 'the replay\'s farewell');
  assert.equal(replayed, farewell[0]);
  assert.deepEqual(await driver.errors(), []);

  // The app: its worker runs here too, and keeps the page for a start with no server.
  await untilPage(driver, `async () => {
    const r = await navigator.serviceWorker.getRegistration();
    return !!(r && r.active && r.active.state === 'activated');
  }`, 'an active service worker');
  server.goOffline();
  await driver.reload();
  await startScreen(driver);
  await driver.press(' ');
  await untilScreen(driver, lib.isMenu, 'menu with no network');
  assert.deepEqual(await driver.errors(), []);
}

module.exports = {smoke};
