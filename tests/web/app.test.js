// The page as an app: served over http, the folder is installable (its manifest and icons
// as Chromium checks them) and keeps working with no network once visited, and a new build
// replaces the old one; opened from disk, the single file alone has no worker, no manifest
// and no error.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const lib = require('./lib');
const {serve} = require('./server');

const FOLDER = path.dirname(lib.PAGE);
const BUDGET_BYTES = 400 * 1000;
const YELLOW = 0xffff55;

let browser;
before(async () => { browser = await lib.launch(); });
after(async () => { await browser.close(); });

// The files the service worker keeps, their digests and the name of its cache, as the build
// wrote them.
function workerFacts(dir) {
  const text = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
  return {cache: text.match(/^const CACHE = '([^']+)';$/m)[1],
          files: JSON.parse(text.match(/^const FILES = (\[.*\]);$/m)[1]),
          digests: JSON.parse(text.match(/^const DIGESTS = (\{[\s\S]*?\});$/m)[1])};
}

// A copy of the app's files in a folder of its own, for a test that changes them.
function copyApp() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ringelix-app-'));
  for (const name of [...workerFacts(FOLDER).files, 'sw.js'])
    fs.copyFileSync(path.join(FOLDER, name), path.join(dir, name));
  return dir;
}

// Every error the page shows: uncaught exceptions, console errors, failed requests.
// No network at all: the server dropping every request and the browser offline; then the
// page again, its errors counted afresh.
async function reloadOffline(page, server) {
  server.goOffline();
  await page.setOfflineMode(true);
  page.errors = [];
  await page.reload();
}

async function openWatched(context, url, before_load) {
  const page = await context.newPage();
  page.errors = [];
  page.requests = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') page.errors.push(m.text()); });
  page.on('requestfailed', (r) => page.errors.push('failed: ' + r.url()));
  page.on('request', (r) => page.requests.push(r.url()));
  await page.setViewport({width: 1280, height: 800});
  if (before_load) await page.evaluateOnNewDocument(before_load);
  await page.goto(url);
  return page;
}

// An image as the page decodes it: its size, the colours of its pixels, and how far from
// its middle the farthest corner of a lit pixel lies, as a share of its width.
function imageFacts(page, href) {
  return page.evaluate(async (href) => {
    const image = new Image();
    image.src = href;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const g = canvas.getContext('2d');
    g.drawImage(image, 0, 0);
    const d = g.getImageData(0, 0, canvas.width, canvas.height).data;
    const colours = new Set(), w = canvas.width, h = canvas.height;
    let reach = 0;
    for (let i = 0; i < d.length; i += 4) {
      const rgb = (d[i] << 16) | (d[i + 1] << 8) | d[i + 2];
      colours.add(rgb);
      if (rgb === 0) continue;
      const x = (i / 4) % w, y = Math.floor(i / 4 / w);
      const dx = Math.max(Math.abs(x - w / 2), Math.abs(x + 1 - w / 2));
      const dy = Math.max(Math.abs(y - h / 2), Math.abs(y + 1 - h / 2));
      reach = Math.max(reach, Math.hypot(dx, dy) / w);
    }
    return {size: w + 'x' + h, corner: (d[0] << 16) | (d[1] << 8) | d[2],
            colours: [...colours].sort((a, b) => a - b), reach};
  }, href);
}

function assertIcon(facts, size, what) {
  assert.equal(facts.size, size, what + ': its size');
  assert.deepEqual(facts.colours, [0, YELLOW], what + ': yellow on black');
  assert.equal(facts.corner, 0, what + ': a black corner');
}

