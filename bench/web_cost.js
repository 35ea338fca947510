// The page's whole cost in play, against a floor page: the CPU of all the browser's
// processes as the kernel counts it, and the main thread's CPU (ThreadTime) and busy time
// (TaskDuration) as Chromium counts them. Each measurement has a browser of its own, so that
// its processes are the page's alone; the floor and the page take turns, so that both see
// the machine alike.
'use strict';

const fs = require('node:fs');
const lib = require('../tests/web/lib');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The least a page that moves can cost: one 8x16 cell of a canvas as large as the game's,
// changed every 50 ms (a tick of speed 8) from a timer.
function floorPage([width, height, cssWidth, cssHeight]) {
  return 'data:text/html,' + encodeURIComponent(`<!doctype html>
<body style="margin:0;background:#000">
<canvas width="${width}" height="${height}" style="width:${cssWidth}px;height:${cssHeight}px">
</canvas>
<script>
const c = document.querySelector('canvas');
const ctx = c.getContext('2d', {alpha: false, desynchronized: true});
const k = c.width / 640;
let n = 0;
setInterval(() => {
  ctx.fillStyle = n % 2 ? '#ffff55' : '#0000aa';
  ctx.fillRect((n % 80) * 8 * k, 16 * k, 8 * k, 16 * k);
  ++n;
}, 50);
</script>`);
}

// Nanoseconds of CPU of every thread of the process tree under pid, by kind of process
// (Chromium's --type, the browser itself as 'browser') and by thread name.
function treeCpu(pid) {
  const parent = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync('/proc/' + name + '/stat', 'utf8');
      parent.set(+name, +stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    } catch (e) {
      // Gone meanwhile.
    }
  }
  const tree = [pid];
  for (let i = 0; i < tree.length; ++i)
    for (const [p, pp] of parent) if (pp === tree[i]) tree.push(p);
  const kinds = {}, threads = {};
  for (const p of tree) {
    try {
      // Chromium writes its arguments over its own, space-separated.
      const cmd = fs.readFileSync('/proc/' + p + '/cmdline', 'utf8').split(/[\0 ]/);
      const type = cmd.find((a) => a.startsWith('--type='));
      const service = cmd.find((a) => a.startsWith('--utility-sub-type='));
      const kind = service ? service.split('=')[1].split('.').slice(-2).join('.')
                           : type ? type.slice(7) : 'browser';
      for (const tid of fs.readdirSync('/proc/' + p + '/task')) {
        const at = '/proc/' + p + '/task/' + tid;
        const ns = +fs.readFileSync(at + '/schedstat', 'utf8').split(' ')[0];
        const comm = fs.readFileSync(at + '/comm', 'utf8').trim();
        kinds[kind] = (kinds[kind] || 0) + ns;
        const name = kind + '/' + comm;
        threads[name] = (threads[name] || 0) + ns;
      }
    } catch (e) {
      // Gone meanwhile.
    }
  }
  return {kinds, threads};
}

async function mainThread(cdp) {
  const m = (await cdp.send('Performance.getMetrics')).metrics;
  const get = (name) => (m.find((x) => x.name === name) || {value: NaN}).value;
  return {at: get('Timestamp'), thread: get('ThreadTime'), task: get('TaskDuration')};
}

// Percent of a core over ms of what runs now: all processes, the main thread's CPU and busy
// time, and the largest kinds of process and threads.
async function measure(browser, cdp, ms) {
  const pid = browser.process().pid;
  const a = treeCpu(pid), ma = await mainThread(cdp), t0 = process.hrtime.bigint();
  await sleep(ms);
  const b = treeCpu(pid), mb = await mainThread(cdp), t1 = process.hrtime.bigint();
  const wall = Number(t1 - t0);
  const share = (before, after) => {
    const out = {};
    for (const k of Object.keys(after)) out[k] = 100 * (after[k] - (before[k] || 0)) / wall;
    return out;
  };
  const kinds = share(a.kinds, b.kinds), threads = share(a.threads, b.threads);
  const dt = mb.at - ma.at;
  return {
    all_pct: Object.values(kinds).reduce((s, v) => s + v, 0),
    thread_pct: 100 * (mb.thread - ma.thread) / dt,
    task_pct: 100 * (mb.task - ma.task) / dt,
    kinds, threads,
  };
}

