#include "hosts/terminal/tty_writer.h"

#include <cstring>
#include <utility>

#include "hosts/common/cp437.h"

namespace rx {

namespace {

// The UTF-8 of a glyph, or its one byte where it is ASCII or an ACS letter; returns its
// length.
int encode_glyph(const Glyph& g, char* buf) {
  if (g.kind == Glyph::Kind::solid) {
    buf[0] = ' ';
    return 1;
  }
  return utf8_encode(g.value, buf);
}

void append_glyph(const Glyph& g, std::string& out) {
  char buf[4];
  out.append(buf, static_cast<size_t>(encode_glyph(g, buf)));
}

// A cell the terminal shows that the writer does not know. No cell of the model has this
// background, and it never looks the same as one, so that the next frame writes every cell.
constexpr Cell kUnknownCell{0xFF, 0, 0xFF};

// Clearing the terminal first and drawing only what is not blank pays once more than half
// the screen changed and more than half of the new one is black blanks. The clear is a few
// bytes; the blanks it spares are at least a quarter of the screen.
constexpr int kHalfTheScreen = kRows * kCols / 2;

// Ending a row with one el (a move, the pen, then "ESC [ K") pays only when at least this
// many of the cells it covers differ from what the terminal shows. Fewer cost less written
// one by one.
constexpr int kMinErasedCells = 4;

}  // namespace

TtyWriter::TtyWriter(TermProfile profile, const Glyph* glyphs)
    : p_(std::move(profile)), glyphs_(glyphs) {}

void TtyWriter::place(int lines, int cols, int top, int left) {
  lines_ = lines;
  cols_ = cols;
  top_ = top;
  left_ = left;
}

void TtyWriter::forget() {
  shown_known_ = false;
  pen_ = Pen{};
  row_ = col_ = -1;
}

TtyWriter::Pen TtyWriter::pen_for(const Cell& c) const {
  Pen pen;
  pen.known = true;
  const int fg = c.fg & 15, bg = c.bg & 7;
  switch (p_.depth) {
    case ColourDepth::sixteen:
      pen.fg = fg >= 8 ? 8 + terminal_colour(fg - 8) : terminal_colour(fg);
      pen.bg = terminal_colour(bg);
      break;
    case ColourDepth::eight:
      pen.fg = terminal_colour(fg & 7);
      pen.bg = terminal_colour(bg);
      pen.bold = fg >= 8;
      break;
    case ColourDepth::none:
      pen.bold = fg >= 8;
      pen.rev = bg != 0;
      break;
  }
  const Glyph& g = glyphs_[c.ch];
  // A reversed blank is a block in the foreground colour on any terminal.
  if (g.kind == Glyph::Kind::solid) pen.rev = true;
  pen.acs = g.kind == Glyph::Kind::line_drawing;
  return pen;
}

// A blank shows only its background: its foreground and boldness are not seen.
bool TtyWriter::blank(const Cell& c) const {
  const Glyph& g = glyphs_[c.ch];
  return (g.kind == Glyph::Kind::unicode || g.kind == Glyph::Kind::ascii) && g.value == U' ';
}

bool TtyWriter::looks_same(const Cell& a, const Cell& b) const {
  if (a == b) return true;
  if (a == kUnknownCell || b == kUnknownCell) return false;
  if (blank(a) && blank(b))
    return pen_for(a).bg == pen_for(b).bg && pen_for(a).rev == pen_for(b).rev;
  return false;
}

// sgr0 need not leave the line-drawing set: rmacs first, where it is in.
void TtyWriter::reset_pen(std::string& out) {
  if (pen_.acs) out += p_.rmacs;
  out += p_.sgr0;
  pen_ = Pen{};
  pen_.known = true;
}

void TtyWriter::use(const Pen& want, bool is_blank, std::string& out) {
  if (!pen_.known || (pen_.bold && !want.bold && !is_blank) || (pen_.rev && !want.rev))
    reset_pen(out);
  if (want.bold && !pen_.bold && !is_blank) {
    out += p_.bold;
    pen_.bold = true;
  }
  if (want.rev && !pen_.rev) {
    out += p_.rev;
    pen_.rev = true;
  }
  if (p_.depth != ColourDepth::none) {
    // A blank's foreground is not seen unless it is reversed.
    if (want.fg != pen_.fg && (!is_blank || want.rev)) {
      out += p_.setaf[want.fg];
      pen_.fg = want.fg;
    }
    if (want.bg != pen_.bg) {
      out += p_.setab[want.bg];
      pen_.bg = want.bg;
    }
  }
  if (want.acs != pen_.acs) {
    out += want.acs ? p_.smacs : p_.rmacs;
    pen_.acs = want.acs;
  }
}

// A short step right over cells that already look right may be cheaper as those cells
// written again, when they need no other pen. They are counted in bytes, as sent: a line
// character is three in UTF-8, a letter one. Where they cost no more than the move, in
// at most `budget` bytes, they are written.
bool TtyWriter::rewrite_gap(int row, int col, size_t budget, std::string& out) {
  const int y = row - top_, from = col_ - left_, to = col - left_;
  if (y < 0 || y >= kRows || from < 0 || to > kCols) return false;
  size_t bytes = 0;
  for (int x = from; x < to; ++x) {
    const Cell& c = shown_[y][x];
    const Pen want = pen_for(c);
    if (want.bg != pen_.bg || want.rev != pen_.rev || want.acs != pen_.acs) return false;
    if (!blank(c) && (want.fg != pen_.fg || want.bold != pen_.bold)) return false;
    char buf[4];
    bytes += static_cast<size_t>(encode_glyph(glyphs_[c.ch], buf));
    if (bytes > budget) return false;
  }
  for (int x = from; x < to; ++x) append_glyph(glyphs_[shown_[y][x].ch], out);
  return true;
}

void TtyWriter::move_to(int row, int col, std::string& out) {
  if (row == row_ && col == col_) return;
  if (row == row_ && col_ >= 0) {
    if (col == col_ - 1 && !p_.cub1.empty()) {
      out += p_.cub1;
    } else if (col == 0) {
      out += '\r';
    } else if (col > col_) {
      const std::string step = p_.cuf ? p_.cuf(col - col_) : p_.cup(row, col);
      if (!pen_.known || !rewrite_gap(row, col, step.size(), out)) out += step;
    } else {
      out += p_.cup(row, col);
    }
  } else {
    out += p_.cup(row, col);
  }
  row_ = row;
  col_ = col;
}

void TtyWriter::put(int row, int col, const Cell& c, std::string& out) {
  const int trow = top_ + row, tcol = left_ + col;
  // Without xenl, writing the terminal's last cell wraps at once and scrolls: it is left alone.
  if (!p_.xenl && trow == lines_ - 1 && tcol == cols_ - 1) return;
  move_to(trow, tcol, out);
  use(pen_for(c), blank(c), out);
  append_glyph(glyphs_[c.ch], out);
  shown_[row][col] = c;
  col_ = tcol + 1;
  // Past the last column the cursor's place differs by terminal (pending wrap or not).
  if (col_ >= cols_) row_ = col_ = -1;
}

void TtyWriter::clear_all(int bg, std::string& out) {
  Cell blank_cell{' ', 7, static_cast<uint8_t>(bg)};
  if (p_.bce || bg < 0) {
    if (bg < 0) {
      reset_pen(out);
    } else {
      use(pen_for(blank_cell), true, out);
    }
    out += p_.clear;
    row_ = col_ = 0;  // the clear homes the cursor
  }
  for (auto& line : shown_)
    for (auto& cell : line) cell = blank_cell;
  if (bg < 0 || !p_.bce) {
    // The terminal shows its default blanks, which differ from any cell of the model.
    for (auto& line : shown_)
      for (auto& cell : line) cell = kUnknownCell;
  }
  shown_known_ = true;
}

void TtyWriter::frame(const Screen& s, std::string& out) {
  // Most frames change a cell or two: rows that are byte for byte as shown are passed over
  // before anything finer is looked at.
  bool row_changed[kRows];
  int differing = 0;
  for (int y = 0; y < kRows; ++y) {
    row_changed[y] = !shown_known_ || std::memcmp(s.cells[y], shown_[y], sizeof shown_[y]) != 0;
    if (row_changed[y] && shown_known_)
      for (int x = 0; x < kCols; ++x) differing += !(s.cells[y][x] == shown_[y][x]);
  }
  if (!shown_known_) {
    clear_all(p_.bce ? 0 : -1, out);
  } else if (p_.bce && !p_.clear.empty() && differing > kHalfTheScreen) {
    // Most of the screen changed (a level drawn whole, the menu after a game): clearing
    // first and drawing what is not blank is cheaper than overwriting cell by cell.
    int changed = 0, black = 0;
    for (int y = 0; y < kRows; ++y)
      for (int x = 0; x < kCols; ++x) {
        if (!looks_same(s.cells[y][x], shown_[y][x])) ++changed;
        if (blank(s.cells[y][x]) && s.cells[y][x].bg == 0) ++black;
      }
    if (changed > kHalfTheScreen && black > kHalfTheScreen) {
      clear_all(0, out);
      for (bool& c : row_changed) c = true;
    }
  }
  for (int y = 0; y < kRows; ++y) {
    if (!row_changed[y]) continue;
    // A row whose rest is blank in one background ends with a single el, where the terminal
    // has bce. An erase never fills in reverse video, so a blank that needs it (a background
    // without colours) is written.
    int eol = kCols;
    if (p_.bce && !p_.el.empty() && left_ + kCols == cols_) {
      const Cell& last = s.cells[y][kCols - 1];
      if (blank(last) && !pen_for(last).rev) {
        eol = kCols - 1;
        while (eol > 0 && blank(s.cells[y][eol - 1]) && looks_same(s.cells[y][eol - 1], last))
          --eol;
        int stale = 0;
        for (int x = eol; x < kCols; ++x) stale += !looks_same(s.cells[y][x], shown_[y][x]);
        if (stale < kMinErasedCells) eol = kCols;
      }
    }
    for (int x = 0; x < eol; ++x) {
      if (!looks_same(s.cells[y][x], shown_[y][x]))
        put(y, x, s.cells[y][x], out);
      else
        shown_[y][x] = s.cells[y][x];  // it looks the same; as recorded the row compares equal
    }
    if (eol < kCols) {
      move_to(top_ + y, left_ + eol, out);
      use(pen_for(s.cells[y][eol]), true, out);
      out += p_.el;
      for (int x = eol; x < kCols; ++x) shown_[y][x] = s.cells[y][x];
    }
  }
}

void TtyWriter::release(std::string& out) {
  reset_pen(out);
  pen_.known = false;  // the shell and the programs after the game may change it
}

void TtyWriter::message(const char* const* lines, int n, std::string& out) {
  clear_all(-1, out);
  int top = (lines_ - n) / 2;
  if (top < 0) top = 0;
  for (int k = 0; k < n && top + k < lines_; ++k) {
    int len = 0;
    while (lines[k][len]) ++len;
    int left = (cols_ - len) / 2;
    if (left < 0) left = 0;
    move_to(top + k, left, out);
    for (int j = 0; j < len && left + j < cols_; ++j) out += lines[k][j];
    col_ = left + len;
    if (col_ >= cols_) row_ = col_ = -1;
  }
  // What the game showed is gone: the next frame draws it all again.
  shown_known_ = false;
}

}  // namespace rx
