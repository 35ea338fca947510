// Touch: the on-screen keys (each button's data-key is the KeyboardEvent.key it sends), held
// keys repeating as a held key does, a finger slid from key to key pressing the key under
// it; swipes, which send the cursor key of their direction, and a tap on the screen where a
// box waits, which sends Enter. The keys also answer a click that no pointer made (Enter or
// Space on a focused key, switch access, element.click()). Nothing runs while nobody touches.
const RX_REPEAT_DELAY_MS = 500, RX_REPEAT_MS = 40;
const RX_SWIPE_PX = 20;

class RxTouch {
  // send(key) gives a key to the page; boxWaiting() names the box that waits for a key, if
  // any (0 for none), which a tap on the screen answers.
  constructor(send, boxWaiting) {
    this.send = send;
    this.boxWaiting = boxWaiting;
    this.held = null; // the pointer on the keys, the button under it if any, its repeat timer
    this.swipe = null; // where a touch on the screen began, and the key it last sent

    for (const id of ['pad', 'keys']) {
      const group = rxElement(id);
      group.addEventListener('pointerdown', (e) => this.press(e));
      // A pointer's own click has been taken on pointerdown; one with no pointer behind it
      // has detail 0.
      group.addEventListener('click', (e) => {
        const button = e.target.closest('button[data-key]');
        if (button && e.detail === 0) this.send(button.dataset.key, false);
      });
      group.addEventListener('contextmenu', (e) => e.preventDefault());
    }
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture'])
      window.addEventListener(type, (e) => this.release(e));
    // Anywhere but on a button: a swipe from the window's edge steers too, and goes nowhere
    // in the browser's history.
    window.addEventListener('pointerdown', (e) => this.swipeStart(e));
    window.addEventListener('pointermove', (e) => {
      this.slide(e);
      this.swipeMove(e);
    });
    window.addEventListener('pointerup', (e) => this.swipeEnd(e));
    window.addEventListener('pointercancel', () => { this.swipe = null; });
    rxElement('screen').addEventListener('contextmenu', (e) => e.preventDefault());
  }

  press(e) {
    const button = e.target.closest('button[data-key]');
    if (!button) return;
    e.preventDefault(); // no focus, no selection, no emulated mouse
    this.stop();
    this.hold(button, e.pointerId);
  }

  hold(button, pointer) {
    const key = button.dataset.key;
    button.classList.add('down');
    const timer = setTimeout(() => {
      this.held.timer = setInterval(() => this.send(key, true), RX_REPEAT_MS);
    }, RX_REPEAT_DELAY_MS);
    this.held = {button, pointer, timer};
    this.send(key, false);
  }

  // The key under the finger is the key held, as on a real pad: slid onto another key, the
  // finger lets the first go and presses the other; off the keys, it holds none. The middle
  // key of the cursor keys, which a thumb crosses between them, takes a touch of its own.
  slide(e) {
    const h = this.held;
    if (!h || h.pointer !== e.pointerId) return;
    const under = document.elementFromPoint(e.clientX, e.clientY);
    let button = under && under.closest('button[data-key]');
    if (button && button !== h.button && button.hasAttribute('data-no-slide')) button = null;
    if (button === h.button) return;
    this.stop();
    if (button) this.hold(button, e.pointerId);
    else this.held = {button: null, pointer: e.pointerId, timer: 0};
  }

  release(e) {
    if (this.held && this.held.pointer === e.pointerId) this.stop();
  }

  stop() {
    if (!this.held) return;
    clearTimeout(this.held.timer);
    clearInterval(this.held.timer);
    if (this.held.button) this.held.button.classList.remove('down');
    this.held = null;
  }

  // A touch answers a box as a tap only if that box already waited when it began: a finger
  // put down in play or on an earlier box, lifted once the box is up, is no answer.
  swipeStart(e) {
    if (e.pointerType === 'mouse' || (e.target instanceof Element && e.target.closest('button'))) return;
    this.swipe = {pointer: e.pointerId, x: e.clientX, y: e.clientY, sent: null,
                  box: this.boxWaiting()};
  }

  swipeMove(e) {
    const s = this.swipe;
    if (!s || s.pointer !== e.pointerId) return;
    const dx = e.clientX - s.x, dy = e.clientY - s.y;
    if (Math.max(Math.abs(dx), Math.abs(dy)) < RX_SWIPE_PX) return;
    // Gone too far for a tap, whether or not it steers.
    s.box = 0;
    const key = Math.abs(dx) > Math.abs(dy) ? (dx > 0 ? 'ArrowRight' : 'ArrowLeft')
                                            : (dy > 0 ? 'ArrowDown' : 'ArrowUp');
    // From here on, a turn within the same touch is a new swipe.
    s.x = e.clientX;
    s.y = e.clientY;
    if (key === s.sent) return;
    s.sent = key;
    this.send(key, false);
  }

  // A quick flick may come with no move between its ends: where it ends counts as a move.
  swipeEnd(e) {
    const s = this.swipe;
    if (!s || s.pointer !== e.pointerId) return;
    this.swipeMove(e);
    this.swipe = null;
    if (s.box !== 0 && s.box === this.boxWaiting() && e.target === rxElement('screen'))
      this.send('Enter', false);
  }
}
