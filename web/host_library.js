// The web host's imports (src/platform/web/page.h), handed on to the page (page.js).
mergeInto(LibraryManager.library, {
  rx_page_now_ms: function () {
    return rxPage.now();
  },
  rx_page_sleep: function (deadline_ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      rxPage.sleep(deadline_ms, wakeUp);
    });
  },
  rx_page_next_event: function () {
    return rxPage.nextEvent();
  },
  rx_page_attach: function (cells, text) {
    rxPage.attach(cells, text);
  },
  rx_page_show: function (text_len) {
    rxPage.show(text_len);
  },
  rx_page_tone: function (t_ms, divisor) {
    rxPage.tone(t_ms, divisor);
  },
  rx_page_stdout: function (data, n) {
    rxPage.stdout(data, n);
  },
  rx_page_ended: function (status) {
    rxPage.ended(status);
  },
  rx_page_game_ended: function (speed, points, level) {
    rxScores.gameEnded(speed, points, level);
  },
});
