// Recordings on the page, in the terminal's own format: the run of the program recorded as it
// plays; each kept game's recording beside the best scores, to watch again or share as a link
// (#replay= and the recording's bytes, base64url), and the last game's to share or download;
// a link or a file (the picker, or dropped on the page) played back, with a banner that says
// so; while it plays, the keys go to the program's replay (Space pause, + and - the pace,
// Escape stop), never to the game. The format, the replay and its pace are the program's:
// the page only moves the bytes, and the program says what is wrong with one.
const RX_REPLAY = {
  hash: '#replay=',
  storeKey: 'ringelix.recordings',
  version: 1,
  // The program refuses larger ones; a link or a file this size is not read at all.
  maxBytes: 1 << 20,
};

// Bytes as base64url, without padding, and back; null for text that is not base64url.
function rxToBase64url(bytes) {
  let binary = '';
  for (let at = 0; at < bytes.length; at += 0x8000)
    binary += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function rxFromBase64url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) return null;
  let binary;
  try {
    binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  } catch (e) {
    return null;
  }
  const bytes = new Uint8Array(binary.length);
  for (let k = 0; k < binary.length; ++k) bytes[k] = binary.charCodeAt(k);
  return bytes;
}

// A link's recording: {bytes} or {error}, null for an address that holds none.
function rxRecordingOfHash(hash) {
  if (!hash.startsWith(RX_REPLAY.hash)) return null;
  const text = hash.slice(RX_REPLAY.hash.length);
  if (text.length > Math.ceil(RX_REPLAY.maxBytes * 4 / 3))
    return {error: 'the recording in this link is too large'};
  const bytes = rxFromBase64url(text);
  if (!bytes || !bytes.length) return {error: 'this link is cut or damaged'};
  return {bytes};
}

// The kept games' recordings, under a key of their own beside the table: a recording that
// cannot be kept or read costs the table nothing. Each is named by the game's speed and date,
// as the table names its records.
class RxGameRecordings {
  constructor() {
    this.now = null; // the stored value while the table's rows read it
  }

  static keyOf(r) {
    return r.speed + ' ' + r.date;
  }

  read() {
    try {
      const value = JSON.parse(localStorage.getItem(RX_REPLAY.storeKey));
      if (value && value.version === RX_REPLAY.version && value.games &&
          typeof value.games === 'object')
        return value.games;
    } catch (e) {
      // No storage, or a value of no use: no recordings.
    }
    return {};
  }

  // The recording of the game r as base64url, null when none is kept. The table's rows ask
  // one after the other: the stored value is read once for them all.
  of(r) {
    if (!this.now) {
      this.now = this.read();
      queueMicrotask(() => { this.now = null; });
    }
    const text = this.now[RxGameRecordings.keyOf(r)];
    return typeof text === 'string' ? text : null;
  }

  // Keeps the recording of the game r, and only those of the games the table still holds.
  // A storage that is full or switched off keeps the game without it.
  keep(r, bytes, table) {
    const games = this.read(), kept = {};
    const wanted = new Set(table.bySpeed.flat().map(RxGameRecordings.keyOf));
    for (const key of Object.keys(games))
      if (wanted.has(key) && typeof games[key] === 'string') kept[key] = games[key];
    const key = RxGameRecordings.keyOf(r);
    if (wanted.has(key)) kept[key] = rxToBase64url(bytes);
    try {
      localStorage.setItem(RX_REPLAY.storeKey, JSON.stringify({version: RX_REPLAY.version,
                                                                games: kept}));
    } catch (e) {
      // Without its recording: the row has no Watch and no Share.
    }
  }
}

