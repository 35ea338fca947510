// The sound's schedule: the speaker rendered offline, and the start-up sweep as the page
// hands it to Web Audio, each step at its own time on the audio clock.
'use strict';

const path = require('node:path');
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const lib = require('./lib');

let browser;
before(async () => { browser = await lib.launch(); });
after(async () => { await browser.close(); });

const CLOCK_HZ = 1193181;

test('the speaker rendered offline: a square tone exactly where it was scheduled', async () => {
  const page = await browser.newPage();
  await page.addScriptTag({path: path.join(lib.SOURCE, 'src', 'hosts', 'web', 'speaker.js')});
  const r = await page.evaluate(async (divisor) => {
    const rate = 48000;
    const ctx = new OfflineAudioContext(1, rate * 0.3, rate);
    const speaker = new RxSpeaker(ctx);
    // Stamped on the page's clock, which reads 1000 ms: sounding a latency later.
    speaker.tone(1000, divisor, 1000);
    speaker.tone(1100, 0, 1000);
    const samples = (await ctx.startRendering()).getChannelData(0);
    const peak = (from, to) => {
      let p = 0;
      for (let i = Math.round(from * rate); i < Math.round(to * rate); ++i)
        p = Math.max(p, Math.abs(samples[i]));
      return p;
    };
    let crossings = 0;
    for (let i = Math.round(0.03 * rate); i < Math.round(0.12 * rate); ++i)
      if ((samples[i - 1] < 0) !== (samples[i] < 0)) ++crossings;
    let onset = 0;
    while (Math.abs(samples[onset]) < 1e-4) ++onset;
    return {latency: RX_AUDIO_LATENCY_S, onset: onset / rate, before: peak(0, 0.0249),
            during: peak(0.03, 0.12), after: peak(0.1265, 0.3), crossings};
  }, Math.floor(CLOCK_HZ / 1000));
  assert.equal(r.latency, 0.025);
  assert.ok(Math.abs(r.onset - 0.025) < 0.0005, 'onset at ' + r.onset);
  assert.equal(r.before, 0);
  assert.ok(r.during > 0.2 && r.during < 0.35, 'level ' + r.during);
  assert.ok(r.after < 1e-4, 'silent after the 1 ms ramp: ' + r.after);
  // 1000 Hz over 90 ms: 180 sign changes, give or take the ends.
  assert.ok(Math.abs(r.crossings - 180) <= 2, r.crossings + ' crossings');
  await page.close();
});

test('the start-up sweep goes to the audio clock step by step, 1 ms apart', async () => {
  const page = await lib.open(browser, {
    before_load: () => {
      // Every automation event, with the audio clock when it was set.
      window.audioEvents = [];
      const record = (name) => {
        const original = AudioParam.prototype[name];
        AudioParam.prototype[name] = function (value, time) {
          window.audioEvents.push({name, value, time});
          return original.call(this, value, time);
        };
      };
      record('setValueAtTime');
      record('linearRampToValueAtTime');
    },
  });
  await lib.startGame(page);
  const events = await page.evaluate(() => window.audioEvents);
  const pitches = events.filter((e) => e.name === 'setValueAtTime' && e.value > 1);
  const want = [];
  for (let hz = 500; hz < 1000; hz += 3) want.push(CLOCK_HZ / Math.floor(CLOCK_HZ / hz));
  assert.equal(pitches.length, want.length);
  pitches.forEach((p, k) => assert.ok(Math.abs(p.value - want[k]) < 1e-3, 'step ' + k));
  const steps = pitches.slice(1).map((p, k) => (p.time - pitches[k].time) * 1000).sort(
      (a, b) => a - b);
  const median = steps[steps.length >> 1];
  assert.ok(median > 0.9 && median < 1.5, 'median step ' + median + ' ms');
  // On with the first step, off after the last.
  const ramps = events.filter((e) => e.name === 'linearRampToValueAtTime');
  assert.equal(ramps.length, 2);
  assert.ok(ramps[0].value > 0 && ramps[1].value === 0);
  assert.ok(ramps[1].time > pitches[pitches.length - 1].time);
  await page.close();
});

test('the audio runs only while it sounds; after a silence the next sweep is heard whole',
     async () => {
  const page = await lib.open(browser, {
    before_load: () => {
      // Every automation event, with the context's state and clock when it was set.
      window.audioEvents = [];
      const Real = window.AudioContext;
      window.AudioContext = class extends Real {
        constructor(options) {
          super(options);
          window.audioContext = this;
        }
      };
      for (const name of ['setValueAtTime', 'linearRampToValueAtTime']) {
        const original = AudioParam.prototype[name];
        AudioParam.prototype[name] = function (value, time) {
          const ctx = window.audioContext;
          window.audioEvents.push({name, value, time, state: ctx.state, now: ctx.currentTime});
          return original.call(this, value, time);
        };
      }
    },
  });
  const suspended = () => page.waitForFunction(() => window.audioContext.state === 'suspended',
                                               {timeout: 10000, polling: 50});
  await lib.startGameStamped(page);
  await suspended();
  // Out to the farewell and started again: the new program's sweep, from a suspended context.
  await page.keyboard.press('Escape');
  await page.waitForSelector('#farewell:not([hidden])');
  const before = await page.evaluate(() => {
    window.stamps = [];
    return window.audioEvents.length;
  });
  await page.keyboard.press('Enter');
  await page.waitForFunction((n) => window.audioEvents.slice(n).some(
      (e) => e.name === 'linearRampToValueAtTime' && e.value === 0), {timeout: 10000}, before);
  const {audioEvents, stamps} = await page.evaluate(() => ({audioEvents: window.audioEvents,
                                                              stamps: window.stamps}));
  const events = audioEvents.slice(before);
  const pitches = events.filter((e) => e.name === 'setValueAtTime' && e.value > 1);
  assert.equal(pitches.length, 167, 'every step of the sweep');
  assert.ok(events.every((e) => e.state === 'running' && e.time >= e.now),
            'each change set on the running clock, ahead of it');
  assert.deepEqual(lib.unlikeStamps(pitches.map((p) => p.time), stamps), [],
                   'each step as far from the last as stamped');
  const ramps = events.filter((e) => e.name === 'linearRampToValueAtTime');
  assert.deepEqual(ramps.map((e) => e.value > 0), [true, false], 'on with the first, off after');
  // And silent again, suspended again.
  await suspended();
  assert.deepEqual(page.errors, []);
  await page.close();
});
