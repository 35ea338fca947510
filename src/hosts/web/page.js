// The page around the game: the start screen, whose gesture starts the program (browsers
// allow sound only after one); keys from the keyboard, the on-screen keys and a gamepad,
// queued for the web host as the terminal gives them; the game held while the tab is
// hidden, the window has lost its focus or is too small, a page button has the keyboard's
// focus or the phone has been turned; the waits that hand the browser its thread; the
// screen drawn as soon as it changes; the mute and fullscreen buttons; the farewell, after
// which a key or a click starts the program again.
const RX_EVENT_CHAR = 1, RX_EVENT_SCAN = 2, RX_EVENT_HIDDEN = 3, RX_EVENT_SHOWN = 4;
const RX_EVENT_REPEAT = 5;
// The keys the game gets, RX_SCAN and RX_CONTROL, are made from data/keys.toml (keys.js).
// The function keys and Tab are the browser's.
const RX_BROWSER_KEYS = /^(F[0-9]+|Tab)$/;
// The keys whose repeat does what a player holds them for: the colour's steps in the menu.
// Elsewhere a repeat only queues up behind the next press: the game reads two codes a tick
// and a held cursor key changes nothing, a repeat would answer a box, a held Escape leave.
const RX_REPEATING = new Set(['+', '-']);
// Timers that timers set are held back to 4 ms after a few rounds, which would stretch the
// game's 1 ms sound steps; delayed tasks of the task scheduler wake on time, but cost the
// page a little more, so they take only the short waits.
const RX_CLAMPED_MS = 4;
const RX_TIMER_LATE_MS = 0.1; // less than a timer typically wakes late here, which costs a few early wakes
const RX_MUTED_KEY = 'ringelix.muted';
// A wait at least this long is the game's tick or the menu's pass, after which it reads its
// keys; shorter ones are a sound's steps.
const RX_KEYS_WAIT_MS = 10;

const rxElement = (id) => document.getElementById(id);

class RxPage {
  constructor() {
    this.events = [];
    this.sleeper = null; // the game's wake-up while it waits
    this.timer = null;
    this.deadline = 0;
    this.keysNext = false; // whether the game reads its keys when the wait ends
    this.holds = new Set(); // why the game stands still: 'hidden', 'focus', 'small'
    this.phase = 'loading'; // then 'ready', 'running', 'ended'
    this.gestured = false;
    this.screen = null;
    this.memory = null; // the program's memory before its first start, to start it afresh
    this.cells = 0;
    this.text = 0;
    this.textLen = 0;
    this.dirty = false;
    this.audio = null;
    this.master = null;
    this.speaker = null;
    this.audioTried = false;
    this.out = [];
    this.decoder = new TextDecoder();
    this.postTask = typeof scheduler === 'object' && typeof scheduler.postTask === 'function';
    // A wait's last fraction of a millisecond: timers wake on whole milliseconds, messages
    // as soon as the thread is free.
    this.channel = new MessageChannel();
    this.channel.port1.onmessage = (e) => { if (e.data === this.armed) this.due(); };
    this.armed = 0; // which wait a message is for: one of an earlier wait does nothing
    this.muted = false;
    try {
      this.muted = localStorage.getItem(RX_MUTED_KEY) === '1';
    } catch (e) {
      // No storage (a private window, a file the browser keeps apart): not remembered.
    }

    this.scale = [1, false];
    this.announcer = new RxAnnouncer(rxElement('announce'));
    this.layout = new RxLayout((k, smooth) => {
      this.scale = [k, smooth];
      if (this.screen) this.screen.setScale(k, smooth);
    });
    this.layout.onSmall = (small) => this.hold('small', small);
    this.hold('small', this.layout.small);
    this.hold('hidden', document.visibilityState === 'hidden');
    this.touch = new RxTouch((key, repeat) => this.key(key, repeat),
                             () => this.announcer.boxWaiting());
    this.gamepad = new RxGamepad((key, repeat) => this.key(key, repeat, true),
                                 () => this.padView());
    this.speedMark = new RxSpeedMark(rxElement('speed-mark'), (n) => this.announcer.speedLine(n));
    this.replay = new RxReplay(this);
    this.setMuted(this.muted);
    this.startText();

    window.addEventListener('keydown', (e) => this.onKey(e));
    // Before anything else sees it: the first touch or click after the focus came back only
    // lets the game go on.
    window.addEventListener('pointerdown', (e) => this.onPointer(e), true);
    // A touch counts as the user's gesture when it ends, a click when it begins.
    window.addEventListener('pointerup', (e) => {
      if (e.pointerType !== 'mouse' && this.phase !== 'running' && !this.onTool(e)) this.gesture(e);
    });
    window.addEventListener('blur', () => {
      if (this.phase === 'running') this.hold('focus', true);
    });
    // A page button reached with Tab holds the game as the window's focus going does: Enter
    // and Space then work the button in plain sight, and any other key goes back to the game.
    document.addEventListener('focusin', (e) => {
      if (this.phase === 'running' && this.onTool(e)) this.hold('focus', true);
    });
    // A phone turned in play: the screen moves and changes size under the player's eyes.
    const turned = () => {
      if (this.phase === 'running') this.hold('focus', true);
    };
    if (window.screen && screen.orientation && screen.orientation.addEventListener)
      screen.orientation.addEventListener('change', turned);
    else
      window.addEventListener('orientationchange', turned);
    document.addEventListener('visibilitychange', () => {
      this.hold('hidden', document.visibilityState === 'hidden');
    });
    rxElement('mute').addEventListener('click', () => this.setMuted(!this.muted));
    // Clicked, the page's buttons take no focus, so that Enter and Space stay the game's;
    // reached with Tab, they work as buttons.
    rxElement('tools').addEventListener('pointerdown', (e) => e.preventDefault());
    this.fullscreen();
    Module.onRuntimeInitialized = () => this.onRuntime();
    Module.onAbort = (what) => {
      // The page's own word on a missing WebAssembly says more than the runtime's.
      if (rxElement('error').hidden) this.message('error', 'Ringelix stopped: ' + what);
    };
  }