class RxReplay {
  constructor(page) {
    this.page = page;
    this.games = new RxGameRecordings();
    this.run = []; // the lines of the run's recording, the header first
    this.gameBytes = null; // the recording of the game that ended last
    this.lastGame = null; // and its bytes once the table has it
    this.next = null; // the recording to play at the next start: {bytes, what}
    this.playing = null; // and the one the program plays

    this.own = rxElement('replay-own');
    // The banner's buttons are the replay's keys.
    const keys = {'replay-pause': ' ', 'replay-slower': '-', 'replay-faster': '+',
                  'replay-stop': 'Escape'};
    for (const id in keys) rxElement(id).addEventListener('click', () => this.page.key(keys[id]));
    this.own.addEventListener('click', () => this.playYourself());

    const file = rxElement('open-file');
    rxElement('open').addEventListener('click', () => file.click());
    file.addEventListener('change', () => {
      if (file.files.length) this.openFile(file.files[0]);
      file.value = '';
    });
    window.addEventListener('dragover', (e) => {
      if (!e.dataTransfer || ![...e.dataTransfer.types].includes('Files')) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = 'copy';
    });
    window.addEventListener('drop', (e) => {
      if (!e.dataTransfer || !e.dataTransfer.files.length) return;
      e.preventDefault();
      this.openFile(e.dataTransfer.files[0]);
    });

    rxElement('last-share').addEventListener('click', () => this.share(this.lastGame));
    rxElement('last-download').addEventListener('click', () => this.download(this.lastGame));
    rxElement('link-close').addEventListener('click', () => this.reveal('link-box', false));
    rxElement('link-box').addEventListener('keydown', (e) => {
      if (e.key === 'Escape') this.reveal('link-box', false);
    });
    // Clicked, these buttons take no focus either, so that Space stays the replay's.
    rxElement('scores').addEventListener('pointerdown', (e) => {
      if (e.target instanceof HTMLButtonElement) e.preventDefault();
    });
    rxScores.rowTools = (r) => this.rowTools(r);
    rxScores.onKept = (r, table) => this.gameKept(r, table);
    rxScores.render();
    // Another tab kept a game's recording, just after its score.
    window.addEventListener('storage', (e) => {
      if (e.key === RX_REPLAY.storeKey) rxScores.render();
    });
    window.addEventListener('hashchange', () => this.fromAddress());
    this.fromAddress();
  }

  reveal(id, on) {
    rxElement(id).hidden = !on;
  }

  notice(what) {
    this.page.message('notice', what);
  }

  // ---- what to play --------------------------------------------------------------------

  fromAddress() {
    const found = rxRecordingOfHash(location.hash);
    if (!found) return;
    // Played once: a reload or the way back does not play it again by surprise.
    history.replaceState(null, '', location.pathname + location.search);
    if (found.error) this.notice('Not played: ' + found.error + '.');
    else this.watch(found.bytes, 'the recording in the link', true);
  }

  openFile(file) {
    if (file.size > RX_REPLAY.maxBytes) {
      this.notice('Not played: ' + file.name + ' is too large to be a recording.');
      return;
    }
    file.arrayBuffer().then((b) => this.watch(new Uint8Array(b), file.name),
                            () => this.notice('Not played: ' + file.name + ' cannot be read.'));
  }

  // Plays bytes at once when the program can start, or at the start screen's gesture;
  // whole: they must hold the recording's end, as a link's do.
  watch(bytes, what, whole = false) {
    this.next = {bytes, what, whole};
    this.page.startReplay();
  }

  // ---- the program's side --------------------------------------------------------------

  // The recording the program is to play, taken from the page: null for a normal run.
  take() {
    const next = this.next;
    this.next = null;
    this.playing = next;
    this.run = [];
    this.showBar(next);
    return next;
  }

  showBar(next) {
    rxElement('tools').classList.toggle('replaying', next !== null);
    this.reveal('replay', next !== null);
    this.reveal('open', next === null);
    if (!next) return;
    const label = rxElement('replay-what');
    label.textContent = 'Recording';
    label.title = 'A recording: ' + next.what;
    this.own.hidden = true;
    for (const id of ['replay-pause', 'replay-slower', 'replay-faster', 'replay-stop'])
      this.reveal(id, true);
  }

  // The program's word on the replay's pause and pace.
  state(paused, pace) {
    const pause = rxElement('replay-pause');
    pause.textContent = paused ? 'Go on' : 'Pause';
    pause.setAttribute('aria-pressed', String(Boolean(paused)));
    rxElement('replay-pace').textContent = pace;
  }

  // A key while the program plays a recording goes to the replay, never to the game: Space
  // pauses, and so does Enter, which the on-screen keys and a gamepad's A give.
  keyOf(key) {
    return key === 'Enter' ? ' ' : key;
  }

