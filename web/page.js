// The page around the game: the start screen, whose gesture starts the program (browsers
// allow sound only after one); the queue of events the web host takes (keys as the
// terminal gives them, the tab hidden and shown); the waits that hand the browser its
// thread; the screen drawn with the display's next frame, and only when it changed; the
// farewell at the end.
const RX_EVENT_CHAR = 1, RX_EVENT_SCAN = 2, RX_EVENT_HIDDEN = 3, RX_EVENT_SHOWN = 4;
// Keys that make no character, by the scan code the game knows them by.
const RX_SCAN = {
  ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79,
  PageUp: 73, PageDown: 81, Insert: 82, Delete: 83,
  F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
  F11: 133, F12: 134,
};
const RX_CONTROL = {Enter: 13, Escape: 27, Backspace: 8, Tab: 9};
const RX_BACK_TAB = 15;
// Timers that timers set are held back to 4 ms after a few rounds, which would stretch the
// game's 1 ms sound steps; delayed tasks of the task scheduler wake on time, but cost the
// page a little more, so they take only the short waits.
const RX_CLAMPED_MS = 4;

const rxElement = (id) => document.getElementById(id);

class RxPage {
  constructor() {
    this.events = [];
    this.sleeper = null; // the game's wake-up while it waits
    this.timer = null;
    this.hidden = document.visibilityState === 'hidden';
    this.phase = 'loading'; // then 'ready', 'running', 'ended'
    this.gestured = false;
    this.screen = null;
    this.cells = 0;
    this.text = 0;
    this.textLen = 0;
    this.dirty = false;
    this.frame = 0;
    this.audio = null;
    this.speaker = null;
    this.audioTried = false;
    this.pending = null; // speaker changes while the audio starts: stamp, divisor, ...
    this.out = [];
    this.decoder = new TextDecoder();
    this.postTask = typeof scheduler === 'object' && typeof scheduler.postTask === 'function';

    window.addEventListener('keydown', (e) => this.onKey(e));
    window.addEventListener('pointerdown', (e) => { if (this.phase !== 'running') this.gesture(e); });
    document.addEventListener('visibilitychange', () => this.onVisibility());
    Module.onRuntimeInitialized = () => this.onRuntime();
    Module.onAbort = (what) => {
      // The page's own word on a missing WebAssembly says more than the runtime's.
      if (rxElement('error').hidden) this.message('error', 'Ringelix stopped: ' + what);
    };
  }

  arm(deadline_ms) {
    const left = Math.max(0, Math.ceil(deadline_ms - performance.now()));
    if (this.postTask && left < RX_CLAMPED_MS) {
      // Not aborted when the wait ends early, which costs more than the task: a task of an
      // earlier wait finds another timer armed, or none, and does nothing.
      const task = {cancel: () => {}};
      scheduler.postTask(() => { if (this.timer === task) this.fired(); }, {delay: left});
      this.timer = task;
    } else {
      const id = setTimeout(() => this.fired(), left);
      this.timer = {cancel: () => clearTimeout(id)};
    }
  }

  disarm() {
    if (this.timer === null) return;
    this.timer.cancel();
    this.timer = null;
  }

  // The timer ran: nothing left to cancel.
  fired() {
    this.timer = null;
    this.wake();
  }

  wake() {
    this.disarm();
    if (!this.sleeper) return;
    const resume = this.sleeper;
    this.sleeper = null;
    resume();
  }

  push(kind, value) {
    this.events.push((kind << 16) | value);
    if (this.sleeper) this.wake();
  }

  requestFrame() {
    if (!this.frame && this.dirty && !this.hidden)
      this.frame = requestAnimationFrame(() => this.drawFrame());
  }

  drawFrame() {
    this.frame = 0;
    if (!this.dirty || this.hidden) return;
    this.dirty = false;
    this.screen.draw(HEAPU8.subarray(this.cells, this.cells + 80 * 25 * 3),
                     HEAPU8.subarray(this.text, this.text + this.textLen));
  }

  reveal(id, on) {
    rxElement(id).hidden = !on;
  }

  message(id, what) {
    rxElement(id).textContent = what;
    this.reveal(id, true);
  }

  // ---- the start gesture ----------------------------------------------------------------

  // Made once the start screen is up, since making it takes a while; a browser that wants a
  // gesture for sound starts it suspended, and the start gesture resumes it.
  openAudio() {
    if (this.audioTried) return;
    this.audioTried = true;
    if (!window.AudioContext) {
      this.message('notice', 'No Web Audio in this browser: the game runs silent.');
      return;
    }
    try {
      this.audio = new AudioContext({latencyHint: 'interactive'});
      this.speaker = new RxSpeaker(this.audio);
    } catch (e) {
      this.audio = this.speaker = null;
      this.message('notice', 'Web Audio would not start: the game runs silent.');
    }
  }

