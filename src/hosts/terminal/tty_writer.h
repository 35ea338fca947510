// Turns what the terminal shows into the screen model's next frame in as few bytes as its
// terminfo strings allow. Only cells that look different are written, with the cheapest
// cursor move, and an SGR only where the pen changes. Pure: the strings come in a profile,
// the bytes go into a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "hosts/terminal/colour_map.h"
#include "hosts/terminal/glyph_map.h"
#include "hosts/terminal/term_profile.h"
#include "platform/console.h"

namespace rx {

class TtyWriter {
 public:
  TtyWriter(TermProfile profile, const Glyph* glyphs);

  const TermProfile& profile() const { return p_; }

  // The terminal's size, and where the model's top left cell stands on it.
  void place(int lines, int cols, int top, int left);

  // The terminal's screen and state are unknown (at start, after a resize or a suspend):
  // the next frame clears it and draws everything.
  void forget();

  // Appends to out the bytes that make the terminal show s.
  void frame(const Screen& s, std::string& out);

  // sgr0, and rmacs where the line-drawing set is in, before the terminal is given back:
  // the shell and the programs after the game expect them.
  void release(std::string& out);

  // Leaves the terminal's cursor on the model's cell (row, col), from 0.
  void park(int row, int col, std::string& out) { move_to(top_ + row, left_ + col, out); }

  // Clears the terminal to its default colours and writes lines of plain text centred; for
  // messages shown in place of the game.
  void message(const char* const* lines, int n, std::string& out);

 private:
  struct Pen {
    bool known = false;
    int fg = -1;  // the terminal's colour number; -1 its default
    int bg = -1;
    bool bold = false;
    bool rev = false;
    bool acs = false;  // the line-drawing character set is in (smacs)
  };
  Pen pen_for(const Cell& c) const;
  bool blank(const Cell& c) const;
  bool looks_same(const Cell& a, const Cell& b) const;
  void reset_pen(std::string& out);
  void use(const Pen& want, bool blank, std::string& out);
  void move_to(int row, int col, std::string& out);
  bool rewrite_gap(int row, int col, size_t budget, std::string& out);
  void put(int row, int col, const Cell& c, std::string& out);
  void clear_all(int bg, std::string& out);

  TermProfile p_;
  const Glyph* glyphs_;
  int lines_ = kRows, cols_ = kCols, top_ = 0, left_ = 0;
  Cell shown_[kRows][kCols];
  bool shown_known_ = false;
  Pen pen_;
  int row_ = -1, col_ = -1;  // the terminal's cursor; -1 not known
};

// The screen as a host last sent it, so that an update is sent only when the model changed,
// a bell rang or the visible cursor moved. The terminal and the asciicast share it, so that
// a cast holds what the terminal is sent.
class ShownScreen {
 public:
  // Whether s looks as it was last sent.
  bool same(const Screen& s) const {
    const bool cursor_moved = s.cursor_visible && (s.cx != cursor_x_ || s.cy != cursor_y_);
    return valid_ && s.serial == serial_ && s.bells == bells_ && !cursor_moved;
  }
  // The frame, the cursor parked where the game left it, and a bell for new ones, into out.
  void send(TtyWriter& writer, const Screen& s, std::string& out) {
    writer.frame(s, out);
    if (s.cursor_visible) {
      cursor_x_ = s.cx;
      cursor_y_ = s.cy;
      writer.park(s.cy - 1, s.cx - 1, out);
    }
    if (s.bells != bells_) out += '\a';
    bells_ = s.bells;
    serial_ = s.serial;
    valid_ = true;
  }
  // Nothing is known to be shown: the next update is sent whatever it holds.
  void forget() { valid_ = false; }

 private:
  bool valid_ = false;
  uint64_t serial_ = 0;
  uint32_t bells_ = 0;
  int cursor_x_ = 0;
  int cursor_y_ = 0;
};

}  // namespace rx
