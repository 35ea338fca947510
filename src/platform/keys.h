// The codes the key queue delivers. A key that makes a character is that character's code;
// any other key is two codes, kKeyExtended and its scan code.
#pragma once

#include <cstdint>

namespace rx {

enum KeyCode : uint8_t {
  kKeyExtended = 0,  // first of two codes; the scan code follows
  kKeyBackspace = 8,
  kKeyEnter = 13,
  kKeyEscape = 27,
  kKeyPlus = '+',
  kKeyMinus = '-',
  kKeyL = 'l',
  kKeyS = 's',

  // Scan codes, after kKeyExtended. Many are also the codes of characters (the arrows are
  // 'H', 'K', 'M', 'P'): only the kKeyExtended before them tells them apart.
  kScanBackTab = 15,  // Shift-Tab
  kScanF1 = 59,       // F1 to F10 in a row
  kScanF2 = 60,
  kScanF3 = 61,
  kScanF4 = 62,
  kScanF5 = 63,
  kScanF6 = 64,
  kScanF7 = 65,
  kScanF8 = 66,
  kScanF9 = 67,
  kScanF10 = 68,
  kScanHome = 71,
  kScanUp = 72,
  kScanPgUp = 73,
  kScanLeft = 75,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPgDn = 81,
  kScanIns = 82,
  kScanDel = 83,
  kScanF11 = 133,  // apart from the other ten
  kScanF12 = 134,

  // The same keys with Alt: F1 to F10 from 104 in a row, F11 and F12 apart again, and the
  // cursor and editing keys 80 above their own codes.
  kScanAltF1 = 104,
  kScanAltF11 = 139,
  kScanAltF12 = 140,
  kScanAltHome = 151,
  kScanAltUp = 152,
  kScanAltPgUp = 153,
  kScanAltLeft = 155,
  kScanAltRight = 157,
  kScanAltEnd = 159,
  kScanAltDown = 160,
  kScanAltPgDn = 161,
  kScanAltIns = 162,
  kScanAltDel = 163,
};

}  // namespace rx
