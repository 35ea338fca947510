// The page's service worker: it keeps the page, its manifest and its icons, so that a second
// visit, or the installed app, starts with no network. The build writes the cache's name and
// each file's SHA-256; the name changes with what the files and this worker hold, so a new
// build is fetched whole into a cache of its own, and the old one is removed once the new
// worker runs. A file is kept only as the build made it: a server that has the new worker
// but not yet its page (or the other way round) keeps the old worker and its cache.
'use strict';

const CACHE = '@CACHE@';
const FILES = @FILES@;
const DIGESTS = @DIGESTS@;
const scoped = (name) => new URL(name, self.registration.scope).href;
const NAMES = new Map(FILES.map((name) => [scoped(name), name]));

async function sha256(body) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', body));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

// A kept file from the network, past the HTTP cache, so that a worker never keeps an old
// page; good when it holds the bytes this build made.
async function fetchKept(name) {
  const response = await fetch(new Request(scoped(name), {cache: 'reload'}));
  const good = response.ok &&
    await sha256(await response.clone().arrayBuffer()) === DIGESTS[name];
  return {response, good};
}

self.addEventListener('install', (event) => {
  // All files checked before any is kept: a worker whose files are not all there is
  // refused, and the browser tries again at the page's next start. The worker takes over at
  // once: an open page loses nothing by it, since the page holds all it runs and fetches
  // nothing more; the new page shows at its next start.
  event.waitUntil((async () => {
    const fetched = await Promise.all(FILES.map(fetchKept));
    const wrong = FILES.filter((name, k) => !fetched[k].good);
    if (wrong.length) throw new Error('not this build\'s: ' + wrong.join(', '));
    const cache = await caches.open(CACHE);
    try {
      await Promise.all(fetched.map(({response}, k) =>
        cache.put(scoped(FILES[k]), response)));
    } catch (e) {
      await caches.delete(CACHE);
      throw e;
    }
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
      .then((names) => Promise.all(names.filter((name) => name.startsWith('ringelix-') &&
                                                           name !== CACHE)
                                        .map((name) => caches.delete(name))))
      .then(() => self.clients.claim()));
});

// Every kept file the cache has lost (deleted by hand, or evicted by the browser) fetched
// and kept again where it is this build's.
async function refill(cache) {
  const held = new Set((await cache.keys()).map((request) => request.url));
  await Promise.all([...NAMES].filter(([href]) => !held.has(href)).map(async ([href, name]) => {
    const {response, good} = await fetchKept(name);
    if (good) await cache.put(href, response);
  }));
}

// The kept files from the cache, whatever the network does; one missing there from the
// network, and the cache filled again meanwhile. Everything else as the browser would fetch
// it without a worker.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  url.search = '';
  if (request.method !== 'GET' || !NAMES.has(url.href)) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const kept = await cache.match(url.href);
    if (kept) return kept;
    event.waitUntil(refill(cache).catch(() => {}));
    return fetch(request);
  })());
});
