// Where everything goes in the window, in one pass: the 80x25 screen as large as the window
// lets it be; on a touch screen the on-screen keys beside it (sideways) or below it
// (upright), or around it on a small phone held sideways; the page's own buttons, the legend
// of the keys and the best scores beside or below it. Nothing of the page's own ever lies
// over the screen, and none over another; all of it lies in the window's safe area, clear of
// a notch or rounded corners.
// The screen is shown at a whole number of device pixels per font pixel where that comes
// near the largest size that fits; elsewhere it is drawn at the next whole number and the
// browser smooths it down, since an uneven nearest-pixel scale makes some pixel columns
// wider than others.
const RX_SCREEN_W = 640, RX_SCREEN_H = 400;
const RX_MIN_W = 320, RX_MIN_H = 200; // below this a notice, as the terminal gives one
const RX_GAP = 4;
const RX_MARGIN = 8; // between the window's edge and the page's buttons and panels
const RX_PANEL_GAP = 16; // between the screen and a panel, and between two panels
// On a desktop the screen gives up at most a tenth of its largest size to show the legend
// and the best scores beside or below it; on a touch screen they take only the room that
// the screen and the keys leave.
const RX_PANELS_KEEP = 0.9;
// The room kept for the best scores at the least: the heading, a speed's caption and head, a
// few games; a longer table scrolls. What they take depends on the window alone, never on
// what the table holds, so that the screen keeps its size and place when a game ends.
const RX_SCORES_LEAST = 160;
const RX_TOOLS_COLUMN = 56; // the page's buttons stacked, their labels in two lines
const RX_KEY_LEAST = 44; // an on-screen key no smaller than a fingertip

class RxLayout {
  constructor(onScale) {
    this.onScale = onScale; // (backing scale, smoothed) when the canvas must be drawn anew
    this.touch = matchMedia('(pointer: coarse)').matches;
    this.rect = null; // the screen's place in CSS pixels
    this.origin = [0, 0]; // the safe area's top left corner, where every place is counted from
    this.small = false;
    this.onSmall = () => {};
    window.addEventListener('resize', () => this.fit());
    // The page's buttons take their size once the page knows whether the browser can go
    // fullscreen, and again when a label changes.
    new MutationObserver(() => this.fit()).observe(rxElement('tools'), {
      childList: true, subtree: true, characterData: true, attributes: true,
      attributeFilter: ['hidden'],
    });
    // The notice that the game runs silent takes a line at the window's foot once shown.
    new MutationObserver(() => this.fit()).observe(rxElement('notice'), {
      childList: true, characterData: true, attributes: true, attributeFilter: ['hidden'],
    });
    new MutationObserver(() => this.showLastGame()).observe(rxElement('scores-tables'),
                                                           {childList: true});
    this.fit();
  }

  // The first touch shows the keys, on a device that did not say it had a touch screen.
  touched() {
    if (this.touch) return;
    this.touch = true;
    this.fit();
  }

  place(id, x, y, w, h) {
    this.placeElement(rxElement(id), x, y, w, h);
  }

  placeElement(e, x, y, w, h) {
    const s = e.style;
    s.left = this.origin[0] + x + 'px';
    s.top = this.origin[1] + y + 'px';
    if (w !== undefined) s.width = w + 'px';
    if (h !== undefined) s.height = h + 'px';
  }

  // The screen's size in a room of rw x rh CSS pixels: as a whole number of device pixels
  // per font pixel where that is at least fill of the largest that fits, else the largest.
  screenIn(rw, rh, fill) {
    const dpr = window.devicePixelRatio || 1;
    const device = Math.max(0, Math.min(rw / RX_SCREEN_W, rh / RX_SCREEN_H)) * dpr;
    const whole = Math.floor(device);
    const sharp = whole >= 1 && whole >= fill * device;
    const shown = sharp ? whole : device;
    return {w: Math.round(RX_SCREEN_W * shown) / dpr, h: Math.round(RX_SCREEN_H * shown) / dpr,
            backing: sharp ? 1 : Math.max(1, Math.ceil(device)), smooth: !sharp};
  }

