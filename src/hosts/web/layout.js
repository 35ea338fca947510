// Where everything goes in the window: the 80x25 screen as large as the window lets it be,
// the on-screen keys beside it (sideways) or below it (upright) on a touch screen, the
// page's own buttons and the legend where there is room. The screen is shown at a whole
// number of device pixels per font pixel where that comes near the largest size that fits;
// elsewhere it is drawn at the next whole number and the browser smooths it down, since
// an uneven nearest-pixel scale makes some pixel columns wider than others.
const RX_SCREEN_W = 640, RX_SCREEN_H = 400;
const RX_MIN_W = 320, RX_MIN_H = 200; // below this a notice, as the terminal gives one
const RX_GAP = 4;

class RxLayout {
  constructor(onScale) {
    this.onScale = onScale; // (backing scale, smoothed) when the canvas must be drawn anew
    this.touch = matchMedia('(pointer: coarse)').matches;
    this.rect = null; // the screen's place in CSS pixels
    this.small = false;
    this.onSmall = () => {};
    window.addEventListener('resize', () => this.fit());
    this.fit();
  }

  // The first touch shows the keys, on a device that did not say it had a touch screen.
  touched() {
    if (this.touch) return;
    this.touch = true;
    this.fit();
  }

  place(id, x, y, w, h) {
    const s = rxElement(id).style;
    s.left = x + 'px';
    s.top = y + 'px';
    if (w !== undefined) s.width = w + 'px';
    if (h !== undefined) s.height = h + 'px';
  }

  fit() {
    const W = window.innerWidth, H = window.innerHeight, dpr = window.devicePixelRatio || 1;
    const small = W < RX_MIN_W || H < RX_MIN_H;
    rxElement('small').hidden = !small;
    if (small) {
      rxElement('small').textContent =
          'Ringelix needs a window of at least ' + RX_MIN_W + 'x' + RX_MIN_H + ' CSS pixels; this one is ' +
          W + 'x' + H + '.';
    }
    document.body.classList.toggle('small', small);
    if (small !== this.small) {
      this.small = small;
      this.onSmall(small);
    }
    const pad = rxElement('pad'), keys = rxElement('keys'), tools = rxElement('tools');
    pad.hidden = keys.hidden = !this.touch || small;
    tools.classList.toggle('touch', this.touch);
    if (small) return;

    // The room the screen may take: x, y, w, h.
    let room, keysAt = null;
    if (this.touch) {
      const m = RX_GAP;
      // Below the screen: the cursor keys (3 wide) beside the others (4 wide), the page's
      // buttons under the cursor keys.
      const low = H < W ? 44 : Math.max(44, Math.min(56, Math.floor((W - 2 * m - 8 * RX_GAP) / 7)));
      const block = 4 * low + 3 * RX_GAP;
      const below = [m, m, W - 2 * m, H - 3 * m - block];
      // Beside the screen: the cursor keys on the left, the others and the buttons right,
      // as small as they may be where the screen needs the width.
      const whole = RX_SCREEN_W * Math.min(W / RX_SCREEN_W, H / RX_SCREEN_H);
      const key = Math.max(44, Math.min(56, Math.floor((H - 2 * m - 6 * RX_GAP) / 7),
                                        Math.floor(((W - 0.9 * whole) / 2 - 2 * m - 2 * RX_GAP) / 3)));
      const side = 3 * key + 2 * RX_GAP;
      const beside = [side + 2 * m, m, W - 2 * side - 4 * m, H - 2 * m];
      const fits = (r) => Math.min(r[2] / RX_SCREEN_W, r[3] / RX_SCREEN_H);
      if (H >= W || fits(below) >= fits(beside)) {
        room = below;
        keysAt = {key: low, upright: true, block};
      } else {
        room = beside;
        keysAt = {key, upright: false, side};
      }
    } else {
      room = [0, 0, W, H];
    }
    const upright = H >= W;

    const css = Math.min(room[2] / RX_SCREEN_W, room[3] / RX_SCREEN_H);
    const fill = this.touch && upright ? 0.95 : 0.9;
    const device = css * dpr;
    const whole = Math.floor(device);
    let shown, backing, smooth;
    if (whole >= 1 && whole >= fill * device) {
      shown = whole;
      backing = 1;
      smooth = false;
    } else {
      shown = device;
      backing = Math.max(1, Math.ceil(device));
      smooth = true;
    }
    const wDev = Math.round(RX_SCREEN_W * shown), hDev = Math.round(RX_SCREEN_H * shown);
    const w = wDev / dpr, h = hDev / dpr;
    // The legend beside the screen, or below it, where it fits; never on a touch screen.
    const side = rxElement('side');
    side.hidden = keysAt !== null;
    const sw = side.scrollWidth, sh = side.scrollHeight;
    let legend = null, dx = 0, dy = 0;
    if (!keysAt && room[2] - w >= sw + 32 && room[3] >= sh + 48) {
      legend = 'beside';
      dx = -(sw + 24) / 2;
    } else if (!keysAt && room[3] - h >= sh + 48 && room[2] >= sw + 16) {
      legend = 'below';
      dy = -(sh + 40) / 2;
    } else {
      side.hidden = true;
    }
    const x = Math.round((room[0] + (room[2] - w) / 2 + dx) * dpr) / dpr;
    const y = Math.round((room[1] + (room[3] - h) / 2 + dy) * dpr) / dpr;
    this.rect = {x, y, w, h};
    for (const id of ['screen', 'front']) this.place(id, x, y, w, h);
    this.onScale(backing, smooth);

    if (keysAt) {
      const key = keysAt.key;
      for (const e of [pad, keys, tools]) e.style.setProperty('--key', key + 'px');
      const three = 3 * key + 2 * RX_GAP;
      if (keysAt.upright) {
        const top = y + h + 2 * RX_GAP + Math.max(0, (H - y - h - 2 * RX_GAP - keysAt.block) / 2);
        const left = (W - (three + 4 * key + 3 * RX_GAP + 5 * RX_GAP)) / 2;
        keys.style.gridTemplateColumns = 'repeat(4, ' + key + 'px)';
        this.place('pad', left, top);
        this.place('keys', left + three + 5 * RX_GAP, top);
        this.place('tools', left, top + three + RX_GAP, three, key);
      } else {
        keys.style.gridTemplateColumns = 'repeat(3, ' + key + 'px)';
        const m = RX_GAP;
        this.place('pad', m, (H - three) / 2);
        const right = W - m - three, high = 5 * key + 4 * RX_GAP + RX_GAP + key;
        const top = Math.max(m, (H - high) / 2);
        this.place('keys', right, top);
        this.place('tools', right, top + 5 * key + 5 * RX_GAP, three, key);
      }
      return;
    }

    // The page's buttons in the widest margin; over the screen's top right corner only
    // where there is no margin at all.
    const right = W - x - w, below = H - y - h;
    const across = tools.scrollWidth;
    tools.style.width = tools.style.height = '';
    tools.style.flexDirection = right >= 56 && right < across + 16 ? 'column' : '';
    if (right >= 56) this.place('tools', x + w + 8, 8);
    else if (below >= 40) this.place('tools', W - 8 - across, y + h + 4);
    else this.place('tools', W - 8 - across, 4);
    if (legend === 'beside') this.place('side', x + w + 24, Math.max(48, y + (h - sh) / 2));
    else if (legend === 'below') this.place('side', Math.max(8, x + (w - sw) / 2), y + h + 40);
  }
}
