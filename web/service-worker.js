// glsketch's service worker: keeps the page's own files in a cache and serves
// them from there first, so that once the page has been opened it starts
// again without the network (and, installed, as an app).
//
// The build writes the page's version into this file (web/service_worker.cmake:
// a digest of the page's files), so a page with any file changed has another
// worker. The browser fetches it in the background when the page starts or is
// shown again; it then keeps the new files in a cache of its own and waits.
// It takes over once no tab of the page is open, at the page's next start,
// never under a drawing, and deletes the old cache then.
//
// It answers only GET requests for exactly these files at their own
// addresses; everything else, a missing file included, goes to the network as
// it came.
'use strict';

const VERSION = '@GLSKETCH_PAGE_VERSION@';
const FILES = [@GLSKETCH_PAGE_FILES@];

// Caches belong to the whole origin: this page's are named after its folder,
// so that a copy of glsketch elsewhere on the same server keeps its own.
const SCOPE = self.registration.scope;
const PREFIX = `glsketch ${SCOPE} `;
const CACHE = PREFIX + VERSION;

// Address of each file, and the page asked for by its folder's address.
const OWN = new Map(FILES.map((file) => [new URL(file, SCOPE).href, file]));
OWN.set(SCOPE, 'index.html');

self.addEventListener('install', (event) => {
  // Asked again of the server, never taken from the browser's HTTP cache,
  // which may still hold the old version's files.
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map((file) => new Request(new URL(file, SCOPE), { cache: 'no-cache' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(names
    .filter((name) => name.startsWith(PREFIX) && name !== CACHE)
    .map((name) => caches.delete(name)))));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const file = request.method === 'GET' ? OWN.get(request.url) : undefined;
  if (file === undefined) return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(new URL(file, SCOPE)))
    // Gone from the cache (the browser may evict it): from the network.
    .then((cached) => cached ?? fetch(request)));
});
