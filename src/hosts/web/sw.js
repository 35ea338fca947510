// The page's service worker: it keeps the page, its manifest and its icons, so that a second
// visit, or the installed app, starts with no network. The build writes the cache's name and
// the list of files; the name changes with what the files hold, so a new build is fetched
// whole into a cache of its own, and the old one is removed once the new worker runs.
'use strict';

const CACHE = '@CACHE@';
const FILES = @FILES@;
const KEPT = new Set(FILES.map((file) => new URL(file, self.registration.scope).href));

self.addEventListener('install', (event) => {
  // Past the HTTP cache, so that a new worker never keeps an old page. The worker takes over
  // at once: an open page loses nothing by it, since the page holds all it runs and fetches
  // nothing more; the new page shows at its next start.
  event.waitUntil(caches.open(CACHE)
      .then((cache) => cache.addAll(FILES.map((file) => new Request(file, {cache: 'reload'}))))
      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
      .then((names) => Promise.all(names.filter((name) => name.startsWith('ringelix-') &&
                                                           name !== CACHE)
                                        .map((name) => caches.delete(name))))
      .then(() => self.clients.claim()));
});

// The kept files from the cache, whatever the network does; everything else as the browser
// would fetch it without a worker.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  url.search = '';
  if (request.method !== 'GET' || !KEPT.has(url.href)) return;
  event.respondWith(caches.open(CACHE)
      .then((cache) => cache.match(request, {ignoreSearch: true}))
      .then((kept) => kept || fetch(request)));
});
