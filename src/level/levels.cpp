/*
 * Lays out a level by writing walls and an extra life into the global feld, a flat array indexed
 * as row * 80 + column, both from 0. setlevel picks a builder by number; nine builders replay a
 * constant table through build, and the tenth steps its walls along in a loop. Cells a builder
 * does not name keep their values, so the field must be prepared first. The loops count in the
 * shared global i, so a caller cannot keep its own count there across a call.
 */
#include "level/levels.h"

#include "core/globals.h"

namespace rx {

namespace {

// One write of a layout: value into first, first + step, ... while the index is below
// bound. A single cell is a run that stops after its first index.
struct Write {
  int16_t first;
  int16_t step;
  int16_t bound;
  int16_t value;
};

// bound is exclusive and need not be hit exactly: run(280, 80, 1679) writes 280, 360 and so on to
// 1640, which is column 40 of rows 3 to 20.
constexpr Write run(int16_t first, int16_t step, int16_t bound, int16_t value = kWall) {
  return {first, step, bound, value};
}

// The sum is an int, which braces do not narrow to int16_t without the cast.
constexpr Write cell(int16_t index, int16_t value = kWall) {
  return {index, 1, static_cast<int16_t>(index + 1), value};
}

// Later writes win where two reach the same cell, so the order of a table matters.
template <int N>
void build(const Write (&writes)[N]) {
  // step must be above 0 for a run to end; a run whose first is not below bound writes nothing.
  for (const Write& w : writes)
    for (i = w.first; i < w.bound; i += w.step) feld[i] = w.value;
}

constexpr Write kLevel1[] = {
    cell(1000, kExtraLife),
};

// The life at 999 has walls above, below and, from the column through 1000, on its right; its left
// side stays open.
constexpr Write kLevel2[] = {
    run(280, 80, 1679),
    cell(919),
    cell(999, kExtraLife),
    cell(1079),
};

constexpr Write kLevel3[] = {
    run(281, 80, 940),  run(996, 80, 1679),     run(723, 1, 759),
    run(1159, 1, 1197), cell(1000, kExtraLife),
};

constexpr Write kLevel4[] = {
    run(310, 80, 1671),
    run(290, 80, 640),
    run(850, 80, 1200),
    run(1410, 80, 1700),
    run(291, 1, 310),
    run(1011, 1, 1030),
    run(1651, 1, 1670),
    run(803, 1, 840),
    run(1123, 1, 1160),
    run(95, 1, 100),
    run(415, 1, 420),
    cell(175),
    cell(255),
    cell(257),
    cell(259),
    cell(339),
    cell(256, kExtraLife),
};

constexpr Write kLevel5[] = {
    run(310, 80, 1671), run(290, 80, 640),  run(850, 80, 1200), run(1410, 80, 1700),
    run(291, 1, 310),   run(1011, 1, 1030), run(1651, 1, 1670), run(803, 1, 840),
    run(1123, 1, 1160), cell(963),          cell(982),          cell(1000),
    run(95, 1, 100),    run(415, 1, 420),   cell(175),          cell(257),
    cell(259),          cell(335),          cell(339),          cell(337, kExtraLife),
};

constexpr Write kLevel6[] = {
    run(310, 80, 1671),  run(290, 80, 640), run(850, 80, 1200),
    run(1410, 80, 1700), run(291, 1, 310),  run(1000, 1, 1030),
    run(1651, 1, 1670),  run(803, 1, 840),  run(1123, 1, 1160),
    cell(961),           cell(962),         cell(963),
    cell(982),           run(95, 1, 100),   run(415, 1, 420),
    cell(175),           cell(179),         cell(257),
    cell(335),           cell(339),         cell(337, kExtraLife),
};

// The run from 1000 goes on to 1037, through the column 70 wall at 1030; in level 6 it stops at
// 1029, against that wall.
constexpr Write kLevel7[] = {
    run(310, 80, 1671), run(290, 80, 640),
    run(850, 80, 1200), run(1410, 80, 1700),
    run(291, 1, 310),   run(1000, 1, 1038),
    run(1651, 1, 1670), run(803, 1, 840),
    run(1123, 1, 1160), cell(961),
    cell(962),          cell(963),
    cell(982),          run(95, 1, 100),
    run(415, 1, 420),   cell(175),
    cell(179),          cell(257),
    cell(259),          cell(335),
    cell(339),          cell(337, kExtraLife),
};

// Order counts here: a run fills 1000 to 1037, then kEmpty reopens 1020. The gaps between the runs
// of column 50 are one cell each, 770 and 1250, where level 7 has two.
constexpr Write kLevel8[] = {
    run(310, 80, 1671),  run(290, 80, 691), run(850, 80, 1200),
    run(1330, 80, 1700), run(291, 1, 310),  run(1000, 1, 1038),
    cell(1020, kEmpty),  cell(1278),        cell(798),
    cell(1730),          cell(1830),        run(1651, 1, 1670),
    cell(210),           cell(150),         run(803, 1, 840),
    run(1123, 1, 1160),  cell(961),         cell(962),
    cell(963),           cell(982),         run(95, 1, 100),
    run(415, 1, 420),    cell(175),         cell(179),
    cell(253),           cell(257),         cell(259),
    cell(335),           cell(339),         cell(337, kExtraLife),
};

// The row-15 run goes on past the frame into row 16, as one run of consecutive indices does.
constexpr Write kLevel9[] = {
    run(190, 80, 1790), cell(108),  cell(112),  run(1150, 1, 1218), cell(1170, kExtraLife),
    cell(1088),         cell(1092), cell(1248), cell(1252),         cell(1010),
    cell(1330),
};

}  // namespace

void setlevel1() {
  build(kLevel1);
}
void setlevel2() {
  build(kLevel2);
}
void setlevel3() {
  build(kLevel3);
}
void setlevel4() {
  build(kLevel4);
}
void setlevel5() {
  build(kLevel5);
}
void setlevel6() {
  build(kLevel6);
}
void setlevel7() {
  build(kLevel7);
}
void setlevel8() {
  build(kLevel8);
}
void setlevel9() {
  build(kLevel9);
}

// Ten pairs of walls, two rows apart: a left one in the even rows, a right one in the odd.
void setlevel10() {
  // The ends are exclusive: the first left wall is 255 to 279, the first right one 201 to 237.
  int16_t leftstart = 255;
  int16_t leftend = 280;
  int16_t rightstart = 201;
  int16_t rightend = 238;
  int16_t k = 0;
  for (i = 0; i < 10; i++) {
    for (k = leftstart; k < leftend; k++) feld[k] = kWall;
    for (k = rightstart; k < rightend; k++) feld[k] = kWall;
    // 160 is two rows of 80, so the tenth left wall starts at 255 + 9 * 160 = 1695.
    leftstart += 160;
    leftend += 160;
    rightstart += 160;
    rightend += 160;
  }
  // Row 11, column 76 lies between two right walls, so this replaces no wall.
  feld[956] = kExtraLife;
}

void setlevel(int16_t n) {
  static void (*const builders[])() = {setlevel1, setlevel2, setlevel3, setlevel4, setlevel5,
                                       setlevel6, setlevel7, setlevel8, setlevel9, setlevel10};
  // Levels count from 1, entries from 0. n is not checked here, so it must be 1 to 10.
  builders[n - 1]();
}

}  // namespace rx
