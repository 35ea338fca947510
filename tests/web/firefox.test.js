// The page in Firefox ESR, driven by puppeteer-core through WebDriver BiDi: the smoke test.
'use strict';

const {test} = require('node:test');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const bounds = require('./bounds');
const lib = require('./lib');
const {serve} = require('./server');
const {smoke} = require('./smoke');

const FIREFOX = process.env.FIREFOX || '/usr/bin/firefox-esr';

// Each call to the browser fails after CALL ms (launching, navigating and evaluating alike), and
// the test as a whole after TIMEOUT: a stuck step fails with its name instead of holding up
// the other tests. Firefox is stopped with its process group whatever happened.
const CALL = 30000;
const TIMEOUT = 180000;

const NAME = 'Firefox: start, menu, a turn, farewell, its replay; offline once visited';

test(NAME, {timeout: TIMEOUT}, async (t) => {
  const server = await serve(path.dirname(lib.PAGE));
  let browser;
  const stopFirefox = () => browser?.process() && bounds.stop(browser.process());
  const onAbort = () => { Promise.resolve(stopFirefox()).catch(() => {}); };
  t.signal.addEventListener('abort', onAbort, {once: true});
  try {
    browser = await puppeteer.launch({browser: 'firefox', executablePath: FIREFOX, headless: true,
                                      timeout: CALL, protocolTimeout: CALL});
    const page = await browser.newPage();
    page.setDefaultTimeout(CALL);
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    await page.setViewport({width: 1280, height: 800});
    await page.goto(server.url('ringelix.html'));
    await smoke({
      run: (source) => page.evaluate('(' + source + ')()'),
      press: (key) => page.keyboard.press(key),
      reload: () => page.reload(),
      errors: async () => errors,
    }, server);
  } finally {
    if (browser) {
      await bounds.within(browser.close(), 10000, 'Firefox\'s close').catch(() => {});
      await stopFirefox();
    }
    await server.close();
  }
});
