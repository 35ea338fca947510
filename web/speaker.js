// The speaker on Web Audio: a square wave whose pitch and on/off are scheduled on the audio
// clock at the time each change was stamped, a fixed latency later, as the terminal build's
// synthesiser sounds them. The browser's square oscillator is band-limited; a 1 ms ramp of
// the gain takes the click out of every start and stop.
var RX_AUDIO_LATENCY_S = 0.025;

function RxSpeaker(ctx, destination) {
  var CLOCK_HZ = 1193181;
  var HIGHEST_AUDIBLE_HZ = 20000;
  var LEVEL = 8000 / 32768; // the terminal synthesiser's level
  var RAMP_S = 0.001;

  var osc = ctx.createOscillator();
  osc.type = 'square';
  var gain = ctx.createGain();
  gain.gain.value = 0;
  osc.connect(gain);
  gain.connect(destination || ctx.destination);
  osc.start();

  var level = 0;
  var last = 0; // changes never go back in time, so the automation stays in order
  var offset = null; // audio time minus page time, latency included, in seconds

  // A change at audio time at.
  function change(at, divisor) {
    at = Math.max(at, last, ctx.currentTime);
    last = at;
    var hz = divisor ? CLOCK_HZ / divisor : 0;
    var audible = hz > 0 && hz <= HIGHEST_AUDIBLE_HZ;
    if (audible) osc.frequency.setValueAtTime(hz, at);
    var target = audible ? LEVEL : 0;
    if (target === level) return;
    gain.gain.setValueAtTime(level, at);
    gain.gain.linearRampToValueAtTime(target, at + RAMP_S);
    level = target;
  }

  // A change stamped t_ms on the page's clock, which reads now_ms. The first change fixes how
  // the two clocks line up; they are lined up again only when they have drifted apart by more
  // than the audio clock's own jitter, so that 1 ms steps keep their spacing.
  function tone(t_ms, divisor, now_ms) {
    var due = ctx.currentTime + RX_AUDIO_LATENCY_S + (t_ms - now_ms) / 1000;
    var at = offset === null ? due : offset + t_ms / 1000;
    if (offset === null || at < ctx.currentTime || Math.abs(at - due) > 0.05) {
      offset = due - t_ms / 1000;
      at = due;
    }
    change(at, divisor);
  }

  return {tone: tone, change: change};
}
