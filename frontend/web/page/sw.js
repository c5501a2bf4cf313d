// The game's files for an offline start, on pages served over https. Every file the build
// digested is kept as fetched: its name changes with its content. The page itself is asked of
// the network first, so a new build is picked up at once, and taken from the cache when the
// network fails; the room's query (?room=...) does not make a page of its own.
const CACHE = "qagame-@build_id@";
const FILES = ["@files@"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.concat(["./"]))).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.indexOf("qagame-") === 0 && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== self.location.origin) return;
  if (request.mode === "navigate") {
    event.respondWith(fetch(request).then((reply) => {
      if (reply.ok) {
        const copy = reply.clone();
        caches.open(CACHE).then((cache) => cache.put("./", copy));
      }
      return reply;
    }).catch(() => caches.match("./")));
    return;
  }
  event.respondWith(caches.match(request, { ignoreSearch: true }).then((kept) => kept || fetch(request)));
});
