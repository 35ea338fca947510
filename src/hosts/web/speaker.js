// The speaker on Web Audio: a square wave whose pitch and on/off are scheduled on the audio
// clock at the time each change was stamped, a fixed latency later, as the terminal build's
// synthesiser sounds them. The browser's square oscillator is band-limited; a 1 ms ramp of
// the gain takes the click out of every start and stop.
//
// A running audio context costs the browser two threads even when it is silent, so after a
// while of silence the speaker suspends it; the next change waits for it to run again, and
// so do the changes made while it starts at first.
const RX_AUDIO_LATENCY_S = 0.025;
const RX_AUDIO_IDLE_MS = 3000; // silence after which the context is suspended
const RX_AUDIO_START_MS = 500; // a context that has not started by then gets the changes anyway

class RxSpeaker {
  constructor(ctx, destination) {
    this.ctx = ctx;
    this.osc = ctx.createOscillator();
    this.osc.type = 'square';
    this.gain = ctx.createGain();
    this.gain.gain.value = 0;
    this.osc.connect(this.gain);
    this.gain.connect(destination || ctx.destination);
    this.osc.start();
    this.level = 0;
    this.last = 0; // changes never go back in time, so the automation stays in order
    this.offset = null; // audio time minus page time, latency included, in seconds
    // An offline context renders what it was given and is never suspended here.
    this.live = typeof AudioContext === 'function' && ctx instanceof AudioContext;
    this.waiting = null; // changes while the context starts: stamp, divisor, ...
    this.waitTimer = 0;
    this.idleTimer = 0;
    this.suspended = null; // the suspension asked for, until it is done
    this.idle();
  }

  // A change at audio time at.
  change(at, divisor) {
    const CLOCK_HZ = 1193181, HIGHEST_AUDIBLE_HZ = 20000, RAMP_S = 0.001;
    const LEVEL = 8000 / 32768; // the terminal synthesiser's level
    at = Math.max(at, this.last, this.ctx.currentTime);
    this.last = at;
    const hz = divisor ? CLOCK_HZ / divisor : 0;
    const audible = hz > 0 && hz <= HIGHEST_AUDIBLE_HZ;
    if (audible) this.osc.frequency.setValueAtTime(hz, at);
    const target = audible ? LEVEL : 0;
    if (target === this.level) return;
    this.gain.gain.setValueAtTime(this.level, at);
    this.gain.gain.linearRampToValueAtTime(target, at + RAMP_S);
    this.level = target;
  }

  // A change stamped t_ms on the page's clock, which reads now_ms. The first change fixes how
  // the two clocks line up; they are lined up again only when they have drifted apart by more
  // than the audio clock's own jitter, so that 1 ms steps keep their spacing. A schedule
  // behind the clocks (the audio started late) keeps its spacing until the speaker is
  // silent, where moving the schedule on is not heard.
  schedule(t_ms, divisor, now_ms) {
    const JITTER_S = 0.05;
    const now = this.ctx.currentTime;
    const due = now + RX_AUDIO_LATENCY_S + (t_ms - now_ms) / 1000;
    let at = this.offset === null ? due : this.offset + t_ms / 1000;
    if (this.offset === null || at < now || at < due - JITTER_S ||
        (at > due + JITTER_S && this.level === 0 && due >= this.last)) {
      this.offset = due - t_ms / 1000;
      at = due;
    }
    this.change(at, divisor);
  }

  tone(t_ms, divisor, now_ms) {
    if (this.live && (this.waiting || this.suspended || this.ctx.state !== 'running')) {
      this.wait(t_ms, divisor);
      return;
    }
    this.schedule(t_ms, divisor, now_ms);
    this.idle();
  }

  // The change waits for the context to run; then the waiting changes go to the audio clock
  // with their own spacing, the first at once if it is late, later ones as late as it.
  wait(t_ms, divisor) {
    if (this.waiting) {
      this.waiting.push(t_ms, divisor);
      return;
    }
    const waiting = this.waiting = [t_ms, divisor];
    clearTimeout(this.idleTimer);
    const go = () => {
      if (this.waiting !== waiting) return;
      this.waiting = null;
      clearTimeout(this.waitTimer);
      const first = waiting[0], now_ms = performance.now();
      // Up to half the latency late, each at its own time; later, from the first on.
      const from = Math.min(now_ms, first + RX_AUDIO_LATENCY_S * 500);
      for (let k = 0; k < waiting.length; k += 2) this.schedule(waiting[k], waiting[k + 1], from);
      this.idle();
    };
    const suspended = this.suspended || Promise.resolve();
    suspended.then(() => this.ctx.resume()).then(go, go);
    this.waitTimer = setTimeout(go, RX_AUDIO_START_MS);
  }

  // Once silent, the context is suspended after RX_AUDIO_IDLE_MS with no change.
  idle() {
    clearTimeout(this.idleTimer);
    if (!this.live || this.level !== 0) return;
    const left = Math.max(0, (this.last - this.ctx.currentTime) * 1000) + RX_AUDIO_IDLE_MS;
    this.idleTimer = setTimeout(() => {
      if (this.level !== 0 || this.waiting || this.suspended || this.ctx.state !== 'running')
        return;
      const suspended = this.suspended = this.ctx.suspend().catch(() => {}).then(() => {
        if (this.suspended === suspended) this.suspended = null;
      });
    }, left);
  }
}
