// A gamepad of the standard mapping as keys: the d-pad and the left stick the cursor keys,
// the buttons as data/keys.toml has them (A and Start Enter, B Escape ...). In the
// menu, where the cursor keys do nothing, up and down move a mark over the eight speeds and
// A or Start starts the marked one (RxSpeedMark).
// Listening for pads costs the browser a thread that polls the devices, so the page listens
// only where a pad can start something (page: want) and while one is connected; it reads a
// connected pad on a timer at the pace a press needs, and again just before the game wakes
// to read its keys, never with the display's frames.
// The buttons' keys, RX_PAD_BUTTONS, are made from data/keys.toml (keys.js).
const RX_STICK_DEAD = 0.5;
const RX_PAD_POLL_MS = 40; // shorter than a quick press of a button lasts

class RxGamepad {
  // send(key, repeat) gives a key to the page; changed() tells it a pad came or went.
  constructor(send, changed) {
    this.send = send;
    this.changed = changed;
    this.timer = 0;
    this.down = new Map(); // key held: the time it was sent last, and whether it repeats
    this.wanted = true; // whether the page wants to hear of a pad connecting
    this.listening = false;
    this.connected = false;
    this.supported = typeof navigator.getGamepads === 'function';
    this.onChange = () => this.check();
    document.addEventListener('visibilitychange', () => this.run());
    this.listen();
  }

  // The page wants to hear of a pad connecting (in the menu, or before and after a run), or
  // not (in play, with none connected).
  want(on) {
    if (on === this.wanted) return;
    this.wanted = on;
    this.listen();
  }

  listen() {
    const on = this.supported && (this.wanted || this.connected);
    if (on === this.listening) return;
    this.listening = on;
    for (const type of ['gamepadconnected', 'gamepaddisconnected']) {
      if (on) window.addEventListener(type, this.onChange);
      else window.removeEventListener(type, this.onChange);
    }
  }

  pads() {
    return Array.from(navigator.getGamepads()).filter((p) => p && p.connected && p.mapping === 'standard');
  }

  // A pad came or went.
  check() {
    this.connected = this.pads().length > 0;
    if (!this.connected) this.down.clear();
    this.listen();
    this.run();
    this.changed();
  }

  // Read on a timer while a pad is connected and the page is in sight.
  run() {
    const on = this.connected && document.visibilityState !== 'hidden';
    if (on === (this.timer !== 0)) return;
    if (on) {
      this.timer = setInterval(() => this.poll(), RX_PAD_POLL_MS);
    } else {
      clearInterval(this.timer);
      this.timer = 0;
    }
  }

  poll() {
    if (!this.connected) return;
    const pads = this.pads();
    const now = performance.now(), pressed = new Set();
    for (const p of pads) {
      for (const b in RX_PAD_BUTTONS)
        if (p.buttons[b] && p.buttons[b].pressed) pressed.add(RX_PAD_BUTTONS[b]);
      const x = p.axes[0] || 0, y = p.axes[1] || 0;
      if (Math.max(Math.abs(x), Math.abs(y)) >= RX_STICK_DEAD) {
        pressed.add(Math.abs(x) > Math.abs(y) ? (x > 0 ? 'ArrowRight' : 'ArrowLeft')
                                              : (y > 0 ? 'ArrowDown' : 'ArrowUp'));
      }
    }
    for (const key of this.down.keys()) if (!pressed.has(key)) this.down.delete(key);
    for (const key of pressed) {
      const d = this.down.get(key);
      if (!d) {
        this.down.set(key, {at: now, repeating: false});
        this.send(key, false);
      } else if (now - d.at >= (d.repeating ? RX_REPEAT_MS : RX_REPEAT_DELAY_MS)) {
        d.at = now;
        d.repeating = true;
        this.send(key, true);
      }
    }
    if (!pads.length) this.check();
  }
}

// The pad's mark over the menu's eight speeds, on the speed's row of the screen; the speed
// chosen last is marked when the menu comes back.
class RxSpeedMark {
  constructor(element, say) {
    this.element = element;
    this.say = say; // (speed) tells a screen reader the marked speed's line
    this.speed = 1;
  }

  show(on) {
    this.element.hidden = !on;
    this.element.style.top = (100 * (9 + this.speed) / 25) + '%';
  }

  move(by) {
    this.speed = (this.speed + by + 7) % 8 + 1;
    this.show(true);
    this.say(this.speed);
  }

  chosen(speed) {
    this.speed = speed;
  }
}
