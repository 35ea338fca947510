/*
 * Plays the terminal for tests: feed takes output bytes and applies them to a grid of cells, a
 * cursor and the current colours. Characters go to print, CSI sequences to csi, and those starting
 * with ? on to dec_mode, all working on the same state. An unexpected control byte or CSI sequence
 * fails the test instead of being skipped.
 */
#include "support/ansi_terminal.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace rx {

TermProfile ansi_profile(ColourDepth depth, bool bce, bool xenl) {
  TermProfile p = xterm_profile();
  p.depth = depth;
  p.bce = bce;
  p.xenl = xenl;
  return p;
}

void VtModel::scroll() {
  cells.erase(cells.begin());
  cells.emplace_back(size_t(kind.cols), erased());
}

void VtModel::newline() {
  col = 0;
  if (++row == kind.lines) {
    scroll();
    row = kind.lines - 1;
  }
}

// With xenl a character in the last column leaves the cursor there and only the next character
// wraps; without it the cursor wraps at once, so filling the bottom right cell scrolls the screen.
void VtModel::print(char32_t ch) {
  if (wrap_pending) {
    newline();
    wrap_pending = false;
  }
  cells[size_t(row)][size_t(col)] = {ch, acs, fg, bg, bold, rev};
  if (col < kind.cols - 1)
    ++col;
  else if (kind.xenl)
    wrap_pending = true;
  else
    newline();
}

void VtModel::feed(const std::string& s) {
  size_t k = 0;
  while (k < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[k]);
    if (c == 0x1b && k + 1 < s.size() && s[k + 1] == '(') {
      ASSERT_LT(k + 2, s.size());
      acs = s[k + 2] == '0';
      k += 3;
    } else if (c == 0x1b) {
      ASSERT_EQ(s[k + 1], '[') << "at byte " << k;
      size_t end = k + 2;
      while (end < s.size() && !(s[end] >= 0x40 && s[end] <= 0x7e)) ++end;
      ASSERT_LT(end, s.size());
      csi(s.substr(k + 2, end - k - 2), s[end]);
      // An ASSERT that fails in csi returns from csi alone, so feed has to stop by itself.
      if (testing::Test::HasFatalFailure()) return;
      k = end + 1;
    } else if (c == '\b') {
      wrap_pending = false;
      if (col > 0) --col;
      ++k;
    } else if (c == '\r') {
      wrap_pending = false;
      col = 0;
      ++k;
    } else if (c == '\a') {
      ++bells;
      ++k;
    } else if (c == '\n') {  // down a line, the column kept
      wrap_pending = false;
      // newline also sets the column to 0, which a bare line feed must not do.
      const int keep = col;
      newline();
      col = keep;
      ++k;
    } else if (c == 0x0e || c == 0x0f) {  // SO switches to the line-drawing set, SI back
      acs = c == 0x0e;
      ++k;
    } else {
      ASSERT_GE(c, 0x20) << "control byte " << int(c);
      char32_t u = c;
      size_t len = 1;
      if (c >= 0x80) {
        ASSERT_TRUE(kind.utf8) << "a byte above ASCII outside UTF-8";
        len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        // The mask keeps the lead byte's own bits: for E2 94 80 len is 3, E2 & 0F gives 2, and the
        // other two bytes bring it to 0x2500.
        u = c & (0x7F >> len);
        for (size_t j = 1; j < len; ++j) u = u << 6 | (static_cast<unsigned char>(s[k + j]) & 0x3F);
      }
      print(u);
      k += len;
    }
  }
}

void VtModel::dec_mode(const std::string& params, char final) {
  ASSERT_TRUE(final == 'h' || final == 'l') << "unexpected sequence ?" << params << final;
  if (params == "25")
    cursor_shown = final == 'h';
  else
    ASSERT_TRUE(params == "12" && final == 'l') << "DEC mode " << params;  // no blinking cursor
}

void VtModel::csi(const std::string& params, char final) {
  if (!params.empty() && params[0] == '?') return dec_mode(params.substr(1), final);
  // Starts with one 0 so that a sequence without parameters reads as 0: ESC [ m resets, ESC [ K
  // erases to the line's end. "1;33" gives 1 and 33.
  std::vector<int> n{0};
  for (char ch : params) {
    if (ch == ';')
      n.push_back(0);
    else
      n.back() = n.back() * 10 + (ch - '0');
  }
  wrap_pending = false;
  switch (final) {
    case 'H':
      // The sequence counts from 1, the model from 0: "5;10" is row 4, column 9.
      row = params.empty() ? 0 : n[0] - 1;
      col = n.size() < 2 ? 0 : n[1] - 1;
      ASSERT_TRUE(row >= 0 && row < kind.lines && col >= 0 && col < kind.cols) << "cup " << params;
      break;
    case 'C':
      // A missing or zero count moves by one, and the cursor stops at the right edge.
      col = std::min(col + std::max(n[0], 1), kind.cols - 1);
      break;
    case 'J':  // 0 from the cursor to the end, 2 all
      ASSERT_TRUE(n[0] == 0 || n[0] == 2);
      for (int y = n[0] == 2 ? 0 : row; y < kind.lines; ++y)
        for (int x = n[0] == 2 || y > row ? 0 : col; x < kind.cols; ++x)
          cells[size_t(y)][size_t(x)] = erased();
      break;
    case 'K':
      ASSERT_EQ(n[0], 0);
      for (int x = col; x < kind.cols; ++x) cells[size_t(row)][size_t(x)] = erased();
      break;
    case 'm':
      // Applied from left to right: "0;1;33" resets first, then ends bold with foreground 3. A
      // colour of -1 means none is set.
      for (int a : n) {
        if (a == 0) {
          fg = bg = -1;
          bold = rev = false;
        } else if (a == 1) {
          bold = true;
        } else if (a == 7) {
          rev = true;
        } else if (a >= 30 && a <= 37) {
          fg = a - 30;
        } else if (a >= 90 && a <= 97) {
          fg = a - 90 + 8;
        } else if (a >= 40 && a <= 47) {
          bg = a - 40;
        } else {
          FAIL() << "SGR " << a;
        }
      }
      break;
    default:
      FAIL() << "unexpected sequence " << params << final;
  }
}

}  // namespace rx
