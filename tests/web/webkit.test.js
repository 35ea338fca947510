// The page in WebKit, Safari's engine (most phones that are not Android run it): the smoke
// test, in Debian's MiniBrowser through WebKitWebDriver.
'use strict';

const {test} = require('node:test');
const path = require('node:path');
const lib = require('./lib');
const {serve} = require('./server');
const {smoke} = require('./smoke');
const webkit = require('./webkit');

// WebDriver runs nothing before the page's scripts: the server puts this in the page.
const WATCH = `<script>
  window.pageErrors = [];
  addEventListener('error', (e) => pageErrors.push(e.message || 'failed: ' +
                                                   (e.target.src || e.target.href)), true);
  addEventListener('unhandledrejection', (e) => pageErrors.push('unhandled: ' + e.reason));
  const consoleError = console.error;
  console.error = (...args) => { pageErrors.push(args.join(' ')); consoleError(...args); };
</script>`;

// The whole test's bound, two tries included: a step stuck past every call's own deadline
// fails here with the step's name instead of holding up the other tests.
const TIMEOUT = 240000;

// WebKit at times sticks inside the browser (a call to the driver that never returns): then
// the test starts it once more, with a new server, and says why. A fault seen in the page
// fails at once.
const NAME = 'WebKit: start, menu, a turn, farewell, its replay; offline once visited';

test(NAME, {timeout: TIMEOUT}, async (t) => {
  for (let attempt = 1;; ++attempt) {
    const server = await serve(path.dirname(lib.PAGE), {inject: WATCH});
    let browser;
    try {
      browser = await webkit.launch({signal: t.signal});
      await browser.goto(server.url('ringelix.html'));
      await smoke({...browser, errors: () => browser.run('() => window.pageErrors')}, server);
      return;
    } catch (e) {
      if (!(e instanceof webkit.Stuck) || attempt === 2 || t.signal.aborted) throw e;
      t.diagnostic('WebKit stuck, started once more: ' + e.message);
    } finally {
      if (browser) await browser.close();
      await server.close();
    }
  }
});