  // What the page's buttons and the legend take by themselves, unplaced; the best scores'
  // width, which is their own.
  measure(W, H) {
    const tools = rxElement('tools'), side = rxElement('side'), scores = rxElement('scores');
    tools.classList.toggle('touch', this.touch);
    tools.classList.remove('column', 'narrow');
    tools.style.width = tools.style.height = '';
    // Short buttons in a low window, where a strip for them costs the screen its height.
    tools.style.setProperty('--tool', Math.max(20, Math.min(32, Math.floor(H / 20))) + 'px');
    // A window too narrow for the whole strip does without "Open…": a recording dropped
    // on the page still plays.
    if (tools.offsetWidth > W - 2 * RX_MARGIN) tools.classList.add('narrow');
    side.hidden = this.touch;
    scores.classList.remove('beside', 'below', 'no-room');
    scores.style.maxHeight = '';
    const keys = rxElement('keys');
    keys.classList.remove('loose');
    const keyButtons = [...keys.querySelectorAll('button')].filter((b) => !b.hidden);
    for (const b of keys.querySelectorAll('button')) b.style.left = b.style.top = '';
    const size = (e) => ({w: e.offsetWidth, h: e.offsetHeight});
    return {tools: size(tools), legend: size(side),
            scores: {w: scores.offsetWidth, h: RX_SCORES_LEAST}, keys: keyButtons};
  }

  // The safe area's insets from the window's edges, [top, right, bottom, left], as the
  // browser gives them to the probe's padding.
  insets() {
    const c = getComputedStyle(rxElement('safe'));
    return [c.paddingTop, c.paddingRight, c.paddingBottom, c.paddingLeft]
        .map((v) => parseFloat(v) || 0);
  }

  fit() {
    const dpr = window.devicePixelRatio || 1;
    const [top, right, bottom, left] = this.insets();
    this.origin = [left, top];
    // The safe area is the room: everything below is counted from its top left corner.
    const W = Math.max(0, window.innerWidth - left - right);
    let H = Math.max(0, window.innerHeight - top - bottom);
    const small = window.innerWidth < RX_MIN_W || window.innerHeight < RX_MIN_H;
    rxElement('small').hidden = !small;
    if (small) {
      rxElement('small').textContent =
          'Ringelix needs a window of at least ' + RX_MIN_W + 'x' + RX_MIN_H + ' CSS pixels; this one is ' +
          window.innerWidth + 'x' + window.innerHeight + '.';
    }
    document.body.classList.toggle('small', small);
    if (small !== this.small) {
      this.small = small;
      this.onSmall(small);
    }
    const pad = rxElement('pad'), keys = rxElement('keys'), tools = rxElement('tools');
    pad.hidden = keys.hidden = !this.touch || small;
    if (small) {
      rxElement('side').hidden = true;
      this.placeScores(null);
      return;
    }

    // The notice's line is the window's foot; everything else is placed above it.
    const notice = rxElement('notice');
    if (!notice.hidden) {
      this.place('notice', RX_MARGIN, 0, W - 2 * RX_MARGIN);
      // Whole pixels, up: a line of text is seldom as high as that.
      H -= Math.ceil(notice.getBoundingClientRect().height);
      notice.style.top = top + H + 'px';
    }
    const sizes = this.measure(W, H);
    const plan = this.touch ? this.planTouch(W, H, sizes) : this.planDesktop(W, H, sizes);
    const at = plan.screen, snap = (v) => Math.round(v * dpr) / dpr;
    const x = snap(left + at.x) - left, y = snap(top + at.y) - top, w = at.w, h = at.h;
    this.rect = {x: left + x, y: top + y, w, h};
    for (const id of ['screen', 'front']) this.place(id, x, y, w, h);
    this.onScale(at.backing, at.smooth);

    if (plan.keys) this.placeKeys(plan.keys, W, H);
    else {
      tools.classList.toggle('column', plan.tools.column);
      this.place('tools', plan.tools.x, plan.tools.y);
    }
    rxElement('side').hidden = !plan.legend;
    if (plan.legend) this.place('side', plan.legend.x, plan.legend.y);
    this.placeScores(plan.scores);
  }

