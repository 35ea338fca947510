/*
 * Runs rx::main under a wait hook that digests the screen at every wait, while the key presses are
 * either written out as text or fed back from such text. Both directions trace through trace_wait,
 * so the trace of a recording can be compared with that of its replay. The hooks reach their run
 * through file-level pointers to the caller's objects, so only one run can be in progress at a
 * time.
 */
#include "support/recorded_run.h"

#include <cstring>
#include <stdexcept>

#include "core/globals.h"
#include "hosts/common/replay_wait.h"
#include "platform/model.h"
#include "platform/wait_hook.h"
#include "ui/menu.h"

namespace rx {

namespace {

// The hooks are plain functions: the run in progress is reached through these.
RunTrace* tracing = nullptr;
std::string* recording_text = nullptr;
rec::RecordingWriter writer;
rec::Player* player = nullptr;

struct ReplayOver : std::runtime_error {
  ReplayOver() : std::runtime_error("the replay is over") {}
};

void trace_wait(WaitKind kind) {
  tracing->screens.push_back(screen_digest());
  if (kind == WaitKind::key && queued_codes() == 0)
    tracing->key_wait_screens.push_back(HeadlessHost::text());
}

void note_press(const uint8_t* codes, int n) {
  char line[rec::kMaxLine];
  // The arguments are evaluated before append runs, so press has filled line by the time its bytes
  // are copied.
  recording_text->append(line, writer.press(line, waits_begun(), codes, n));
}

void record_wait(WaitKind kind) {
  trace_wait(kind);
}

void replay_wait(WaitKind kind) {
  trace_wait(kind);
  // Tracing comes first, so the queue is examined before this wait's presses can enter it. The
  // throw unwinds out of rx::main to replay_main.
  if (!replay_at_wait(*player, kind, 0)) throw ReplayOver();
}

void finish(HeadlessHost& host, RunTrace& trace) {
  trace.tones = host.tones();
  trace.stdout_text = host.stdout_text();
  trace.last_screen = HeadlessHost::text();
}

}  // namespace

bool RunTrace::operator==(const RunTrace& o) const {
  // Equal sizes keep the index below within both vectors.
  if (tones.size() != o.tones.size()) return false;
  for (size_t k = 0; k < tones.size(); ++k)
    if (tones[k].t_ns != o.tones[k].t_ns || tones[k].divisor != o.tones[k].divisor) return false;
  return screens == o.screens && stdout_text == o.stdout_text && last_screen == o.last_screen &&
         key_wait_screens == o.key_wait_screens;
}

uint64_t screen_digest() {
  const Screen& s = screen();
  // FNV-1a over the cells and what else shows.
  uint64_t h = 0xcbf29ce484222325u;
  auto mix = [&h](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t k = 0; k < n; ++k) h = (h ^ b[k]) * 0x100000001b3u;
  };
  mix(s.cells, sizeof s.cells);
  // Bells count too: a ring that changes no cell still changes the digest.
  const int shown[4] = {s.cx, s.cy, s.cursor_visible, int(s.bells)};
  mix(shown, sizeof shown);
  return h;
}

std::string record_main(HeadlessHost& host, RunTrace& trace) {
  platform_reset();
  globals_reset();
  std::string text;
  char head[rec::kMaxHeader];
  text.append(head, rec::header_text(head, "test"));
  tracing = &trace;
  recording_text = &text;
  writer = rec::RecordingWriter{};
  set_wait_hook(record_wait);
  set_press_tap(note_press);
  bool returned = false;
  try {
    rx::main();
    returned = true;
  } catch (...) {
    // The tap writes into text, which dies as the exception leaves, so the hooks must go first.
    set_press_tap(nullptr);
    set_wait_hook(nullptr);
    throw;
  }
  set_press_tap(nullptr);
  set_wait_hook(nullptr);
  if (returned) {
    char line[rec::kMaxLine];
    text.append(line, writer.end(line, waits_begun()));
  }
  finish(host, trace);
  return text;
}

Replayed replay_main(const std::string& recording) {
  Replayed out;
  rec::Parsed p = rec::parse(recording);
  // A refused recording returns before any reset, with an empty trace and returned still false.
  if (!p.ok) {
    out.error = p.error;
    return out;
  }
  platform_reset();
  globals_reset();
  HeadlessHost host;
  rec::Player play(std::move(p.recording));
  tracing = &out.trace;
  player = &play;
  set_wait_hook(replay_wait);
  try {
    rx::main();
    out.returned = true;
  } catch (const ReplayOver&) {
  }
  set_wait_hook(nullptr);
  player = nullptr;
  finish(host, out.trace);
  return out;
}

}  // namespace rx
