// The game's service worker: keeps this build's files so the game plays offline,
// and gives every answer the cross-origin isolation headers its threads need,
// so a static host that sends none serves a page that plays. The build writes
// in its version and the files.
const version = "popjoy:version";
const shell = ["popjoy:shell"];
const game = ["popjoy:game"];

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(version);
    // On a first visit the page's own downloads fill the cache; after an update
    // the new build is fetched whole now, so the old one plays offline until it is in.
    const updating = (await caches.keys()).some((key) => key.startsWith("popjoy-") && key !== version);
    await cache.addAll(updating ? [...shell, ...game] : shell);
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys()) if (key.startsWith("popjoy-") && key !== version) await caches.delete(key);
    await self.clients.claim();
  })());
});

function isolated(response) {
  if (response.status === 0) return response;
  const headers = new Headers(response.headers);
  headers.set("Cross-Origin-Opener-Policy", "same-origin");
  headers.set("Cross-Origin-Embedder-Policy", "require-corp");
  headers.set("Cross-Origin-Resource-Policy", "same-origin");
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}

async function answer(event) {
  const request = event.request;
  const cache = await caches.open(version);
  // Any page of the game's scope is the game's one page.
  const key = request.mode === "navigate" ? "./" : request;
  const kept = await cache.match(key, { ignoreSearch: true, ignoreVary: true });
  if (kept) return isolated(kept);
  const response = await fetch(request);
  // Kept while it streams to the page, so the page still sees its progress.
  if (response.status === 200 && response.type === "basic") event.waitUntil(cache.put(key, response.clone()));
  return isolated(response);
}

self.addEventListener("fetch", (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== "GET" || url.origin !== self.location.origin) return;
  event.respondWith(answer(event));
});