  // ---- the game's waits -----------------------------------------------------------------

  arm(deadline_ms) {
    // The same wait armed again, after an event woke the game early, keeps what it is.
    if (deadline_ms !== this.deadline)
      this.keysNext = deadline_ms - performance.now() >= RX_KEYS_WAIT_MS;
    this.deadline = deadline_ms;
    ++this.armed;
    // Timers take whole milliseconds and wake a little after them: the nearest whole number
    // below what is left, less that little, so that a wait wakes about on time; a timer that
    // wakes before the deadline hands the rest to messages, which go as soon as the thread
    // is free.
    const left = Math.max(0, Math.round(deadline_ms - performance.now() - RX_TIMER_LATE_MS));
    if (left === 0) {
      const task = {cancel: () => {}};
      this.timer = task;
      this.channel.port2.postMessage(this.armed);
    } else if (this.postTask && left < RX_CLAMPED_MS) {
      // Not aborted when the wait ends early, which costs more than the task: a task of an
      // earlier wait finds another timer armed, or none, and does nothing.
      const task = {cancel: () => {}};
      scheduler.postTask(() => { if (this.timer === task) this.due(); }, {delay: left});
      this.timer = task;
    } else {
      const id = setTimeout(() => this.due(), left);
      this.timer = {cancel: () => clearTimeout(id)};
    }
  }

  disarm() {
    if (this.timer === null) return;
    this.timer.cancel();
    this.timer = null;
  }