  // On a desktop: the screen with a column beside it (the buttons at its top, then the legend
  // and the scores) or a row below it (the legend and the scores side by side, the buttons
  // at its right), the first of these that leaves the screen most of its largest size; else
  // the buttons alone in the narrowest strip beside or below the screen that costs it least.
  planDesktop(W, H, s) {
    const fill = 0.9;
    const largest = Math.min(W / RX_SCREEN_W, H / RX_SCREEN_H) * RX_SCREEN_W;
    const sum = (list, f) => list.reduce((n, b) => n + f(b), 0);
    for (const set of [['legend', 'scores'], ['scores'], ['legend']]) {
      const gaps = RX_PANEL_GAP * (set.length - 1);
      const colW = Math.max(s.tools.w, ...set.map((b) => s[b].w));
      const colH = RX_MARGIN + s.tools.h + RX_PANEL_GAP + sum(set, (b) => s[b].h) + gaps + RX_MARGIN;
      // A margin on both sides, so that the screen and its column stand in the middle.
      const besideW = RX_PANEL_GAP + colW;
      const beside = this.screenIn(W - besideW - 2 * RX_MARGIN, H, fill);
      if (colH <= H && beside.w >= RX_PANELS_KEEP * largest)
        return this.besidePlan(W, H, s, beside, besideW, set);
      // The buttons right of the row where they fit there, else in a line of their own over it;
      // they end where the screen ends, and it is at least the least it may be.
      const rowW = sum(set, (b) => s[b].w) + gaps;
      const least = RX_PANELS_KEEP * largest;
      const toolsOver = this.underRight(W, (W + least) / 2, s) < (W + rowW) / 2 + RX_PANEL_GAP;
      const rowAt = RX_PANEL_GAP + (toolsOver ? s.tools.h + RX_PANEL_GAP : 0);
      const belowH = rowAt + Math.max(...set.map((b) => s[b].h)) + RX_MARGIN;
      const below = this.screenIn(W, H - belowH, fill);
      if (rowW <= W - 2 * RX_MARGIN && below.w >= RX_PANELS_KEEP * largest)
        return this.belowPlan(W, H, s, below, belowH, rowAt, set, rowW);
    }
    // The buttons alone: stacked right of the screen, or in a row under it.
    const columnW = RX_MARGIN + RX_TOOLS_COLUMN;
    const column = this.screenIn(W - columnW - 2 * RX_MARGIN, H, fill);
    const rowH = RX_GAP + s.tools.h + RX_GAP;
    const row = this.screenIn(W, H - rowH, fill);
    if (column.w > row.w) {
      const x = (W - column.w - columnW) / 2;
      return {screen: Object.assign({x, y: (H - column.h) / 2}, column),
              tools: {x: x + column.w + RX_MARGIN, y: RX_MARGIN, column: true}};
    }
    const y = Math.min((H - row.h) / 2, H - rowH - row.h);
    return {screen: Object.assign({x: (W - row.w) / 2, y}, row),
            tools: {x: this.underRight(W, (W + row.w) / 2, s), y: y + row.h + RX_GAP,
                    column: false}};
  }

  // The buttons under the screen end where it ends, or a margin short of the window's edge
  // where the screen fills the width; a strip wider than the screen stands in the middle of
  // the window: the whole stays in the middle.
  underRight(W, right, s) {
    return Math.max(Math.min(right, W - RX_MARGIN) - s.tools.w, (W - s.tools.w) / 2);
  }

  besidePlan(W, H, s, screen, besideW, set) {
    const x = (W - screen.w - besideW) / 2, y = (H - screen.h) / 2;
    const left = x + screen.w + RX_PANEL_GAP;
    // Under the buttons, the legend, then the scores down to the window's foot.
    const top = RX_MARGIN + s.tools.h + RX_PANEL_GAP;
    const legend = set.includes('legend') ? {x: left, y: top} : null;
    const from = legend ? top + s.legend.h + RX_PANEL_GAP : top;
    return {screen: Object.assign({x, y}, screen), tools: {x: left, y: RX_MARGIN, column: false},
            legend, scores: set.includes('scores') ?
              {how: 'beside', x: left, y: from, high: H - RX_MARGIN - from} : null};
  }

