// The web host's imports (page.h), handed on to the page (page.js).
// Emscripten makes each import from a function's source: this version's library format
// takes only the function keyword, no arrow or method.
mergeInto(LibraryManager.library, {
  rx_page_now_ms: function () { return rxPage.now(); },
  rx_page_sleep: function (deadline_ms) {
    return Asyncify.handleSleep((wakeUp) => rxPage.sleep(deadline_ms, wakeUp));
  },
  rx_page_next_event: function () { return rxPage.nextEvent(); },
  rx_page_attach: function (cells, text) { rxPage.attach(cells, text); },
  rx_page_show: function (text_len) { rxPage.show(text_len); },
  rx_page_tone: function (t_ms, divisor) { rxPage.tone(t_ms, divisor); },
  rx_page_stdout: function (data, n) { rxPage.stdout(data, n); },
  rx_page_ended: function (status) { rxPage.ended(status); },
  rx_page_game_ended: function (speed, points, level) { rxScores.gameEnded(speed, points, level); },
  rx_page_record: function (line, n) { rxPage.replay.record(HEAPU8.slice(line, line + n)); },
  rx_page_game_recorded: function (head, head_n, tail, tail_n) {
    rxPage.replay.gameRecorded(HEAPU8.slice(head, head + head_n),
                               HEAPU8.slice(tail, tail + tail_n));
  },
  rx_page_replay_size: function () {
    return rxPage.replay.playing ? rxPage.replay.playing.bytes.length : 0;
  },
  rx_page_replay_copy: function (dst) { HEAPU8.set(rxPage.replay.playing.bytes, dst); },
  rx_page_replay_whole: function () { return rxPage.replay.playing.whole ? 1 : 0; },
  rx_page_replay_refused: function (why) { rxPage.replay.refused(UTF8ToString(why)); },
  rx_page_replay_state: function (paused, pace) {
    rxPage.replay.state(paused, UTF8ToString(pace));
  },
  rx_page_replay_over: function (stopped) { rxPage.replay.ended(stopped ? 'stopped' : 'end'); },
});
