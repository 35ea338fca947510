// The page's best scores: each game that ends, kept in localStorage as a versioned JSON
// value, the best 10 of each speed, the higher score first, of two equal ones the earlier.
// The table is shown with the last game's score marked (the page's layout puts it beside or
// below the screen where the window has room for it), and a change is read out by screen
// readers (a polite live region).
// A stored value the page cannot read is copied aside under a key of its own before
// anything is written over it; a storage that is full or switched off leaves the game as it
// is, and the page says once that scores cannot be kept.
// Two tabs whose games end at once may each write a table that lacks the other's game, as
// each tab reads the origin's storage through a copy of its own that another tab's write
// reaches a little later. So each tab keeps the games it ended, and puts back any of them
// that a table written elsewhere lacks: whichever write comes last, every game is kept. A
// game's record carries a random id, so that two games alike in every other way, ended in
// one millisecond, are two; records of a page from before ids are told apart by the rest.

const RX_SCORES = {
  key: 'ringelix.scores',
  asideKey: 'ringelix.scores.bad', // then .bad.2, .bad.3, ...: an older one is never replaced
  version: 1,
  speeds: 8,
  keptPerSpeed: 10,
  levels: 10,
  // The menu's names of the speeds.
  speedNames: [
    'Schnecke mit Rheuma', 'Schnecke mit Anabolika', 'Schlaftablettenfabrikant',
    'Zischelbrummer', 'Normal', 'Checker Mode', 'Checker++ Mode', 'Killer Mode',
  ],
};

// The table itself: no storage, no page.
class RxScoreTable {
  constructor(keptPerSpeed = RX_SCORES.keptPerSpeed) {
    this.keptPerSpeed = keptPerSpeed;
    this.bySpeed = Array.from({length: RX_SCORES.speeds}, () => []);
    this.last = null; // the record of the game that ended last
  }

  static same(a, b) {
    if (a.id !== undefined && b.id !== undefined) return a.id === b.id;
    return a.speed === b.speed && a.points === b.points && a.level === b.level &&
      a.date === b.date;
  }

  // A record's id: 64 random bits, in hex.
  static newId() {
    const bits = crypto.getRandomValues(new Uint32Array(2));
    return Array.from(bits, (v) => v.toString(16).padStart(8, '0')).join('');
  }

  holds(r) {
    return this.bySpeed[r.speed - 1].some((k) => RxScoreTable.same(k, r));
  }

  static ranksAbove(a, b) {
    if (a.points !== b.points) return a.points > b.points;
    return Date.parse(a.date) < Date.parse(b.date);
  }

  // Puts r in its place; its rank within its speed (1 the best), 0 when not kept.
  add(r) {
    const kept = this.bySpeed[r.speed - 1];
    let at = 0;
    while (at < kept.length && !RxScoreTable.ranksAbove(r, kept[at])) ++at;
    if (at >= this.keptPerSpeed) return 0;
    kept.splice(at, 0, r);
    kept.length = Math.min(kept.length, this.keptPerSpeed);
    return at + 1;
  }

  toValue() {
    const scores = this.bySpeed.flat();
    const last = this.last && scores.includes(this.last) ?
      {speed: this.last.speed, date: this.last.date, id: this.last.id} : null;
    return JSON.stringify({version: RX_SCORES.version, scores, last});
  }

  static isRecord(r) {
    const whole = (v, lo, hi) => Number.isInteger(v) && v >= lo && v <= hi;
    return r !== null && typeof r === 'object' && whole(r.speed, 1, RX_SCORES.speeds) &&
      whole(r.points, 0, 2147483647) && whole(r.level, 1, RX_SCORES.levels) &&
      typeof r.date === 'string' && /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z$/.test(r.date) &&
      !Number.isNaN(Date.parse(r.date)) &&
      (r.id === undefined || (typeof r.id === 'string' && /^[0-9a-f]{16}$/.test(r.id)));
  }

  // The table a stored value holds; null for a value that is not one of this version's.
  static fromValue(text) {
    let value;
    try {
      value = JSON.parse(text);
    } catch (e) {
      return null;
    }
    if (value === null || typeof value !== 'object' || value.version !== RX_SCORES.version ||
        !Array.isArray(value.scores) ||
        value.scores.length > RX_SCORES.speeds * RX_SCORES.keptPerSpeed ||
        !value.scores.every(RxScoreTable.isRecord)) {
      return null;
    }
    const table = new RxScoreTable();
    for (const s of value.scores) {
      const r = {speed: s.speed, points: s.points, level: s.level, date: s.date};
      if (s.id !== undefined) r.id = s.id;
      table.add(r);
      const last = value.last;
      if (last && last.speed === r.speed && last.date === r.date && last.id === r.id)
        table.last = r;
    }
    return table;
  }
}

