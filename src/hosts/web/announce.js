// What a screen reader hears besides the screen itself: each box's text as it appears, the
// victory, the menu's sound setting as it changes and the speed chosen, in a polite live
// region. Read from the screen's rows whenever their text changed; nothing is said per tick.
class RxAnnouncer {
  constructor(region) {
    this.region = region;
    this.box = ''; // the text of the box or the victory on the screen, '' for none
    this.boxes = 0; // how many boxes have come up
    this.sound = null; // the menu's sound setting as last seen, null while no menu is shown
    this.rows = null;
  }

  say(what) {
    // Emptied first, so that the same words said again are heard again.
    this.region.textContent = '';
    this.region.textContent = what;
  }

  // Boxes are 26 cells wide from column 27, rows 10 to 16, their text on rows 12 and 14.
  static boxText(rows) {
    const top = rows[9].slice(26, 52), bottom = rows[15].slice(26, 52);
    if (top[0] === '\u2554' && top[25] === '\u2557' && bottom[0] === '\u255a' && bottom[25] === '\u255d')
      return rows[11].slice(27, 51).trim() + ' ' + rows[13].slice(27, 51).trim();
    if (rows[2].startsWith('   Toll! Gewonnen!')) return rows[2].trim() + ' ' + rows[4].trim();
    return '';
  }

  // The screen's rows changed.
  look(rows) {
    this.rows = rows;
    const box = RxAnnouncer.boxText(rows);
    if (box !== this.box) {
      this.box = box;
      if (box) {
        ++this.boxes;
        this.say(box);
      }
    }
    const sound = rows[23].startsWith('    Beenden mit Escape') ? rows[19].slice(4, 16).trim() : null;
    if (sound !== null && this.sound !== null && sound !== this.sound) this.say(sound);
    this.sound = sound;
  }

  // A key the player gives the game: a digit in the menu chooses the speed.
  key(key) {
    if (this.sound === null || !(key >= '1' && key <= '8' && key.length === 1)) return;
    this.speedLine(Number(key));
  }

  // The menu's line of a speed, chosen or marked.
  speedLine(speed) {
    this.say(this.rows[9 + speed].replace(/ {2,}/g, ' ').trim());
  }

  menuShown() {
    return this.sound !== null;
  }

  // The box that waits, a number of its own for each box that comes up; 0 for none.
  boxWaiting() {
    return this.box !== '' ? this.boxes : 0;
  }
}
