// Micro-benchmarks of a tick's work: the play loop's tick in the headless host, and the
// terminal writer's update for one tick. They catch regressions; they never fail on time.
#include <benchmark/benchmark.h>

#include <string>

#include "core/game.h"
#include "core/globals.h"
#include "hosts/headless/headless_host.h"
#include "hosts/terminal/tty_writer.h"
#include "level/levels.h"
#include "platform/model.h"
#include "support/predicates.h"

namespace {

// One pass of level 1 with no key runs 78 ticks into the frame; the life-lost box's key wait
// then ends it.
void BM_MoveTick(benchmark::State& state) {
  rx::HeadlessHost host;
  int64_t ticks = 0;
  host.set_driver([&](rx::HeadlessHost& h, rx::HeadlessHost::Wait w) {
    if (w == rx::HeadlessHost::Wait::key) h.key({' '});
    if (w == rx::HeadlessHost::Wait::delay && rx::at_tick_end()) ++ticks;
  });
  rx::platform_reset();
  rx::globals_reset();
  rx::speed = 50;
  rx::speedlevel = 8;
  for (auto _ : state) {
    rx::reset();
    rx::setfeld();
    rx::setlevel1();
    rx::putfeld();
    rx::move();
  }
  state.counters["ticks"] = benchmark::Counter(double(ticks), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(ticks);
}
BENCHMARK(BM_MoveTick);

// The terminal writer's update for a head step with nothing else changed.
void BM_WriterTick(benchmark::State& state) {
  rx::TermProfile p;
  p.depth = rx::ColourDepth::sixteen;
  p.bce = p.xenl = true;
  p.sgr0 = "\x1b[m";
  p.clear = "\x1b[H\x1b[2J";
  p.el = "\x1b[K";
  p.cub1 = "\b";
  for (int n = 0; n < 16; ++n) p.setaf[n] = "\x1b[38;5;" + std::to_string(n) + "m";
  for (int n = 0; n < 8; ++n) p.setab[n] = "\x1b[4" + std::to_string(n) + "m";
  p.cup.format = "\x1b[%i%p1%d;%p2%dH";
  rx::Glyph glyphs[256];
  for (int b = 0; b < 256; ++b) glyphs[b] = rx::glyph_for(uint8_t(b), true);
  rx::TtyWriter writer(p, glyphs);
  rx::Screen s;
  std::string out;
  out.reserve(1 << 16);
  writer.frame(s, out);
  int x = 2;
  for (auto _ : state) {
    s.cells[1][x - 1] = rx::Cell{' ', 14, 0};
    x = x % 78 + 2;
    s.cells[1][x - 1] = rx::Cell{2, 14, 0};
    out.clear();
    writer.frame(s, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_WriterTick);

}  // namespace

BENCHMARK_MAIN();