// The table in the page's storage and on the page.
class RxScoreBoard {
  constructor(panel) {
    this.panel = panel;
    this.tables = panel.querySelector('#scores-tables');
    this.said = panel.querySelector('#scores-said');
    this.note = panel.querySelector('#scores-note');
    this.noted = false;
    this.mine = []; // the games that ended in this tab, to put back where a table lacks one
    // The recordings beside the table: the buttons of a row, and the game just kept.
    this.rowTools = () => null;
    this.onKept = () => {};
    this.table = this.read() || new RxScoreTable();
    this.render();
    // Another tab's game changed the table: this tab's games put back where it lacks them.
    // A table removed is left removed, one this page cannot read is left as it is.
    window.addEventListener('storage', (e) => {
      if (e.key !== RX_SCORES.key) return;
      const table = e.newValue === null ? null : RxScoreTable.fromValue(e.newValue);
      if (!table) {
        this.table = this.read() || this.table;
        this.render();
        return;
      }
      this.table = table;
      if (this.putBack(table)) this.write(table);
      this.render();
    });
  }

  // This tab's games that table lacks and would keep, put in their places; the last of them
  // marked as the last game. Whether any was. A game ten better ones have pushed out is out
  // for good, and forgotten.
  putBack(table) {
    let changed = false;
    for (const r of this.mine) {
      if (!table.holds(r) && table.add(r)) changed = true;
    }
    const last = this.mine[this.mine.length - 1];
    if (last) {
      table.last = table.bySpeed[last.speed - 1].find((k) => RxScoreTable.same(k, last)) ||
        null;
    }
    this.mine = this.mine.filter((r) => table.holds(r));
    return changed;
  }

  write(table) {
    if (this.noted) return;
    try {
      this.storage().setItem(RX_SCORES.key, table.toValue());
    } catch (e) {
      this.cannotKeep(e);
    }
  }

  storage() {
    return window.localStorage; // throws where storage is switched off
  }

  // The stored table; an empty one when there is none; null when storage cannot be used or
  // the value there could not be kept aside.
  read() {
    let text;
    try {
      text = this.storage().getItem(RX_SCORES.key);
    } catch (e) {
      this.cannotKeep(e);
      return null;
    }
    if (text === null) return new RxScoreTable();
    const table = RxScoreTable.fromValue(text);
    if (table) return table;
    return this.keepAside(text) ? new RxScoreTable() : null;
  }

  // A value this page cannot read, copied under a free key of its own before anything is
  // written over it.
  keepAside(text) {
    try {
      const store = this.storage();
      let key = RX_SCORES.asideKey;
      for (let n = 2; store.getItem(key) !== null && store.getItem(key) !== text; ++n) {
        key = RX_SCORES.asideKey + '.' + n;
      }
      store.setItem(key, text);
      return true;
    } catch (e) {
      this.cannotKeep(e);
      return false;
    }
  }

  cannotKeep(e) {
    if (this.noted) return;
    this.noted = true;
    const why = e && e.name === 'QuotaExceededError' ? 'the browser\'s storage is full' :
      'the browser\'s storage cannot be used here';
    this.note.textContent = 'Best scores cannot be kept: ' + why + '.';
    this.note.hidden = false;
  }

  // What the web host calls when a game ends.
  gameEnded(speed, points, level) {
    const r = {speed, points, level, date: new Date().toISOString(), id: RxScoreTable.newId()};
    // Read again first: another tab may have kept a game since. Once storage has failed,
    // this visit's games stay in the page alone.
    const stored = this.noted ? null : this.read();
    const table = stored || this.table;
    this.putBack(table);
    const rank = table.add(r);
    table.last = r;
    this.mine.push(r);
    this.table = table;
    if (stored) this.write(table);
    this.onKept(r, table);
    this.render();
    const name = RX_SCORES.speedNames[speed - 1];
    this.said.textContent = rank ?
      `Best scores: ${points} points at speed ${speed} (${name}), rank ${rank}.` :
      `${points} points at speed ${speed} (${name}): not among the best ${RX_SCORES.keptPerSpeed}.`;
  }

  render() {
    const rows = [];
    this.tables.textContent = '';
    for (let speed = 1; speed <= RX_SCORES.speeds; ++speed) {
      const kept = this.table.bySpeed[speed - 1];
      if (!kept.length) continue;
      const t = document.createElement('table');
      t.createCaption().textContent = `Speed ${speed}, ${RX_SCORES.speedNames[speed - 1]}`;
      const head = t.createTHead().insertRow();
      for (const label of ['rank', 'points', 'level', 'date']) {
        const th = document.createElement('th');
        th.scope = 'col';
        th.textContent = label;
        head.appendChild(th);
      }
      const body = t.createTBody();
      kept.forEach((r, k) => {
        const row = body.insertRow();
        const d = new Date(r.date);
        const pad = (n) => String(n).padStart(2, '0');
        const date = `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ` +
          `${pad(d.getHours())}:${pad(d.getMinutes())}`;
        for (const v of [k + 1, r.points, r.level, date]) row.insertCell().textContent = v;
        const tools = this.rowTools(r);
        if (tools) row.insertCell().append(tools);
        if (r === this.table.last) {
          row.className = 'last';
          row.setAttribute('aria-current', 'true');
          row.title = 'the last game';
        }
      });
      rows.push(t);
    }
    if (!rows.length) {
      const p = document.createElement('p');
      p.textContent = 'No games kept yet.';
      rows.push(p);
    }
    this.tables.append(...rows);
  }
}

const rxScores = new RxScoreBoard(document.getElementById('scores'));
