// WebKit, Safari's engine, as Debian ships it for tests: WebKitWebDriver starts its
// MiniBrowser on an X display of our own (Xvfb), and the tests speak plain WebDriver to it
// over HTTP.
'use strict';

const fs = require('node:fs');
const net = require('node:net');
const {spawn} = require('node:child_process');

const DRIVER = process.env.WEBKIT_WEBDRIVER || '/usr/bin/WebKitWebDriver';

function miniBrowser() {
  if (process.env.WEBKIT_MINIBROWSER) return process.env.WEBKIT_MINIBROWSER;
  for (const lib of fs.readdirSync('/usr/lib')) {
    for (const api of ['webkit2gtk-4.1', 'webkit2gtk-4.0', 'webkitgtk-6.0']) {
      const binary = '/usr/lib/' + lib + '/' + api + '/MiniBrowser';
      if (fs.existsSync(binary)) return binary;
    }
  }
  return null;
}

// The keys WebDriver has no characters for, as its code points.
const KEYS = {ArrowUp: '\ue013', ArrowDown: '\ue015', ArrowLeft: '\ue012', ArrowRight: '\ue014',
              Escape: '\ue00c', Enter: '\ue007'};

// A child process whose last output is kept for the error that says why it failed.
function start(command, args, options) {
  const child = spawn(command, args, options);
  child.said = '';
  const keep = (data) => { child.said = (child.said + data).slice(-2000); };
  if (child.stdout) child.stdout.on('data', keep);
  if (child.stderr) child.stderr.on('data', keep);
  child.exited = new Promise((resolve) => child.on('exit', resolve));
  return child;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const {port} = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// Xvfb picks a free display itself and writes its number on descriptor 3.
async function startDisplay() {
  const xvfb = start('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten',
                              'tcp'], {stdio: ['ignore', 'pipe', 'pipe', 'pipe']});
  const display = await Promise.race([
    new Promise((resolve) => {
      let text = '';
      xvfb.stdio[3].on('data', (d) => {
        text += d;
        if (text.includes('\n')) resolve(':' + text.trim());
      });
    }),
    xvfb.exited.then(() => { throw new Error('Xvfb ended: ' + xvfb.said); }),
  ]);
  return {xvfb, display};
}

async function launch() {
  const binary = miniBrowser();
  if (!fs.existsSync(DRIVER) || !binary)
    throw new Error('WebKit needs Debian\'s webkit2gtk-driver (WebKitWebDriver, MiniBrowser)');
  const {xvfb, display} = await startDisplay();
  let driver;
  try {
    const port = await freePort();
    driver = start(DRIVER, ['--port=' + port], {env: {...process.env, DISPLAY: display},
                                                stdio: ['ignore', 'pipe', 'pipe']});
    const base = 'http://127.0.0.1:' + port;
    const call = async (method, where, body) => {
      const response = await fetch(base + where, {
        method, headers: {'Content-Type': 'application/json'},
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const answer = await response.json();
      if (!response.ok) {
        throw new Error('WebDriver ' + method + ' ' + where + ': ' +
                        JSON.stringify(answer.value) + '\n' + driver.said);
      }
      return answer.value;
    };
    for (const deadline = Date.now() + 10000;;) {
      const ready = await call('GET', '/status').then((s) => s.ready, () => false);
      if (ready) break;
      if (Date.now() > deadline || driver.exitCode !== null)
        throw new Error('WebKitWebDriver did not come up: ' + driver.said);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    const session = await call('POST', '/session', {capabilities: {alwaysMatch: {
      'webkitgtk:browserOptions': {binary, args: ['--automation']},
    }}});
    const at = '/session/' + session.sessionId;
    return {
      goto: (url) => call('POST', at + '/url', {url}),
      reload: () => call('POST', at + '/refresh', {}),
      // A function's source, run in the page; its value, promises awaited.
      run: async (source) => {
        const answer = await call('POST', at + '/execute/async', {
          script: 'const done = arguments[0];' +
                  'Promise.resolve().then(' + source + ').then((value) => done({value}),' +
                  ' (e) => done({error: String(e)}));',
          args: [],
        });
        if (answer.error) throw new Error('in WebKit: ' + answer.error);
        return answer.value;
      },
      press: (key) => {
        const value = KEYS[key] || key;
        return call('POST', at + '/actions', {actions: [{type: 'key', id: 'keyboard', actions: [
          {type: 'keyDown', value}, {type: 'keyUp', value}]}]});
      },
      close: async () => {
        await call('DELETE', at).catch(() => {});
        driver.kill();
        xvfb.kill();
        await Promise.all([driver.exited, xvfb.exited]);
      },
    };
  } catch (e) {
    if (driver) driver.kill();
    xvfb.kill();
    throw e;
  }
}

module.exports = {launch};
