// The offline copy. Once the page has loaded, this worker keeps every file of
// the site, so that a later visit plays with no network. Each build writes its
// own list of files and its version below; a new build is a new worker with a
// copy of its own, and the old copy goes when the new worker takes over.
'use strict';

// Filled in by the build (web/deliver/finish_site.py).
const VERSION = 'unbuilt';
const FILES = [];

const PREFIX = 'lumova-';
const COPY = PREFIX + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(COPY).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith(PREFIX) && n !== COPY).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The page's address itself ('./' in the list) also answers for index.html.
function kept(request, page) {
  return caches.open(COPY).then(async (cache) => {
    const found = await cache.match(request, { ignoreSearch: page });
    if (found || !page) return found;
    const scope = new URL(self.registration.scope);
    const path = new URL(request.url).pathname;
    return path === scope.pathname || path === scope.pathname + 'index.html' ? cache.match('./') : undefined;
  });
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    // The page from the network while there is one, so that a new build
    // shows at once; the kept copy without it.
    event.respondWith(fetch(request).catch(async (err) => {
      const copy = await kept(request, true);
      if (copy) return copy;
      throw err;
    }));
    return;
  }
  // The other files carry a hash of their bytes in their names: a kept
  // copy is never stale.
  event.respondWith(kept(request, false).then((copy) => copy || fetch(request)));
});
