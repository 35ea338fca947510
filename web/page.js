// The page around the game: the start screen, whose gesture starts the program (browsers
// allow sound only after one); the queue of events the web host takes (keys as the
// terminal gives them, the tab hidden and shown); the waits that hand the browser its
// thread; the screen drawn with the display's next frame, and only when it changed; the
// farewell at the end.
var rxPage = (function () {
  var EVENT_CHAR = 1, EVENT_SCAN = 2, EVENT_HIDDEN = 3, EVENT_SHOWN = 4;
  // Keys that make no character, by the scan code the game knows them by.
  var SCAN = {
    ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79,
    PageUp: 73, PageDown: 81, Insert: 82, Delete: 83,
    F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
    F11: 133, F12: 134,
  };
  var CONTROL = {Enter: 13, Escape: 27, Backspace: 8, Tab: 9};
  var BACK_TAB = 15;

  var $ = function (id) { return document.getElementById(id); };
  var events = [];
  var sleeper = null; // the game's wake-up while it waits
  var timer = null;
  var hidden = document.visibilityState === 'hidden';
  var phase = 'loading'; // then 'ready', 'running', 'ended'
  var gestured = false;
  var screen = null;
  var cells = 0, text = 0, textLen = 0, dirty = false, frame = 0;
  var audio = null, speaker = null, audioTried = false;
  var pending = null; // speaker changes while the audio starts: stamp, divisor, ...
  var out = [];
  var decoder = new TextDecoder();

  // Timers that timers set are held back to 4 ms after a few rounds, which would stretch the
  // game's 1 ms sound steps; delayed tasks of the task scheduler wake on time, but cost the
  // page a little more, so they take only the short waits.
  var CLAMPED_MS = 4;
  var postTask = typeof scheduler === 'object' && typeof scheduler.postTask === 'function';

  function arm(deadline_ms) {
    var left = Math.max(0, Math.ceil(deadline_ms - performance.now()));
    if (postTask && left < CLAMPED_MS) {
      // Not aborted when the wait ends early, which costs more than the task: a task of an
      // earlier wait finds another timer armed, or none, and does nothing.
      var task = {cancel: function () {}};
      scheduler.postTask(function () { if (timer === task) fired(); }, {delay: left});
      timer = task;
    } else {
      var id = setTimeout(fired, left);
      timer = {cancel: function () { clearTimeout(id); }};
    }
  }

  function disarm() {
    if (timer === null) return;
    timer.cancel();
    timer = null;
  }

  // The timer ran: nothing left to cancel.
  function fired() {
    timer = null;
    wake();
  }

  function wake() {
    disarm();
    if (!sleeper) return;
    var resume = sleeper;
    sleeper = null;
    resume();
  }

  function push(kind, value) {
    events.push((kind << 16) | value);
    if (sleeper) wake();
  }

  function requestFrame() {
    if (!frame && dirty && !hidden) frame = requestAnimationFrame(drawFrame);
  }

  function drawFrame() {
    frame = 0;
    if (!dirty || hidden) return;
    dirty = false;
    screen.draw(HEAPU8.subarray(cells, cells + 80 * 25 * 3),
                HEAPU8.subarray(text, text + textLen));
  }

  function show(id, on) {
    $(id).hidden = !on;
  }

  function message(id, what) {
    $(id).textContent = what;
    show(id, true);
  }

  // ---- the start gesture ----------------------------------------------------------------

  // Made once the start screen is up, since making it takes a while; a browser that wants a
  // gesture for sound starts it suspended, and the start gesture resumes it.
  function openAudio() {
    if (audioTried) return;
    audioTried = true;
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) {
      message('notice', 'No Web Audio in this browser: the game runs silent.');
      return;
    }
    try {
      audio = new Context({latencyHint: 'interactive'});
      speaker = RxSpeaker(audio);
    } catch (e) {
      audio = speaker = null;
      message('notice', 'Web Audio would not start: the game runs silent.');
    }
  }

  function begin() {
    phase = 'running';
    show('start', false);
    show('screen', true);
    if (hidden) push(EVENT_HIDDEN, 0);
    Module.callMain([]);
  }

  // The program starts on the gesture, without waiting the audio's round trip to start; the
  // speaker changes it makes meanwhile wait here and go to the audio clock, from their own
  // stamps, once it runs. The start-up sweep is heard whole, at the usual latency if the
  // audio starts within it. A context that does not start in time gets the changes anyway.
  function beginWithSound() {
    if (audio && audio.state !== 'running') {
      var queued = pending = [];
      var flush = function () {
        if (pending !== queued) return;
        pending = null;
        for (var k = 0; k < queued.length; k += 2)
          speaker.tone(queued[k], queued[k + 1], performance.now());
      };
      audio.resume().then(flush, flush);
      setTimeout(flush, 500);
    }
    begin();
  }

  function gesture(e) {
    if (phase === 'ended') {
      location.reload();
      return;
    }
    if (gestured || phase === 'running') return;
    gestured = true;
    if (e) e.preventDefault();
    openAudio();
    if (audio && audio.state !== 'running') audio.resume();
    if (phase === 'ready') beginWithSound();
  }

  // ---- keys and visibility --------------------------------------------------------------

  function onKey(e) {
    if (phase !== 'running') {
      if (!e.ctrlKey && !e.altKey && !e.metaKey) gesture(e);
      return;
    }
    if ((e.ctrlKey || e.altKey || e.metaKey) && !e.getModifierState('AltGraph')) return;
    var key = e.key;
    if (key === 'Tab' && e.shiftKey) push(EVENT_SCAN, BACK_TAB);
    else if (SCAN[key] !== undefined) push(EVENT_SCAN, SCAN[key]);
    else if (CONTROL[key] !== undefined) push(EVENT_CHAR, CONTROL[key]);
    else if (key.length === 1) push(EVENT_CHAR, key.charCodeAt(0));
    else return;
    e.preventDefault();
  }

  function onVisibility() {
    var now = document.visibilityState === 'hidden';
    if (now === hidden) return;
    hidden = now;
    if (phase === 'running') push(hidden ? EVENT_HIDDEN : EVENT_SHOWN, 0);
    requestFrame();
  }

  window.addEventListener('keydown', onKey);
  window.addEventListener('pointerdown', function (e) { if (phase !== 'running') gesture(e); });
  document.addEventListener('visibilitychange', onVisibility);

  // ---- the runtime ----------------------------------------------------------------------

  Module.onRuntimeInitialized = function () {
    screen = RxScreen($('screen'), $('screen-text'), rxFont);
    phase = 'ready';
    $('start').setAttribute('data-ready', '');
    if (gestured) beginWithSound();
    else setTimeout(function () {
      openAudio();
      screen.prepare();
    }, 0);
  };
  Module.onAbort = function (what) {
    // The page's own word on a missing WebAssembly says more than the runtime's.
    if ($('error').hidden) message('error', 'Ringelix stopped: ' + what);
  };

  // ---- what the web host calls ----------------------------------------------------------

  return {
    now: function () { return performance.now(); },
    sleep: function (deadline_ms, resume) {
      sleeper = resume;
      if (isFinite(deadline_ms)) arm(deadline_ms);
    },
    nextEvent: function () { return events.length ? events.shift() : 0; },
    attach: function (c, t) { cells = c; text = t; },
    show: function (len) {
      textLen = len;
      dirty = true;
      requestFrame();
    },
    tone: function (t_ms, divisor) {
      if (pending) pending.push(t_ms, divisor);
      else if (speaker) speaker.tone(t_ms, divisor, performance.now());
    },
    stdout: function (data, n) {
      out.push(HEAPU8.slice(data, data + n));
    },
    ended: function (status) {
      phase = 'ended';
      var bytes = new Uint8Array(out.reduce(function (n, b) { return n + b.length; }, 0));
      out.reduce(function (at, b) { bytes.set(b, at); return at + b.length; }, 0);
      show('screen', false);
      message('farewell', decoder.decode(bytes));
      $('farewell').setAttribute('data-status', String(status));
      $('start').textContent = 'press a key or click to start again';
      show('start', true);
      if (audio) audio.close();
    },
  };
})();
