// Figures of the web page in headless Chromium: its weight, the time to the start screen
// and from the start gesture to the menu, the main thread's busy share in the menu and in
// play at speed 8, animation frames asked for while nothing changes, the tick period and how
// late the timed waits wake; then the page's whole cost in play against a floor page
// (web_cost.js), desktop and phone, the game's sound off and on. Prints the figures, then the
// same as one line of JSON. Never fails on time. RINGELIX_BENCH_DEVICE=phone measures the
// page on an emulated phone held upright (390x844, 3 device pixels a CSS pixel, touch), and
// the cost there only; RINGELIX_BENCH_ROUNDS (3) says how many turns the floor and the page
// take, RINGELIX_BENCH_COST_MS (5000) how long each is measured.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const lib = require('../tests/web/lib');
const {serve} = require('../tests/web/server');
const {cost, playSteered} = require('./web_cost');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const SWEEP_MS = 167; // the start-up sweep: 167 steps of 1 ms

// The page and all its service worker keeps (manifest, icons), and the worker itself: what an
// installed app holds.
function appBytes(dir) {
  const worker = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
  const files = JSON.parse(worker.match(/^const FILES = (\[.*\]);$/m)[1]);
  return {files: files.length + 1,
          bytes: files.reduce((n, f) => n + fs.statSync(path.join(dir, f)).size,
                              Buffer.byteLength(worker))};
}

// Before the page's scripts: the times of the start screen, the gesture and the first menu;
// every screen change the host hands the page (lib.countFrames counts the frames asked for).
function instrument() {
  window.marks = {};
  window.shows = [];
  window.addEventListener('keydown', () => {
    if (!window.marks.gesture) window.marks.gesture = performance.now();
  }, true);
  // The snake steered by where its head is: a cursor key goes into the page's queue as the
  // screen with the head on a turning cell is shown, so that the game reads it on the next
  // tick whatever the timers do.
  window.route = null;  // [[column, row, key], ...] from the first turn on, taken in a round
  window.turns = 0;
  window.late = [];
  let cells = 0, turn = 0;
  const steer = () => {
    const [x, y, key] = window.route[turn];
    const i = ((y - 1) * 80 + x - 1) * 3;
    if (HEAPU8[i + cells] !== 2) return;  // the head's glyph
    window.dispatchEvent(new KeyboardEvent('keydown', {key}));
    turn = (turn + 1) % window.route.length;
    ++window.turns;
  };
  let page;
  Object.defineProperty(window, 'rxPage', {
    configurable: true,
    get: () => page,
    set: (v) => {
      const attach = v.attach.bind(v);
      v.attach = (c, t) => { cells = c; attach(c, t); };
      const show = v.show.bind(v);
      v.show = (n) => {
        window.shows.push(performance.now());
        if (window.route) steer();
        show(n);
      };
      // How late each wait with a deadline wakes, when it is the deadline that wakes it.
      const sleep = v.sleep.bind(v);
      v.sleep = (deadline, resume) => sleep(deadline, () => {
        const late = performance.now() - deadline;
        if (window.route && isFinite(deadline) && late >= 0) window.late.push(late);
        resume();
      });
      const tone = v.tone.bind(v);
      v.tone = (t, d) => {
        if (!window.marks.menu) {
          if (!window.marks.firstTone) window.marks.firstTone = performance.now();
          window.marks.lastTone = performance.now();
        }
        tone(t, d);
      };
      page = v;
    },
  });
  document.addEventListener('DOMContentLoaded', () => {
    new MutationObserver(() => {
      if (!window.marks.ready && document.getElementById('start').hasAttribute('data-ready'))
        window.marks.ready = performance.now();
    }).observe(document.getElementById('start'), {attributes: true});
    new MutationObserver(() => {
      if (!window.marks.menu &&
          document.getElementById('screen-text').textContent.includes('Beenden mit Escape'))
        window.marks.menu = performance.now();
    }).observe(document.getElementById('screen-text'), {childList: true, characterData: true,
                                                          subtree: true});
  });
}

async function busyShare(page, cdp, ms) {
  const read = async () => {
    const m = (await cdp.send('Performance.getMetrics')).metrics;
    const get = (name) => m.find((x) => x.name === name).value;
    return {task: get('TaskDuration'), thread: get('ThreadTime'), at: get('Timestamp')};
  };
  const frames0 = await page.evaluate(() => window.framesAsked);
  const shows0 = await page.evaluate(() => window.shows.length);
  const a = await read();
  await sleep(ms);
  const b = await read();
  return {
    busy_pct: 100 * (b.task - a.task) / (b.at - a.at),
    thread_pct: 100 * (b.thread - a.thread) / (b.at - a.at),
    frames: (await page.evaluate(() => window.framesAsked)) - frames0,
    changes: (await page.evaluate(() => window.shows.length)) - shows0,
  };
}

const quantile = (xs, q) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};