  belowPlan(W, H, s, screen, belowH, rowAt, set, rowW) {
    const x = (W - screen.w) / 2, y = Math.min((H - screen.h) / 2, H - belowH - screen.h);
    const top = y + screen.h + rowAt, left = (W - rowW) / 2;
    const legend = set.includes('legend') ? {x: left, y: top} : null;
    const scoresX = legend ? left + s.legend.w + RX_PANEL_GAP : left;
    return {screen: Object.assign({x, y}, screen),
            tools: {x: this.underRight(W, x + screen.w, s), y: y + screen.h + RX_PANEL_GAP,
                    column: false},
            legend,
            scores: set.includes('scores') ?
              {how: 'below', x: scoresX, y: top, high: H - RX_MARGIN - top} : null};
  }

  // On a touch screen: the keys below the screen (the cursor keys, 3 wide, beside the others,
  // 4 wide, the page's buttons under the cursor keys) or at its sides (the cursor keys left,
  // the others and the buttons right, as small as they may be where the screen needs the
  // width), whichever lets the screen be larger; the best scores under the screen where the
  // keys leave room for them. No legend: the keys say what they are.
  planTouch(W, H, s) {
    const m = RX_GAP;
    const low = H < W ? RX_KEY_LEAST :
      Math.max(RX_KEY_LEAST, Math.min(56, Math.floor((W - 2 * m - 8 * RX_GAP) / 7)));
    const block = 4 * low + 3 * RX_GAP;
    const below = [m, m, W - 2 * m, H - 3 * m - block];
    const whole = RX_SCREEN_W * Math.min(W / RX_SCREEN_W, H / RX_SCREEN_H);
    const key = Math.max(RX_KEY_LEAST, Math.min(56, Math.floor((H - 2 * m - 6 * RX_GAP) / 7),
                                      Math.floor(((W - 0.9 * whole) / 2 - 2 * m - 2 * RX_GAP) / 3)));
    const side = 3 * key + 2 * RX_GAP;
    const beside = [side + 2 * m, m, W - 2 * side - 4 * m, H - 2 * m];
    const fits = (r) => Math.min(r[2] / RX_SCREEN_W, r[3] / RX_SCREEN_H);
    const upright = H >= W || fits(below) >= fits(beside);
    const room = upright ? below : beside;
    const screen = this.screenIn(room[2], room[3], H >= W ? 0.95 : 0.9);
    if (H < W) {
      // Sideways: the keys below or beside the screen where they fit (beside it three wide,
      // their rows and the buttons' under them, in the height), or around it, whichever
      // leaves the screen larger.
      const rows = Math.ceil(s.keys.length / 3) + 1;
      const fit = upright ? room[3] > 0 : rows * key + (rows - 1) * RX_GAP <= H - 2 * m;
      const around = this.planAround(W, H, s);
      if (around && (!fit || around.screen.w > screen.w)) return around;
    }
    // What the screen leaves over: upright, half above the screen, a quarter above the keys
    // and a quarter under them; sideways, half above and half below. Where the screen and the
    // scores may share what is above the keys, the screen goes to the top and the scores
    // under it; the keys stay where they are either way.
    const over = room[3] - screen.h;
    const keep = upright ? over / 4 : 0;
    const high = over - keep - 2 * RX_GAP;
    const scores = s.scores.w <= room[2] && high >= s.scores.h;
    const y = room[1] + (scores ? 0 : over / 2);
    const x = room[0] + (room[2] - screen.w) / 2;
    const keys = upright ? {key: low, upright: true, top: room[1] + room[3] + 2 * RX_GAP - keep} :
      {key, upright: false};
    return {screen: Object.assign({x, y}, screen), keys,
            scores: scores ? {how: 'below', x: room[0] + (room[2] - s.scores.w) / 2,
                              y: y + screen.h + 2 * RX_GAP, high} : null};
  }