test('served over http the folder is an installable app: manifest, icons, no error',
     async () => {
  // Not in a private context of its own: Chromium installs no app from one.
  const server = await serve(FOLDER);
  try {
    const page = await openWatched(browser, server.url('ringelix.html'));
    const cdp = await page.createCDPSession();
    const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    const parsed = await cdp.send('Page.getAppManifest');
    assert.deepEqual(parsed.errors, [], 'the manifest parses cleanly');
    // An identity of its own, which stays when the page it starts at is renamed.
    assert.equal((await cdp.send('Page.getAppId')).appId, server.url('ringelix'));

    const href = await page.$eval('link[rel=manifest]', (l) => l.href);
    assert.equal(href, server.url('ringelix.webmanifest'));
    const manifest = await page.evaluate((h) => fetch(h).then((r) => r.json()), href);
    assert.equal(manifest.name, 'Ringelix');
    assert.equal(manifest.short_name, 'Ringelix');
    assert.equal(new URL(manifest.start_url, href).href, server.url('ringelix.html'));
    assert.ok(['fullscreen', 'standalone'].includes(manifest.display), manifest.display);
    assert.equal(manifest.background_color, '#000000');
    assert.equal(manifest.theme_color, '#000000');
    assert.deepEqual(manifest.icons.map((i) => i.sizes + ' ' + i.purpose),
                     ['192x192 any', '512x512 any', '512x512 maskable']);
    for (const icon of manifest.icons) {
      assert.equal(icon.type, 'image/png');
      const facts = await imageFacts(page, new URL(icon.src, href).href);
      assertIcon(facts, icon.sizes, icon.src);
      // Cut to a circle, or any shape a launcher has, the head is whole: it lies inside the
      // circle of two fifths of the width round the middle, which every shape holds.
      if (icon.purpose === 'maskable') assert.ok(facts.reach <= 0.4, icon.src + ': ' + facts.reach);
      else assert.ok(facts.reach > 0.4, icon.src + ': the head as large as it may be');
    }

    // The favicons inside the page, the home-screen icon of iOS beside it.
    const links = await page.$$eval('link[rel=icon], link[rel=apple-touch-icon]',
                                    (ls) => ls.map((l) => [l.rel, l.sizes.value, l.href]));
    assert.deepEqual(links.map(([rel, sizes]) => rel + ' ' + sizes),
                     ['icon 16x16', 'icon 32x32', 'apple-touch-icon ']);
    for (const [rel, sizes, link] of links)
      assertIcon(await imageFacts(page, link), sizes || '180x180', rel + ' ' + sizes);

    await lib.startGame(page);
    assert.deepEqual(page.errors, []);
    await page.close();
  } finally {
    await server.close();
  }
});

test('where the browser offers to install the app, a button does, until it is installed',
     async () => {
  // Not in a private context of its own, where Chromium offers no install.
  const server = await serve(FOLDER);
  try {
    // The browser's own offer, its prompt counted: a headless browser answers none.
    const page = await openWatched(browser, server.url('ringelix.html'), () => {
      window.prompts = 0;
      BeforeInstallPromptEvent.prototype.prompt = () => {
        ++window.prompts;
        return new Promise(() => {});
      };
    });
    await page.waitForSelector('#install:not([hidden])', {timeout: 20000});
    const at = await page.evaluate(() => {
      const box = (e) => e.getBoundingClientRect().toJSON();
      return {install: box(document.getElementById('install')),
              others: [...document.querySelectorAll('#screen, #front, #tools button:not(#install), #side')]
                  .filter((e) => e.checkVisibility()).map(box),
              W: innerWidth, H: innerHeight};
    });
    const i = at.install, what = JSON.stringify(at);
    assert.ok(i.width > 1 && i.left >= 0 && i.top >= 0 && i.right <= at.W && i.bottom <= at.H, what);
    for (const o of at.others)
      assert.ok(!(i.left < o.right && i.right > o.left && i.top < o.bottom && i.bottom > o.top), what);
    const tree = await page.accessibility.snapshot({root: await page.$('#install')});
    assert.deepEqual([tree.role, tree.name], ['button', 'Install']);
    // Clicked: the browser's prompt, once; the button goes, as the offer is spent.
    await page.click('#install');
    await page.waitForSelector('#install', {hidden: true});
    assert.equal(await page.evaluate(() => window.prompts), 1);

    // Installed another way (the browser's own menu): the button goes.
    await page.reload();
    await page.waitForSelector('#install:not([hidden])', {timeout: 20000});
    await page.evaluate(() => window.dispatchEvent(new Event('appinstalled')));
    await page.waitForSelector('#install', {hidden: true});
    await lib.startGame(page);
    assert.deepEqual(page.errors, []);
    await page.close();
  } finally {
    await server.close();
  }
});

