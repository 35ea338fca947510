/*
 * Holds the installed host without owning it; asking for one before set_host() aborts.
 */
#include "platform/host.h"

#include <cstdio>
#include <cstdlib>

namespace rx {

namespace {
Host* current = nullptr;
}

void set_host(Host* h) {
  current = h;
}

Host& host() {
  if (!current) {
    std::fputs("ringelix: no host installed\n", stderr);
    std::abort();
  }
  return *current;
}

}  // namespace rx