  // The timer ran; the game wakes once its deadline has come.
  due() {
    if (this.timer === null || !this.sleeper) return;
    if (performance.now() < this.deadline) {
      this.channel.port2.postMessage(this.armed);
      return;
    }
    this.timer = null;
    // The pad's latest first, for a game that wakes to read its keys; a press found there
    // has woken it already.
    const sleeper = this.sleeper;
    if (this.keysNext) this.gamepad.poll();
    if (this.sleeper === sleeper) this.wake();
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

  // ---- the game held --------------------------------------------------------------------

  hold(why, on) {
    // The game goes on: the keys are its own again, not a page button's.
    if (why === 'focus' && !on && this.onTool({target: document.activeElement}))
      document.activeElement.blur();
    const was = this.holds.size > 0;
    if (on) this.holds.add(why);
    else this.holds.delete(why);
    const now = this.holds.size > 0;
    const paused = rxElement('paused');
    paused.hidden = !this.holds.has('focus');
    if (!paused.hidden) {
      paused.textContent = this.onTool({target: document.activeElement}) ?
        'Enter or Space works the button; any other key goes back to the game' :
        this.layout.touch ? 'tap to go on' : 'click or press a key to go on';
    }
    if (now === was) return;
    if (this.phase === 'running') this.push(now ? RX_EVENT_HIDDEN : RX_EVENT_SHOWN, 0);
    if (!now) this.draw();
  }

  // ---- the screen -----------------------------------------------------------------------

  draw() {
    if (!this.dirty || this.holds.size > 0) return;
    this.dirty = false;
    if (this.screen.draw(HEAPU8.subarray(this.cells, this.cells + 80 * 25 * 3),
                         HEAPU8.subarray(this.text, this.text + this.textLen)))
      this.announcer.look(this.screen.rowText);
    this.padView();
  }

  // The pad's mark where the menu is up and a pad is connected. The page listens for a pad
  // to come before the first start and in the menu; elsewhere (in play, after the farewell,
  // where a page may be left for long) only while one is connected.
  padView() {
    const menu = this.phase === 'running' && this.announcer.menuShown();
    this.speedMark.show(menu && this.gamepad.connected);
    this.gamepad.want(menu || this.phase === 'loading' || this.phase === 'ready');
  }

  reveal(id, on) {
    rxElement(id).hidden = !on;
  }

  message(id, what) {
    rxElement(id).textContent = what;
    this.reveal(id, true);
  }

  // ---- sound ----------------------------------------------------------------------------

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
      // The mute button's own gain: the game's sound setting stays the game's.
      this.master = this.audio.createGain();
      this.master.gain.value = this.muted ? 0 : 1;
      this.master.connect(this.audio.destination);
      this.speaker = new RxSpeaker(this.audio, this.master);
    } catch (e) {
      this.audio = this.speaker = this.master = null;
      this.message('notice', 'Web Audio would not start: the game runs silent.');
    }
  }

  setMuted(muted) {
    this.muted = muted;
    const button = rxElement('mute');
    button.setAttribute('aria-pressed', String(muted));
    button.textContent = muted ? 'Muted' : 'Mute';
    if (this.master) this.master.gain.value = muted ? 0 : 1;
    try {
      localStorage.setItem(RX_MUTED_KEY, muted ? '1' : '0');
    } catch (e) {
      // Not remembered, as above.
    }
  }

  fullscreen() {
    const root = document.documentElement, button = rxElement('fullscreen');
    if (!root.requestFullscreen || !document.fullscreenEnabled) return;
    button.hidden = false;
    button.addEventListener('click', () => {
      if (document.fullscreenElement) {
        document.exitFullscreen().catch(() => {});
        return;
      }
      root.requestFullscreen({navigationUI: 'hide'}).then(() => {
        // A phone turned sideways, where the browser lets the page lock it.
        if (this.layout.touch && screen.orientation && screen.orientation.lock)
          screen.orientation.lock('landscape').catch(() => {});
      }, () => {});
    });
    document.addEventListener('fullscreenchange', () => {
      button.setAttribute('aria-pressed', String(document.fullscreenElement !== null));
    });
  }

  // ---- starting -------------------------------------------------------------------------

  // The program starts on the gesture, without waiting the audio's round trip to start: the
  // speaker keeps the changes it makes meanwhile, with their spacing, until the audio runs.
  begin() {
    this.phase = 'running';
    this.reveal('start', false);
    this.reveal('farewell', false);
    this.reveal('screen', true);
    this.replayed = this.replay.take();
    if (this.holds.size > 0) this.push(RX_EVENT_HIDDEN, 0);
    Module.callMain([]);
  }

  // The program left where it waits, never to wake: a replay stopped or played to its end.
  abandon() {
    if (this.phase !== 'running') return;
    this.disarm();
    this.sleeper = null;
    this.phase = 'ended';
    if (this.speaker) this.speaker.tone(performance.now(), 0, performance.now());
  }

  // A recording to play: at once where the program can start, else at the start's gesture.
  startReplay() {
    if (this.phase === 'loading' || (this.phase === 'ready' && !this.gestured)) {
      this.startText();
      return;
    }
    this.startNormal();
  }

  // The program would not play its recording: the start screen as before a first start.
  refused() {
    this.phase = 'ended';
    this.reveal('screen', false);
    rxElement('start').textContent = 'press a key or click to start';
    this.reveal('start', true);
  }

  // The program started anew, whatever it was doing.
  startNormal() {
    if (this.phase === 'loading') return;
    this.abandon();
    if (this.phase === 'ended') this.restart();
    else if (this.phase === 'ready') this.gesture(null);
  }

  // The program's memory as it was before its first start, so that it starts again as a
  // new program, with its start-up sweep and menu.
  restart() {
    HEAPU8.set(this.memory);
    HEAPU8.fill(0, this.memory.length);
    this.screen.clear();
    this.events = [];
    this.out = [];
    this.dirty = false;
    this.begin();
  }

  gesture(e) {
    if (e) e.preventDefault();
    if (this.phase === 'ended') {
      this.restart();
      return;
    }
    if (this.gestured || this.phase === 'running') return;
    this.gestured = true;
    this.openAudio();
    if (this.audio && this.audio.state !== 'running') this.audio.resume();
    if (this.phase === 'ready') this.begin();
  }

  // ---- keys -----------------------------------------------------------------------------

  // A key by its KeyboardEvent.key name, from the keyboard, a touch or a gamepad. Returns
  // whether the page took it.
  key(key, repeat, gamepad) {
    if (this.phase !== 'running') {
      // A gamepad's button is no gesture to the browser; the program starts on it all the
      // same, in silence where the browser wants one for sound.
      if (gamepad && !repeat) this.gesture(null);
      return true;
    }
    if (this.holds.has('focus')) {
      if (!repeat) this.hold('focus', false);
      return true;
    }
    if (this.replay.playing) {
      if (repeat) return true; // a held key steps no replay's pace
      key = this.replay.keyOf(key);
    } else if (gamepad && this.announcer.menuShown()) {
      if (key === 'ArrowUp' || key === 'ArrowDown') {
        this.speedMark.move(key === 'ArrowUp' ? -1 : 1);
        return true;
      }
      if (key === 'Enter') key = String(this.speedMark.speed);
    }
    if (repeat) {
      if (RX_REPEATING.has(key) && this.announcer.menuShown())
        this.push(RX_EVENT_REPEAT, key.charCodeAt(0));
      return RX_SCAN[key] !== undefined || RX_CONTROL[key] !== undefined || key.length === 1;
    }
    if (RX_SCAN[key] !== undefined) this.push(RX_EVENT_SCAN, RX_SCAN[key]);
    else if (RX_CONTROL[key] !== undefined) this.push(RX_EVENT_CHAR, RX_CONTROL[key]);
    else if (key.length === 1) this.push(RX_EVENT_CHAR, key.charCodeAt(0));
    else return false;
    if (!this.replay.playing) {
      this.announcer.key(key);
      if (this.announcer.menuShown() && key >= '1' && key <= '8' && key.length === 1)
        this.speedMark.chosen(Number(key));
    }
    return true;
  }

  onKey(e) {
    // The browser's own keys and every shortcut stay the browser's; AltGr makes characters.
    if ((e.ctrlKey || e.altKey || e.metaKey) && !e.getModifierState('AltGraph')) return;
    if (RX_BROWSER_KEYS.test(e.key)) return;
    // A page button reached with Tab works as a button.
    if (e.target instanceof HTMLButtonElement && (e.key === 'Enter' || e.key === ' ')) return;
    // The shown link is for selecting and copying.
    if (e.target instanceof HTMLInputElement) return;
    if (this.phase !== 'running') {
      if (!e.repeat) this.gesture(e);
      return;
    }
    if (this.key(e.key, e.repeat)) e.preventDefault();
  }

  onTool(e) {
    return e.target instanceof Element &&
      e.target.closest('#tools, #link-box, #scores button, input') !== null;
  }

  // What starts the program, said where the player looks; on a touch screen, how to play.
  startText() {
    if (this.replay && this.replay.next) {
      rxElement('start').textContent = (this.layout.touch ? 'tap' : 'press a key or click') +
        ' to watch the recording';
      return;
    }
    const again = this.phase === 'ended' ? ' again' : '';
    rxElement('start').textContent = this.layout.touch ?
      'tap to start' + again + '\nswipe on the screen to steer; tap it to answer a box' :
      'press a key or click to start' + again;
  }

  onPointer(e) {
    if (e.pointerType === 'touch' && !this.layout.touch) {
      this.layout.touched();
      this.startText();
    }
    if (this.phase === 'running' && this.holds.has('focus')) {
      this.hold('focus', false);
      e.preventDefault();
      e.stopPropagation();
      return;
    }
    if (e.pointerType === 'mouse' && this.phase !== 'running' && !this.onTool(e)) this.gesture(e);
  }

  // ---- the runtime ----------------------------------------------------------------------

  onRuntime() {
    const words = new Uint32Array(HEAPU8.buffer);
    let end = words.length;
    while (end > 0 && words[end - 1] === 0) --end;
    this.memory = HEAPU8.slice(0, end * 4);
    this.screen = new RxScreen(rxElement('screen'), rxElement('screen-text'), rxFont, this.scale[0],
                               this.scale[1]);
    this.phase = 'ready';
    rxElement('start').setAttribute('data-ready', '');
    if (this.gestured) {
      this.begin();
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
    this.draw();
  }

  tone(t_ms, divisor) {
    if (this.speaker) this.speaker.tone(t_ms, divisor, performance.now());
  }

  stdout(data, n) {
    this.out.push(HEAPU8.slice(data, data + n));
  }

  ended(status) {
    this.phase = 'ended';
    this.screen.writeText(true);
    const bytes = new Uint8Array(this.out.reduce((n, b) => n + b.length, 0));
    this.out.reduce((at, b) => { bytes.set(b, at); return at + b.length; }, 0);
    this.reveal('screen', false);
    this.message('farewell', this.decoder.decode(bytes));
    rxElement('farewell').setAttribute('data-status', String(status));
    this.startText();
    this.reveal('start', true);
    this.announcer.say(rxElement('farewell').textContent.trim().replace(/\s+/g, ' '));
    rxElement('paused').hidden = true;
    this.holds.delete('focus');
    this.padView();
    this.replay.ended('end');
  }
}

// On the window, where the imports find it and a benchmark may look in.
window.rxPage = new RxPage();
