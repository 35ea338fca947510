// The page where things are missing or served differently: no WebAssembly, no Web Audio,
// and from a static web server instead of the disk.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const lib = require('./lib');

let browser;
before(async () => { browser = await lib.launch(); });
after(async () => { await browser.close(); });

test('without WebAssembly the page says so', async () => {
  const page = await lib.open(browser, {before_load: () => { delete window.WebAssembly; }});
  await page.waitForSelector('#error:not([hidden])');
  assert.match(await page.$eval('#error', (e) => e.textContent), /no WebAssembly/);
  assert.equal(await page.$eval('#start', (e) => e.hidden), true);
  await page.close();
});

test('without Web Audio the game runs silent and the page says so, clear of the screen',
     async () => {
  for (const viewport of [{width: 1366, height: 657}, lib.DEVICES.sideways, {width: 320, height: 200}]) {
    const page = await lib.openOn(browser, viewport, {
      before_load: () => {
        delete window.AudioContext;
        delete window.webkitAudioContext;
      },
    });
    await lib.startGame(page);
    const r = await page.evaluate(() => {
      const box = (e) => e.getBoundingClientRect().toJSON();
      const notice = document.getElementById('notice');
      const others = [...document.querySelectorAll('#screen, #tools, #side, #scores, #pad, #keys')]
          .filter((e) => e.checkVisibility() && e.offsetWidth > 1).map((e) => ({id: e.id, ...box(e)}));
      return {text: notice.textContent, shown: notice.checkVisibility({visibilityProperty: true}),
              at: box(notice), others, W: innerWidth, H: innerHeight};
    });
    const what = JSON.stringify(viewport) + ' ' + JSON.stringify(r);
    assert.match(r.text, /runs silent/);
    assert.ok(r.shown && r.at.width > 1 && r.at.height > 1, 'the notice in sight, ' + what);
    assert.ok(r.at.left >= 0 && r.at.top >= 0 && r.at.right <= r.W && r.at.bottom <= r.H,
              'the notice in the window, ' + what);
    assert.ok(r.others.some((o) => o.id === 'screen'), what);
    for (const o of r.others) {
      const over = r.at.left < o.right && r.at.right > o.left && r.at.top < o.bottom && r.at.bottom > o.top;
      assert.ok(!over, 'the notice over #' + o.id + ', ' + what);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

test('a context that waits for a gesture is resumed by the start gesture', async () => {
  const page = await lib.open(browser, {
    before_load: () => {
      // As desktop browsers make a context before any gesture: suspended until resumed
      // while the page has the user's activation.
      window.audioLog = [];
      const Real = window.AudioContext;
      window.AudioContext = class extends Real {
        constructor(options) {
          super(options);
          this.suspend();
          window.audioLog.push('made');
        }
        resume() {
          window.audioLog.push(navigator.userActivation.isActive ? 'resumed in gesture'
                                                                 : 'resumed without');
          return super.resume();
        }
      };
    },
  });
  await page.waitForSelector('#start[data-ready]');
  await page.waitForFunction(() => window.audioLog.length > 0);
  await lib.startGame(page);
  const log = await page.evaluate(() => window.audioLog);
  assert.equal(log[0], 'made');
  assert.ok(log.includes('resumed in gesture'), log.join(', '));
  assert.ok(!log.includes('resumed without'), log.join(', '));
  await page.close();
});

// The audio's start delayed as an audio device may, and as a slow phone often does: every
// change of the start-up sweep keeps its own time, 1 ms after the one before.
for (const delay of [30, 100, 300]) {
  test('the program starts on the gesture; its sound waits ' + delay + ' ms for the audio to run',
       async () => {
    const page = await lib.open(browser, {
      before_load: (delay) => {
        window.log = [];
        const Real = window.AudioContext;
        // Not running from the start until delay ms after it is asked to: the context's own
        // suspension takes effect only later, and the page may not schedule meanwhile.
        window.AudioContext = class extends Real {
          constructor(options) {
            super(options);
            this.starting = true;
            super.suspend();
          }
          get state() {
            return this.starting ? 'suspended' : super.state;
          }
          resume() {
            return new Promise((resolve) => setTimeout(resolve, delay)).then(() => super.resume())
                .then(() => {
                  this.starting = false;
                  window.log.push('running');
                });
          }
        };
        for (const name of ['setValueAtTime', 'linearRampToValueAtTime']) {
          const set = AudioParam.prototype[name];
          AudioParam.prototype[name] = function (value, time) {
            window.log.push({name, value, time});
            return set.call(this, value, time);
          };
        }
        window.addEventListener('keyup', () => {
          window.log.push(document.getElementById('screen').hidden ? 'waiting' : 'started');
        });
      },
      args: [delay],
    });
    await lib.startGameStamped(page);
    // The sweep's last change handed on, whenever the audio started.
    await page.waitForFunction(() => window.log.some((e) => e.name === 'linearRampToValueAtTime' &&
                                                             e.value === 0));
    const {log, stamps} = await page.evaluate(() => ({log: window.log, stamps: window.stamps}));
    assert.equal(log[0], 'started', 'the program runs before the key is let go');
    assert.equal(log[1], 'running', 'no change before the audio runs');
    const pitches = log.filter((e) => e.name === 'setValueAtTime' && e.value > 1)
        .map((e) => e.time);
    assert.equal(pitches.length, 167, 'every step of the sweep');
    assert.deepEqual(lib.unlikeStamps(pitches, stamps), [],
                     'each step as far from the last as stamped');
    // On with the first step, off after the last.
    const ramps = log.filter((e) => e.name === 'linearRampToValueAtTime');
    assert.equal(ramps.length, 2);
    assert.ok(ramps[0].value > 0 && ramps[1].value === 0);
    assert.ok(Math.abs(ramps[0].time - pitches[0] - 0.001) < 1e-6, 'on at the first step');
    assert.ok(ramps[1].time - 0.001 > pitches[166], 'off after the last step');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

test('the start-up sweep and the menu ask for no animation frame: the screen is drawn as it changes',
     async () => {
  const page = await lib.open(browser, {
    before_load: () => {
      document.addEventListener('DOMContentLoaded', () => {
        const text = document.getElementById('screen-text');
        new MutationObserver(() => {
          if (window.framesAtMenu === undefined && text.textContent.includes('Beenden'))
            window.framesAtMenu = window.framesAsked;
        }).observe(text, {childList: true, characterData: true, subtree: true});
      });
    },
  });
  await lib.startGame(page);
  assert.equal(await page.evaluate(() => window.framesAtMenu), 0);
  await page.close();
});

test('from a static web server', async () => {
  const server = http.createServer((req, res) => {
    const file = path.join(path.dirname(lib.PAGE), path.basename(req.url) || 'ringelix.html');
    fs.readFile(file, (err, body) => {
      res.writeHead(err ? 404 : 200, {'Content-Type': 'text/html; charset=utf-8'});
      res.end(err ? '' : body);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  try {
    const url = 'http://127.0.0.1:' + server.address().port + '/ringelix.html';
    const page = await lib.open(browser, {url});
    await lib.startGame(page);
    assert.deepEqual(page.errors, []);
    await page.close();
  } finally {
    server.close();
  }
});
