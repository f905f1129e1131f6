// The game's service worker: keeps this build's files so the game plays offline,
// checks each against the build's content hashes whenever it is used (a damaged
// one is dropped and fetched again; a cache that cannot be mended is cleared),
// fetches a new build whole and past the browser's HTTP cache before it takes
// over, and gives every answer the cross-origin isolation headers its threads
// need, so a static host that sends none serves a page that plays. The build
// writes in its version and the SHA-256 of every file it keeps ("./" is the page).
const version = "popjoy:version";
const files = { "popjoy:files": "" };
// At the first install the page's own downloads fill the cache; only the page itself is fetched.
const firstInstall = ["./", "manifest.webmanifest", "icon-192.png"];
const types = { js: "text/javascript", wasm: "application/wasm", data: "application/octet-stream",
                html: "text/html; charset=utf-8", webmanifest: "application/manifest+json", png: "image/png" };

function typeOf(name) { return types[name === "./" ? "html" : name.split(".").pop()] || "application/octet-stream"; }

async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
}

// The name a request has in `files`: its path inside the scope, "./" for the scope itself.
function nameOf(url) {
  const scope = new URL(self.registration.scope).pathname;
  const path = new URL(url).pathname;
  if (!path.startsWith(scope)) return null;
  const name = path.slice(scope.length);
  return name === "" || name === "index.html" ? "./" : name;
}

// This build's file from the network, past the browser's cache, or an error.
async function fetchChecked(name, cache) {
  const response = await fetch(new Request(name, { cache }));
  if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
  const body = await response.arrayBuffer();
  if ((await sha256(body)) !== files[name]) throw new Error(`${name}: not this build's file`);
  return new Response(body, { headers: { "Content-Type": typeOf(name) } });
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(version);
    // After an update the new build is fetched whole now, so the old one plays offline
    // until it is all in; a file that is not this build's (a host half-way through a
    // deploy) fails the install, and the next visit tries again.
    const updating = (await caches.keys()).some((key) => key.startsWith("popjoy-") && key !== version);
    const names = updating ? Object.keys(files) : firstInstall;
    const fetched = await Promise.all(names.map((name) => fetchChecked(name, "reload")));
    await Promise.all(names.map((name, i) => cache.put(name, fetched[i])));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys()) if (key.startsWith("popjoy-") && key !== version) await caches.delete(key);
    await self.clients.claim();
  })());
});

function isolated(response, body = response.body) {
  if (response.status === 0) return response;
  const headers = new Headers(response.headers);
  headers.set("Cross-Origin-Opener-Policy", "same-origin");
  headers.set("Cross-Origin-Embedder-Policy", "require-corp");
  headers.set("Cross-Origin-Resource-Policy", "same-origin");
  return new Response(body, { status: response.status, statusText: response.statusText, headers });
}

// Said where the page is not kept and the network does not bring it: one line, and a tap tries again.
function offlinePage() {
  const html = `<!doctype html><html lang="en"><head><meta charset="utf-8"><meta name="viewport"
    content="width=device-width, initial-scale=1"><title>popjoy</title></head>
    <body style="margin:0;height:100vh;display:flex;align-items:center;justify-content:center;
    background:linear-gradient(#4FB6EE,#7FD3F7 55%,#CCE8E9);font:15px/1.4 system-ui,sans-serif;color:#3B3355"
    onclick="location.reload()"><p id="offline" style="margin:0 8vw;text-align:center">popjoy cannot load:
    its saved copy is gone and the network does not answer. Connect, then tap to try again.</p></body></html>`;
  return isolated(new Response(html, { status: 503, headers: { "Content-Type": typeOf("./") } }));
}

async function answer(event) {
  const request = event.request;
  const name = request.mode === "navigate" ? "./" : nameOf(request.url);
  if (!(name in files)) return isolated(await fetch(request));
  const cache = await caches.open(version);
  const kept = await cache.match(name);
  if (kept) {
    const body = await kept.arrayBuffer();
    if ((await sha256(body)) === files[name]) return isolated(kept, body);
    await cache.delete(name);  // damaged: fetched again below
  }
  let response;
  try {
    response = await fetch(new Request(name, { cache: "no-cache" }));
  } catch (e) {
    // A damaged copy that cannot be fetched again: the rest is no use without it.
    if (kept) await caches.delete(version);
    if (request.mode === "navigate") return offlinePage();
    throw e;
  }
  if (request.mode === "navigate" && !response.ok) return offlinePage();
  // Kept once it proves to be this build's, while it streams to the page.
  if (response.status === 200) {
    const copy = response.clone();
    event.waitUntil((async () => {
      const body = await copy.arrayBuffer();
      if ((await sha256(body)) === files[name]) await cache.put(name, new Response(body, { headers: { "Content-Type": typeOf(name) } }));
    })().catch(() => {}));
  }
  return isolated(response);
}

self.addEventListener("fetch", (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== "GET" || url.origin !== self.location.origin) return;
  event.respondWith(answer(event));
});