async function newTab(browser, device) {
  const page = await browser.newPage();
  if (device === 'phone')
    await page.emulate({viewport: lib.DEVICES.phone, userAgent: await browser.userAgent()});
  else
    await page.setViewport({width: 1280, height: 800});
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  return {page, cdp};
}

// The game at speed 8 steered round level 1 (playSteered), its sound on or off.
async function playing(page, sound) {
  await page.waitForSelector('#start[data-ready]');
  await page.keyboard.press('Space');
  await page.waitForFunction(() => window.marks.menu);
  if (sound) {
    await page.keyboard.press('s');
    await page.waitForFunction(() => document.getElementById('screen-text').textContent
                                          .includes('(S)ound: AN'));
  }
  await playSteered(page);
}

// From the menu: speed 8, steered round a rectangle inside the walls of level 1, clear of the
// heart (the head starts at (2, 2) going right); back once level 1 shows.
async function playSteered(page) {
  await page.evaluate(() => {
    window.route = [[32, 2, 'ArrowDown'], [32, 12, 'ArrowLeft'], [3, 12, 'ArrowUp'],
                    [3, 2, 'ArrowRight']];
  });
  await page.keyboard.press('8');
  await page.waitForFunction(() => document.getElementById('screen-text').textContent
                                        .includes('Level 1'));
}

const mean = (xs) => xs.reduce((s, v) => s + v, 0) / xs.length;

function meanOf(runs) {
  const out = {all_pct: mean(runs.map((r) => r.all_pct)),
               thread_pct: mean(runs.map((r) => r.thread_pct)),
               task_pct: mean(runs.map((r) => r.task_pct)), threads: {}};
  for (const r of runs)
    for (const [k, v] of Object.entries(r.threads))
      out.threads[k] = (out.threads[k] || 0) + v / runs.length;
  return out;
}

// rounds turns of the floor and the page in play on device with the sound on or off, each
// measured for ms once settled; url is the page's, instrument the bench's script for it.
async function cost({url, instrument, device, sound, rounds, ms}) {
  const floor = [], game = [];
  let canvas = null;
  for (let r = 0; r < rounds; ++r) {
    {
      const browser = await lib.launch();
      const {page, cdp} = await newTab(browser, device);
      await page.evaluateOnNewDocument(lib.countFrames);
      await page.evaluateOnNewDocument(instrument);
      await page.goto(url);
      await playing(page, sound);
      canvas = await page.$eval('#screen', (c) => {
        const box = c.getBoundingClientRect();
        return [c.width, c.height, box.width, box.height];
      });
      // Settled: past the 3 s of silence after which the page's audio stops.
      await sleep(4000);
      game.push(await measure(browser, cdp, ms));
      await browser.close();
    }
    {
      const browser = await lib.launch();
      const {page, cdp} = await newTab(browser, device);
      await page.goto(floorPage(canvas));
      await sleep(1000);
      floor.push(await measure(browser, cdp, ms));
      await browser.close();
    }
  }
  const f = meanOf(floor), g = meanOf(game);
  return {
    device, sound, rounds, ms,
    floor_all_pct: f.all_pct, floor_thread_pct: f.thread_pct, floor_task_pct: f.task_pct,
    page_all_pct: g.all_pct, page_thread_pct: g.thread_pct, page_task_pct: g.task_pct,
    all_ratio: g.all_pct / f.all_pct, thread_ratio: g.thread_pct / f.thread_pct,
    floor_threads: top(f.threads), page_threads: top(g.threads),
  };
}

// The busiest threads, at least 0.1 % of a core, busiest first.
function top(threads) {
  return Object.fromEntries(Object.entries(threads).filter(([, v]) => v >= 0.1)
                                .sort((a, b) => b[1] - a[1])
                                .map(([k, v]) => [k, +v.toFixed(2)]));
}

module.exports = {cost, playSteered};
