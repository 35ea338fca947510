// A gamepad of the standard mapping as keys: the d-pad and the left stick the cursor keys,
// A and Start Enter, B Escape, the shoulder buttons - and +, Y s, Back (Select) l. Polled
// with the display's frames, and only while a gamepad is connected.
const RX_PAD_BUTTONS = {12: 'ArrowUp', 13: 'ArrowDown', 14: 'ArrowLeft', 15: 'ArrowRight',
                        0: 'Enter', 9: 'Enter', 1: 'Escape', 4: '-', 5: '+', 3: 's', 8: 'l'};
const RX_STICK_DEAD = 0.5;

class RxGamepad {
  constructor(send) {
    this.send = send;
    this.frame = 0;
    this.down = new Map(); // key held: the time it was sent last, and whether it repeats
    if (!navigator.getGamepads) return;
    window.addEventListener('gamepadconnected', () => this.start());
    window.addEventListener('gamepaddisconnected', () => this.start());
    this.start();
  }

  start() {
    if (!this.frame) this.poll();
  }

  pads() {
    return Array.from(navigator.getGamepads()).filter((p) => p && p.connected && p.mapping === 'standard');
  }

  poll() {
    this.frame = 0;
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
    if (pads.length && !this.frame) this.frame = requestAnimationFrame(() => this.poll());
  }
}
