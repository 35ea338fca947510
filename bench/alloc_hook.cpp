// Counts every heap allocation of the process, for the benchmark build only. SIGURG writes
// the count so far as one decimal line to the file descriptor named by RINGELIX_ALLOC_FD:
// its default is to be ignored, so the game leaves it alone, while it takes every signal
// that would end it.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {

std::atomic<uint64_t> allocations{0};
int report_fd = -1;

void report(int) {
  char buf[24];
  int n = 0;
  uint64_t v = allocations.load(std::memory_order_relaxed);
  char digits[21];
  int d = 0;
  do {
    digits[d++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  while (d) buf[n++] = digits[--d];
  buf[n++] = '\n';
  if (report_fd >= 0) (void)!write(report_fd, buf, static_cast<size_t>(n));
}

struct Install {
  Install() {
    if (const char* fd = std::getenv("RINGELIX_ALLOC_FD")) report_fd = std::atoi(fd);
    struct sigaction sa = {};
    sa.sa_handler = report;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGURG, &sa, nullptr);
  }
} install;

}  // namespace

extern "C" {
void* malloc(size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
void* calloc(size_t a, size_t b) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(a, b);
}
void* realloc(void* p, size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
void free(void* p) {
  __libc_free(p);
}
}
