// One short game as a smoke test for any browser, through a small driver: start, the menu,
// a game at speed 1 with one turn, back to the menu and out to the farewell; then, as the
// page came from a server, its worker running and a second start with the server gone.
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
