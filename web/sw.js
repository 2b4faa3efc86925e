// Keeps the game's files in the browser's cache after the first visit, so the page starts without
// a network. tools/web-build puts the build's fingerprint in the cache name: a new build is a new
// cache, and the old one goes once the new worker takes over.
const CACHE = "bulwark-@BUILD@";
const FILES = ["./", "index.html", "bulwark.js", "bulwark.wasm", "bulwark.data", "manifest.webmanifest", "icon.svg"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("bulwark-") && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  // The game's own files, whatever the query (?autoplay=...): from the cache, else the network.
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(request, { ignoreSearch: true }).then((hit) => hit || fetch(request))));
});
