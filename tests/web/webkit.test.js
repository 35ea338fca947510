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

test('WebKit: start, menu, a turn, farewell; offline once visited', async () => {
  const server = await serve(path.dirname(lib.PAGE), {inject: WATCH});
  const browser = await webkit.launch();
  try {
    await browser.goto(server.url('ringelix.html'));
    await smoke({...browser, errors: () => browser.run('() => window.pageErrors')}, server);
  } finally {
    await browser.close();
    await server.close();
  }
});