test('once visited the app starts with no network; the page and all it keeps ≤ 400 KB',
     async (t) => {
  const context = await browser.createBrowserContext();
  const server = await serve(FOLDER);
  try {
    const page = await openWatched(context, server.url('ringelix.html'));
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null,
                               {timeout: 10000});
    const kept = await page.evaluate(async () => {
      const names = await caches.keys();
      const cache = await caches.open(names[0]);
      const files = [];
      for (const request of await cache.keys()) {
        const body = await (await cache.match(request)).arrayBuffer();
        files.push([new URL(request.url).pathname.slice(1), body.byteLength]);
      }
      return {names, files};
    });
    const facts = workerFacts(FOLDER);
    assert.deepEqual(kept.names, [facts.cache]);
    assert.deepEqual(kept.files.map(([name]) => name).sort(), [...facts.files].sort());
    // Everything the installed app shows: the page, its manifest and the icons they name.
    const named = await page.evaluate(async () => {
      const manifest = document.querySelector('link[rel=manifest]').href;
      const icons = (await (await fetch(manifest)).json()).icons.map((i) => i.src);
      const touch = document.querySelector('link[rel=apple-touch-icon]').getAttribute('href');
      return ['ringelix.html', 'ringelix.webmanifest', touch, ...icons];
    });
    for (const name of named) assert.ok(facts.files.includes(name), name + ' is kept');
    const bytes = kept.files.reduce((n, [, b]) => n + b, 0) +
                  fs.statSync(path.join(FOLDER, 'sw.js')).size;
    t.diagnostic('the page with its worker, manifest and icons: ' + bytes + ' bytes');
    assert.ok(bytes <= BUDGET_BYTES, bytes + ' bytes');

    const asked = server.served.length;
    await reloadOffline(page, server);
    await lib.startGame(page);
    await page.keyboard.press('1');
    await lib.waitScreen(page, lib.isLevel, 'level 1');
    assert.equal(server.served.length, asked, 'nothing asked of the server');
    assert.deepEqual(page.errors, []);
    await page.close();
  } finally {
    await server.close();
    await context.close();
  }
});

test('a new build on the server replaces the old one and its cache', async () => {
  const dir = copyApp();
  const context = await browser.createBrowserContext();
  // A day in the HTTP cache, as static hosts allow: the new worker must fetch past it.
  const server = await serve(dir, {maxAge: 86400});
  try {
    const page = await openWatched(context, server.url('ringelix.html'));
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null,
                               {timeout: 10000});
    const old = workerFacts(dir);
    assert.deepEqual(await page.evaluate(() => caches.keys()), [old.cache]);

    // The next build: one more line in the page, its worker written as the build writes it.
    fs.appendFileSync(path.join(dir, 'ringelix.html'), '<!-- the next build -->\n');
    const version = old.cache.match(/^ringelix-(.+)-[0-9a-f]{16}$/)[1];
    writeWorker(dir, version, old.files.map((f) => path.join(dir, f)));
    const next = workerFacts(dir);
    assert.notEqual(next.cache, old.cache, 'a new cache for new bytes');

    // The browser looks for a new worker as the page is opened again; the new one takes
    // over with this page still open, and the old cache goes.
    await page.reload();
    await page.waitForFunction(async (name) => (await caches.keys()).join() === name,
                               {timeout: 10000, polling: 100}, next.cache)
        .catch(async () => assert.fail('caches: ' + await page.evaluate(() => caches.keys())));
    await reloadOffline(page, server);
    assert.ok((await page.content()).includes('the next build'), 'the next build\'s page');
    await lib.startGame(page);
    assert.deepEqual(page.errors, []);
    await page.close();
  } finally {
    await server.close();
    await context.close();
    fs.rmSync(dir, {recursive: true, force: true});
  }
});

// The worker's next build as the build writes it, from the files in dir.
function writeWorker(dir, version, files) {
  execFileSync('python3', [path.join(lib.SOURCE, 'src', 'hosts', 'web', 'service_worker.py'),
                           path.join(lib.SOURCE, 'src', 'hosts', 'web', 'sw.js'),
                           path.join(dir, 'sw.js'), version, ...files]);
}

// The names of the caches and what each holds, with each file's SHA-256.
const cacheContents = (page) => page.evaluate(async () => {
  const hex = (b) => Array.from(new Uint8Array(b), (x) => x.toString(16).padStart(2, '0')).join('');
  const out = {};
  for (const name of await caches.keys()) {
    const cache = await caches.open(name);
    out[name] = {};
    for (const request of await cache.keys()) {
      const body = await (await cache.match(request)).arrayBuffer();
      out[name][new URL(request.url).pathname.slice(1)] =
        hex(await crypto.subtle.digest('SHA-256', body));
    }
  }
  return out;
});