  // Sideways, on a small phone above all: the cursor keys in the bottom left corner, the
  // screen right of them at the top, the other keys in the room left over above the cursor
  // keys, under the screen and right of it, the page's buttons at the bottom right. The keys
  // are a fingertip large, smaller only where that leaves no room for all of them; null where
  // even the smallest leave none.
  planAround(W, H, s) {
    const m = RX_GAP, g = RX_GAP;
    for (let key = RX_KEY_LEAST; key >= 32; key -= 4) {
      const step = key + g, three = 3 * key + 2 * g;
      const left = m + three + g; // the screen's left edge
      const screen = this.screenIn(W - left - m, H - 2 * m - g - key, 0.9);
      // A whole row of keys under the screen, and as many as the height leaves.
      const under = m + screen.h + g;
      const slots = [];
      const aboveRows = Math.floor((H - 2 * m - three) / step);
      for (let r = 0; r < aboveRows; ++r)
        for (let c = 0; c < 3; ++c) slots.push([m + c * step, m + r * step]);
      // Under the screen in rows that end at the right edge; the bottom row's last four
      // places are the page's buttons', however many of them are shown, so that the screen
      // keeps its size when the browser offers to install the page.
      const cols = Math.floor((W - m - left + g) / step);
      const underRows = Math.floor((H - m - under + g) / step);
      const toolSlots = 4;
      if (cols < toolSlots || underRows < 1) continue;
      const row = (r) => H - m - key - (underRows - 1 - r) * step;
      for (let r = 0; r < underRows; ++r) {
        for (let c = 0; c < cols - (r === underRows - 1 ? toolSlots : 0); ++c)
          slots.push([W - m - key - (cols - 1 - c) * step, row(r)]);
      }
      const rightOf = left + screen.w + g;
      const rightCols = Math.floor((W - m - rightOf + g) / step);
      const rightRows = Math.floor((under - m) / step);
      for (let r = 0; r < rightRows; ++r) {
        for (let c = 0; c < rightCols; ++c)
          slots.push([W - m - key - (rightCols - 1 - c) * step, m + r * step]);
      }
      if (slots.length < s.keys.length) continue;
      return {screen: Object.assign({x: left, y: m}, screen),
              keys: {key, around: true, pad: [m, H - m - three], slots,
                     tools: [W - m - toolSlots * step + g, row(underRows - 1), toolSlots * step - g]},
              scores: null};
    }
    return null;
  }

  placeKeys(at, W, H) {
    const pad = rxElement('pad'), keys = rxElement('keys'), tools = rxElement('tools');
    const key = at.key;
    for (const e of [pad, keys, tools]) e.style.setProperty('--key', key + 'px');
    const three = 3 * key + 2 * RX_GAP;
    if (at.around) {
      this.place('pad', ...at.pad);
      keys.classList.add('loose');
      [...keys.querySelectorAll('button')].filter((b) => !b.hidden)
          .forEach((b, k) => this.placeElement(b, ...at.slots[k]));
      this.place('tools', ...at.tools, key);
    } else if (at.upright) {
      const left = (W - (three + 4 * key + 3 * RX_GAP + 5 * RX_GAP)) / 2;
      keys.style.gridTemplateColumns = 'repeat(4, ' + key + 'px)';
      this.place('pad', left, at.top);
      this.place('keys', left + three + 5 * RX_GAP, at.top);
      this.place('tools', left, at.top + three + RX_GAP, three, key);
    } else {
      keys.style.gridTemplateColumns = 'repeat(3, ' + key + 'px)';
      const m = RX_GAP;
      this.place('pad', m, (H - three) / 2);
      const rows = Math.ceil(keys.querySelectorAll('button:not([hidden])').length / 3);
      const right = W - m - three, high = rows * key + rows * RX_GAP + key;
      const top = Math.max(m, (H - high) / 2);
      this.place('keys', right, top);
      this.place('tools', right, top + rows * (key + RX_GAP), three, key);
    }
  }

  // The best scores where the plan puts them, cut to the height it gives them, the last
  // game's row in sight; with no place for them, for screen readers only.
  placeScores(at) {
    const panel = rxElement('scores');
    panel.classList.remove('beside', 'below', 'no-room');
    if (!at) {
      panel.classList.add('no-room');
      panel.style.left = panel.style.top = panel.style.maxHeight = '';
      return;
    }
    panel.classList.add(at.how);
    this.place('scores', at.x, at.y);
    panel.style.maxHeight = at.high + 'px';
    this.showLastGame();
  }

  // A table longer than its room scrolls to the last game's row.
  showLastGame() {
    const panel = rxElement('scores'), last = panel.querySelector('tr.last');
    if (!last || panel.classList.contains('no-room') || panel.scrollHeight <= panel.clientHeight)
      return;
    const from = last.getBoundingClientRect().top - panel.getBoundingClientRect().top + panel.scrollTop;
    panel.scrollTop = Math.max(0, from - (panel.clientHeight - last.offsetHeight) / 2);
  }
}
