// The codes the key queue delivers. A key that makes a character is that character's code;
// any other key is two codes, kKeyExtended and its scan code.
#pragma once

#include <cstdint>

namespace rx {

enum KeyCode : uint8_t {
  kKeyExtended = 0,  // first of two codes; the scan code follows
  kKeyEnter = 13,
  kKeyEscape = 27,
  kKeyPlus = '+',
  kKeyMinus = '-',
  kKeyL = 'l',
  kKeyS = 's',

  // Scan codes, after kKeyExtended. They are also the codes of 'H', 'K', 'M', 'P' and ';'.
  kScanF1 = 59,
  kScanUp = 72,
  kScanLeft = 75,
  kScanRight = 77,
  kScanDown = 80,
};

}  // namespace rx