async function main() {
  const browser = await lib.launch();
  const server = await serve(path.dirname(lib.PAGE));
  const page = await browser.newPage();
  if (process.env.RINGELIX_BENCH_DEVICE === 'phone')
    await page.emulate({viewport: lib.DEVICES.phone, userAgent: await browser.userAgent()});
  else
    await page.setViewport({width: 1280, height: 800});
  await page.evaluateOnNewDocument(lib.countFrames);
  await page.evaluateOnNewDocument(instrument);
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  await cdp.send('Network.enable');
  // What comes over the network; the wasm's data: URL inside the page is counted apart.
  let bytes = 0, embedded = 0, requests = 0;
  const urls = new Map();
  cdp.on('Network.requestWillBeSent', (e) => urls.set(e.requestId, e.request.url));
  cdp.on('Network.loadingFinished', (e) => {
    if ((urls.get(e.requestId) || '').startsWith('data:')) {
      embedded += e.encodedDataLength;
    } else {
      bytes += e.encodedDataLength;
      ++requests;
    }
  });

  await page.goto(server.url('ringelix.html'));
  await page.waitForSelector('#start[data-ready]');
  const paint = await page.evaluate(() => {
    const fcp = performance.getEntriesByName('first-contentful-paint')[0];
    return fcp ? fcp.startTime : null;
  });
  await page.keyboard.press('Space');
  await page.waitForFunction(() => window.marks.menu);
  const marks = await page.evaluate(() => window.marks);

  await sleep(500);
  const menu = await busyShare(page, cdp, 5000);

  await playSteered(page);
  const first = await page.evaluate(() => window.shows.length);
  const play = await busyShare(page, cdp, 7500);
  const steered = await page.evaluate(() => {
    window.route = null;
    return {turns: window.turns, late: window.late,
            status: document.getElementById('screen-text').textContent.split('\n')[24]};
  });
  const ticks = (await page.evaluate(() => window.shows)).slice(first + 2);
  const periods = ticks.slice(1).map((t, k) => t - ticks[k]);

  // Waiting for a key in the box of the next level: nothing changes, no frame may be asked
  // for.
  await page.keyboard.press('l');
  await page.waitForFunction(() => document.getElementById('screen-text').textContent
                                        .includes('Taste druecken'));
  await sleep(300);
  const idle = await busyShare(page, cdp, 2000);

  const app = appBytes(path.dirname(lib.PAGE));
  const figures = {
    page_bytes_on_disk: fs.statSync(lib.PAGE).size,
    page_bytes_loaded: bytes,
    page_requests: requests,
    wasm_bytes_decoded_from_page: embedded,
    app_bytes_page_icons_manifest_sw: app.bytes,
    app_files: app.files,
    first_contentful_paint_ms: paint,
    start_screen_ready_ms: marks.ready,
    gesture_to_menu_ms: marks.menu - marks.gesture,
    gesture_to_menu_beyond_nominal_sweep_ms: marks.menu - marks.gesture - SWEEP_MS,
    gesture_to_first_tone_ms: marks.firstTone - marks.gesture,
    sweep_ms: marks.lastTone - marks.firstTone,
    sweep_end_to_menu_drawn_ms: marks.menu - marks.lastTone,
    menu_busy_pct: menu.busy_pct,
    menu_thread_pct: menu.thread_pct,
    menu_frames_per_change: menu.frames / Math.max(1, menu.changes),
    play8_busy_pct: play.busy_pct,
    play8_thread_pct: play.thread_pct,
    play8_turns: steered.turns,
    play8_lives: +steered.status.match(/Leben (\d+)/)[1],
    idle_frames_in_2s: idle.frames,
    idle_busy_pct: idle.busy_pct,
    wake_late_ms_median: quantile(steered.late, 0.5),
    wake_late_ms_p90: quantile(steered.late, 0.9),
    wake_late_ms_max: quantile(steered.late, 1),
    tick_ms_median: quantile(periods, 0.5),
    tick_ms_p10: quantile(periods, 0.1),
    tick_ms_p90: quantile(periods, 0.9),
    ticks: periods.length,
  };
  figures.device = process.env.RINGELIX_BENCH_DEVICE || 'desktop';
  for (const [k, v] of Object.entries(figures))
    console.log(k.padEnd(34), typeof v === 'number' ? +v.toFixed(3) : v);
  await browser.close();

  // The whole cost in play against the floor.
  figures.cost = [];
  const devices = process.env.RINGELIX_BENCH_DEVICE ? [figures.device] : ['desktop', 'phone'];
  const rounds = +(process.env.RINGELIX_BENCH_ROUNDS || 3);
  const ms = +(process.env.RINGELIX_BENCH_COST_MS || 5000);
  console.log('\nplay at speed 8 against the floor, % of a core: all processes (kernel), main ' +
              'thread CPU (ThreadTime), main thread busy (TaskDuration)');
  for (const device of devices) {
    for (const sound of [false, true]) {
      const c = await cost({url: server.url('ringelix.html'), instrument, device, sound, rounds,
                            ms});
      figures.cost.push(c);
      const f = (v) => v.toFixed(2).padStart(6);
      console.log(`${device.padEnd(8)} sound ${sound ? 'on ' : 'off'}  floor all ` +
                  `${f(c.floor_all_pct)} thread ${f(c.floor_thread_pct)} task ` +
                  `${f(c.floor_task_pct)} | page all` +
                  ` ${f(c.page_all_pct)} thread ${f(c.page_thread_pct)} task ` +
                  `${f(c.page_task_pct)} | ratio all ${c.all_ratio.toFixed(2)} thread ` +
                  `${c.thread_ratio.toFixed(2)}`);
      console.log('  page threads', JSON.stringify(c.page_threads));
      console.log('  floor threads', JSON.stringify(c.floor_threads));
    }
  }
  console.log(JSON.stringify(figures));
  await server.close();
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
