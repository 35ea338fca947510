// The speaker on Web Audio: a square wave whose pitch and on/off are scheduled on the audio
// clock at the time each change was stamped, a fixed latency later, as the terminal build's
// synthesiser sounds them. The browser's square oscillator is band-limited; a 1 ms ramp of
// the gain takes the click out of every start and stop.
const RX_AUDIO_LATENCY_S = 0.025;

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
  // than the audio clock's own jitter, so that 1 ms steps keep their spacing.
  tone(t_ms, divisor, now_ms) {
    const now = this.ctx.currentTime;
    const due = now + RX_AUDIO_LATENCY_S + (t_ms - now_ms) / 1000;
    let at = this.offset === null ? due : this.offset + t_ms / 1000;
    if (this.offset === null || at < now || Math.abs(at - due) > 0.05) {
      this.offset = due - t_ms / 1000;
      at = due;
    }
    this.change(at, divisor);
  }
}