  begin() {
    this.phase = 'running';
    this.reveal('start', false);
    this.reveal('screen', true);
    if (this.hidden) this.push(RX_EVENT_HIDDEN, 0);
    Module.callMain([]);
  }

  // The program starts on the gesture, without waiting the audio's round trip to start; the
  // speaker changes it makes meanwhile wait here and go to the audio clock, from their own
  // stamps, once it runs. The start-up sweep is heard whole, at the usual latency if the
  // audio starts within it. A context that does not start in time gets the changes anyway.
  beginWithSound() {
    if (this.audio && this.audio.state !== 'running') {
      const queued = this.pending = [];
      const flush = () => {
        if (this.pending !== queued) return;
        this.pending = null;
        for (let k = 0; k < queued.length; k += 2)
          this.speaker.tone(queued[k], queued[k + 1], performance.now());
      };
      this.audio.resume().then(flush, flush);
      setTimeout(flush, 500);
    }
    this.begin();
  }

  gesture(e) {
    if (this.phase === 'ended') {
      location.reload();
      return;
    }
    if (this.gestured || this.phase === 'running') return;
    this.gestured = true;
    if (e) e.preventDefault();
    this.openAudio();
    if (this.audio && this.audio.state !== 'running') this.audio.resume();
    if (this.phase === 'ready') this.beginWithSound();
  }

  // ---- keys and visibility --------------------------------------------------------------

  onKey(e) {
    if (this.phase !== 'running') {
      if (!e.ctrlKey && !e.altKey && !e.metaKey) this.gesture(e);
      return;
    }
    if ((e.ctrlKey || e.altKey || e.metaKey) && !e.getModifierState('AltGraph')) return;
    const key = e.key;
    if (key === 'Tab' && e.shiftKey) this.push(RX_EVENT_SCAN, RX_BACK_TAB);
    else if (RX_SCAN[key] !== undefined) this.push(RX_EVENT_SCAN, RX_SCAN[key]);
    else if (RX_CONTROL[key] !== undefined) this.push(RX_EVENT_CHAR, RX_CONTROL[key]);
    else if (key.length === 1) this.push(RX_EVENT_CHAR, key.charCodeAt(0));
    else return;
    e.preventDefault();
  }

  onVisibility() {
    const now = document.visibilityState === 'hidden';
    if (now === this.hidden) return;
    this.hidden = now;
    if (this.phase === 'running') this.push(this.hidden ? RX_EVENT_HIDDEN : RX_EVENT_SHOWN, 0);
    this.requestFrame();
  }

  // ---- the runtime ----------------------------------------------------------------------

  onRuntime() {
    this.screen = new RxScreen(rxElement('screen'), rxElement('screen-text'), rxFont);
    this.phase = 'ready';
    rxElement('start').setAttribute('data-ready', '');
    if (this.gestured) {
      this.beginWithSound();
    } else {
      setTimeout(() => {
        this.openAudio();
        this.screen.prepare();
      }, 0);
    }
  }

  // ---- what the web host calls ----------------------------------------------------------

  now() {
    return performance.now();
  }

  sleep(deadline_ms, resume) {
    this.sleeper = resume;
    if (isFinite(deadline_ms)) this.arm(deadline_ms);
  }

  nextEvent() {
    return this.events.length ? this.events.shift() : 0;
  }

  attach(cells, text) {
    this.cells = cells;
    this.text = text;
  }

  show(len) {
    this.textLen = len;
    this.dirty = true;
    this.requestFrame();
  }

  tone(t_ms, divisor) {
    if (this.pending) this.pending.push(t_ms, divisor);
    else if (this.speaker) this.speaker.tone(t_ms, divisor, performance.now());
  }

  stdout(data, n) {
    this.out.push(HEAPU8.slice(data, data + n));
  }

  ended(status) {
    this.phase = 'ended';
    const bytes = new Uint8Array(this.out.reduce((n, b) => n + b.length, 0));
    this.out.reduce((at, b) => { bytes.set(b, at); return at + b.length; }, 0);
    this.reveal('screen', false);
    this.message('farewell', this.decoder.decode(bytes));
    rxElement('farewell').setAttribute('data-status', String(status));
    rxElement('start').textContent = 'press a key or click to start again';
    this.reveal('start', true);
    if (this.audio) this.audio.close();
  }
}

const rxPage = new RxPage();