test('a cache deleted by hand is filled again at the next visit, which then works offline',
     async () => {
  const context = await browser.createBrowserContext();
  const server = await serve(FOLDER);
  try {
    const page = await openWatched(context, server.url('ringelix.html'));
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null,
                               {timeout: 10000});
    const facts = workerFacts(FOLDER);
    assert.deepEqual(await cacheContents(page), {[facts.cache]: facts.digests});
    // As the browser's tools delete it: the cache gone, the worker still there.
    assert.equal(await page.evaluate((name) => caches.delete(name), facts.cache), true);
    await page.reload();
    await lib.startGame(page);
    await page.waitForFunction(async (n) => (await caches.keys()).length === 1 &&
                                            (await (await caches.open((await caches.keys())[0]))
                                               .keys()).length === n,
                               {timeout: 10000, polling: 100}, facts.files.length)
        .catch(async () => assert.fail('the cache: ' + JSON.stringify(await cacheContents(page))));
    assert.deepEqual(await cacheContents(page), {[facts.cache]: facts.digests});

    await reloadOffline(page, server);
    await lib.startGame(page);
    assert.deepEqual(page.errors, []);
    await page.close();
  } finally {
    await server.close();
    await context.close();
  }
});

test('a worker deployed before its page is refused until the page is there', async () => {
  const dir = copyApp(), next = fs.mkdtempSync(path.join(os.tmpdir(), 'ringelix-next-'));
  const context = await browser.createBrowserContext();
  const server = await serve(dir);
  try {
    const page = await openWatched(context, server.url('ringelix.html'));
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null,
                               {timeout: 10000});
    const old = workerFacts(dir);
    const version = old.cache.match(/^ringelix-(.+)-[0-9a-f]{16}$/)[1];
    // The next build's worker on the server, its page not yet: the old page still there.
    for (const name of old.files) fs.copyFileSync(path.join(dir, name), path.join(next, name));
    fs.appendFileSync(path.join(next, 'ringelix.html'), '<!-- the next build -->\n');
    writeWorker(next, version, old.files.map((f) => path.join(next, f)));
    fs.copyFileSync(path.join(next, 'sw.js'), path.join(dir, 'sw.js'));
    // The browser's look for a new worker, to the end of its install: activated or refused.
    const update = () => page.evaluate(() => new Promise((resolve, reject) => {
      navigator.serviceWorker.getRegistration().then((r) => {
        r.addEventListener('updatefound', () => {
          const w = r.installing;
          w.addEventListener('statechange', () => {
            if (w.state === 'activated' || w.state === 'redundant') resolve(w.state);
          });
        }, {once: true});
        r.update().catch(reject);
      });
    }));
    page.errors = [];
    assert.equal(await update(), 'redundant', 'the new worker refused');
    assert.deepEqual(await cacheContents(page), {[old.cache]: old.digests}, 'the old cache kept');
    // Its page comes: the next look installs it, with the page it names.
    fs.copyFileSync(path.join(next, 'ringelix.html'), path.join(dir, 'ringelix.html'));
    assert.equal(await update(), 'activated');
    const facts = workerFacts(next);
    assert.deepEqual(await cacheContents(page), {[facts.cache]: facts.digests});
    await reloadOffline(page, server);
    assert.ok((await page.content()).includes('the next build'), 'the next build\'s page');
    await lib.startGame(page);
    await page.close();
  } finally {
    await server.close();
    await context.close();
    for (const d of [dir, next]) fs.rmSync(d, {recursive: true, force: true});
  }
});

test('from disk the single file alone: no worker, no manifest, no request, no error',
     async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ringelix-file-'));
  fs.copyFileSync(lib.PAGE, path.join(dir, 'ringelix.html'));
  const context = await browser.createBrowserContext();
  try {
    const url = 'file://' + path.join(dir, 'ringelix.html');
    const page = await openWatched(context, url, () => {
      window.registered = 0;
      if (window.ServiceWorkerContainer) {
        const register = ServiceWorkerContainer.prototype.register;
        ServiceWorkerContainer.prototype.register = function (...args) {
          ++window.registered;
          return register.apply(this, args);
        };
      }
    });
    await lib.startGame(page);
    assert.equal(await page.evaluate(() => window.registered), 0, 'no worker registered');
    assert.equal(await page.$('link[rel=manifest]'), null, 'no manifest');
    assert.deepEqual(page.requests.filter((r) => !r.startsWith('data:')), [url]);
    // Its favicon inside it.
    const icons = await page.$$eval('link[rel=icon]', (ls) => ls.map((l) => [l.sizes.value,
                                                                            l.href]));
    assert.deepEqual(icons.map(([sizes]) => sizes), ['16x16', '32x32']);
    for (const [sizes, href] of icons) {
      assert.match(href, /^data:image\/png;base64,/);
      assertIcon(await imageFacts(page, href), sizes, 'favicon ' + sizes);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  } finally {
    await context.close();
    fs.rmSync(dir, {recursive: true, force: true});
  }
});