  // The recording has played to its end, or was stopped: the program is left where it is,
  // and "play it yourself" starts a normal one.
  ended(how) {
    if (!this.playing) return;
    this.playing = null;
    this.page.abandon();
    for (const id of ['replay-pause', 'replay-slower', 'replay-faster', 'replay-stop'])
      this.reveal(id, false);
    rxElement('replay-pace').textContent = '';
    rxElement('replay-what').textContent = how === 'stopped' ? 'Stopped' : 'Ended';
    this.own.hidden = false;
    rxElement('start').textContent = 'press a key or click to play it yourself';
    this.page.announcer.say(how === 'stopped' ? 'The recording stopped.' :
      'The end of the recording.');
  }

  playYourself() {
    this.next = null;
    rxElement('tools').classList.remove('replaying');
    this.reveal('replay', false);
    this.reveal('open', true);
    this.page.startNormal();
  }

  // The program would not play the recording: it says why in one line.
  refused(why) {
    this.playing = null;
    rxElement('tools').classList.remove('replaying');
    this.reveal('replay', false);
    this.reveal('open', true);
    this.notice('Not played: ' + why + '.');
    this.page.refused();
  }

  // A line of the run's recording.
  record(line) {
    this.run.push(line);
  }

  // The recording of a game that has just ended, told before the game's score: its own
  // header, the run's presses, its end.
  gameRecorded(head, tail) {
    const parts = [head, ...this.run.slice(1), tail];
    const size = parts.reduce((n, p) => n + p.length, 0);
    // A run longer than a recording may be: the game is kept without one.
    this.gameBytes = null;
    if (size > RX_REPLAY.maxBytes) return;
    const bytes = new Uint8Array(size);
    parts.reduce((at, p) => { bytes.set(p, at); return at + p.length; }, 0);
    this.gameBytes = bytes;
  }

  // The score board has put the game's record r into table, or found it not among the best.
  gameKept(r, table) {
    const bytes = this.gameBytes;
    this.gameBytes = null;
    if (!bytes) return;
    this.lastGame = bytes;
    this.reveal('last-game', true);
    if (table.bySpeed[r.speed - 1].includes(r)) this.games.keep(r, bytes, table);
  }

  // ---- sharing -------------------------------------------------------------------------

  link(bytes) {
    return location.href.replace(/#.*$/, '') + RX_REPLAY.hash + rxToBase64url(bytes);
  }

  // The Web Share API where the browser has it; else the clipboard; the link shown as well,
  // to be selected by hand.
  share(bytes) {
    if (!bytes) return;
    const url = this.link(bytes);
    if (navigator.share && (!navigator.canShare || navigator.canShare({url}))) {
      navigator.share({title: 'Ringelix: a recorded game', url})
        .catch((e) => { if (e.name !== 'AbortError') this.showLink(url, false); });
      return;
    }
    const copy = navigator.clipboard && navigator.clipboard.writeText ?
      navigator.clipboard.writeText(url) : Promise.reject(new Error('no clipboard'));
    copy.then(() => this.showLink(url, true), () => this.showLink(url, false));
  }

  showLink(url, copied) {
    rxElement('link-said').textContent = copied ? 'The link is copied:' : 'The link:';
    const field = rxElement('link-text');
    field.value = url;
    this.reveal('link-box', true);
    field.focus();
    field.select();
  }

  download(bytes) {
    if (!bytes) return;
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes], {type: 'text/plain'}));
    const d = new Date(), pad = (n) => String(n).padStart(2, '0');
    a.download = `ringelix-${d.getFullYear()}${pad(d.getMonth() + 1)}${pad(d.getDate())}-` +
      `${pad(d.getHours())}${pad(d.getMinutes())}${pad(d.getSeconds())}.rec`;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 0);
  }

  // The buttons of a row of the best scores: none for a game whose recording is not kept.
  rowTools(r) {
    const text = this.games.of(r);
    if (text === null) return null;
    const bytes = () => rxFromBase64url(text);
    const cell = document.createElement('span');
    const what = `the game of ${r.points} points at speed ${r.speed}`;
    // Emscripten's minifier of this version mangles a destructuring for-of: one at a time.
    const button = (label, act) => {
      const b = document.createElement('button');
      b.textContent = label;
      b.setAttribute('aria-label', label + ' ' + what);
      b.addEventListener('click', act);
      cell.append(b);
    };
    button('Watch', () => this.watch(bytes(), what, true));
    button('Share', () => this.share(bytes()));
    return cell;
  }
}
