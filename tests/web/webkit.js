// WebKit, Safari's engine, as Debian ships it for tests: WebKitWebDriver starts its
// MiniBrowser on an X display of our own (Xvfb), and the tests speak plain WebDriver to it
// over HTTP.
'use strict';

const fs = require('node:fs');
const net = require('node:net');
const {spawn} = require('node:child_process');
const bounds = require('./bounds');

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

// How long each step may take, with the machine under load: the display, the driver's first
// answer, the MiniBrowser's start (a new session), one WebDriver call, the session's end.
const LIMITS = {display: 15000, driver: 15000, session: 60000, call: 30000, close: 5000};

// A child process in a process group of its own, whose last output is kept for the error
// that says why it failed.
function start(command, args, options) {
  const child = spawn(command, args, {...options, detached: true});
  child.said = '';
  const keep = (data) => { child.said = (child.said + data).slice(-2000); };
  if (child.stdout) child.stdout.on('data', keep);
  if (child.stderr) child.stderr.on('data', keep);
  // Settles when the child has ended or could not start; never rejects.
  child.exited = new Promise((resolve) => {
    child.on('exit', (code, signal) => resolve(signal || code));
    child.on('error', (e) => {
      child.said += '\n' + e.message;
      resolve(e.code);
    });
  });
  return child;
}

// A promise that rejects once child has ended: raced against a wait that the child's end
// would leave without an answer.
const failsWhenEnded = (child, name) => child.exited.then((how) => {
  throw new Error(name + ' ended (' + how + '): ' + child.said);
});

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
async function startDisplay(children) {
  const xvfb = start('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten',
                              'tcp'], {stdio: ['ignore', 'pipe', 'pipe', 'pipe']});
  children.push(xvfb);
  const display = await bounds.within(Promise.race([
    new Promise((resolve) => {
      let text = '';
      xvfb.stdio[3].on('data', (d) => {
        text += d;
        if (text.includes('\n')) resolve(':' + text.trim());
      });
    }),
    failsWhenEnded(xvfb, 'Xvfb'),
  ]), LIMITS.display, 'Xvfb\'s display number');
  return display;
}

// A driven MiniBrowser. Every call to the driver has its deadline and fails when the driver
// ends; signal (a test's) aborts them all and stops the processes at once.
async function launch({signal} = {}) {
  const binary = miniBrowser();
  if (!fs.existsSync(DRIVER) || !binary)
    throw new Error('WebKit needs Debian\'s webkit2gtk-driver (WebKitWebDriver, MiniBrowser)');
  const children = [];
  const gone = new AbortController();
  const stopAll = () => Promise.all([...children].reverse().map((child) => bounds.stop(child)));
  const onAbort = () => {
    gone.abort(signal.reason);
    stopAll().catch(() => {});
  };
  if (signal) signal.addEventListener('abort', onAbort, {once: true});
  let driver;
  const call = async (method, where, body, ms = LIMITS.call) => {
    const what = 'WebDriver ' + method + ' ' + where;
    // The deadline is a timer of our own, raced against the request (which it then aborts):
    // it holds whatever the request does with its signal.
    const request = new AbortController();
    const abort = () => request.abort();
    gone.signal.addEventListener('abort', abort);
    try {
      const [response, answer] = await bounds.within(Promise.race([
        (async () => {
          const r = await fetch(base + where, {
            method, headers: {'Content-Type': 'application/json'},
            body: body === undefined ? undefined : JSON.stringify(body), signal: request.signal,
          });
          return [r, await r.json()];
        })(),
        failsWhenEnded(driver, 'WebKitWebDriver, during ' + what + ','),
      ]), ms, what);
      if (!response.ok)
        throw new Error(what + ': ' + JSON.stringify(answer.value) + '\n' + driver.said);
      return answer.value;
    } catch (e) {
      if (e instanceof bounds.Stuck) e.message += '\n' + driver.said;
      throw e;
    } finally {
      gone.signal.removeEventListener('abort', abort);
      request.abort();
    }
  };
  let base;
  try {
    const display = await startDisplay(children);
    base = 'http://127.0.0.1:' + await freePort();
    driver = start(DRIVER, ['--port=' + new URL(base).port],
                   {env: {...process.env, DISPLAY: display}, stdio: ['ignore', 'pipe', 'pipe']});
    children.push(driver);
    for (const deadline = Date.now() + LIMITS.driver;;) {
      const ready = await call('GET', '/status', undefined, 2000).then((s) => s.ready, (e) => {
        if (driver.exitCode !== null || driver.signalCode !== null || gone.signal.aborted) throw e;
        return false;
      });
      if (ready) break;
      if (Date.now() > deadline)
        throw new bounds.Stuck('WebKitWebDriver did not come up: ' + driver.said);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    const session = await call('POST', '/session', {capabilities: {alwaysMatch: {
      'webkitgtk:browserOptions': {binary, args: ['--automation']},
    }}}, LIMITS.session);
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
      // Ends the session if the driver still answers, then the processes in any case.
      close: async () => {
        if (signal) signal.removeEventListener('abort', onAbort);
        await call('DELETE', at, undefined, LIMITS.close).catch(() => {});
        await stopAll();
      },
    };
  } catch (e) {
    if (signal) signal.removeEventListener('abort', onAbort);
    await stopAll();
    throw e;
  }
}

module.exports = {launch, Stuck: bounds.Stuck};
