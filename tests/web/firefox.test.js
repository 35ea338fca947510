// The page in Firefox ESR, driven by puppeteer-core through WebDriver BiDi: the smoke test.
'use strict';

const {test} = require('node:test');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const lib = require('./lib');
const {serve} = require('./server');
const {smoke} = require('./smoke');

const FIREFOX = process.env.FIREFOX || '/usr/bin/firefox-esr';

test('Firefox: start, menu, a turn, farewell; offline once visited', async () => {
  const server = await serve(path.dirname(lib.PAGE));
  const browser = await puppeteer.launch({browser: 'firefox', executablePath: FIREFOX,
                                          headless: true});
  try {
    const page = await browser.newPage();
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
    await browser.close();
    await server.close();
  }
});
