// The page mends itself: a damaged or emptied cache, a load that stalls, the
// sorry screen's tap, and a new build copied over the old on a host that serves
// dated files. A phone held sideways, by touch.
// usage: node tests/web/mend_test.mjs PAGE_DIR OUT_DIR
import { cpSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, utimesSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { serve } from "../../scripts/web/serve.mjs";
import { browser, checks, newBuild, open, phone, plainServer } from "./tab.mjs";

const [pageDir = "build/web/page", outDir = "build/web/test-output"] = process.argv.slice(2);
mkdirSync(outDir, { recursive: true });
const { check, finish } = checks();
const scratch = [];
const scratchDir = () => { const d = mkdtempSync(join(tmpdir(), "popjoy-page-")); scratch.push(d); return d; };
const visitors = await browser();


// A visitor of its own: a fresh profile, a phone held sideways.
async function visitor(init) {
  const context = await visitors.newContext(phone);
  const tab = await open(context, { outDir, init });
  return { context, tab };
}

// The service worker's list of this build's files and their SHA-256.
const listOf = (dir) => JSON.parse(readFileSync(join(dir, "sw.js"), "utf8").match(/const files = (\{[^}]*\});/)[1]);
const buildOf = (dir) => readFileSync(join(dir, "sw.js"), "utf8").match(/const version = "popjoy-([0-9a-f]+)"/)[1];

// Page-side checks of the worker's cache: it alone is kept, and holds every file of
// `list` (whole: each matching its SHA-256). The whole check names the cache.
function cacheHolds(list, whole) {
  return `(async () => {
    const keys = (await caches.keys()).filter((k) => k.startsWith("popjoy-"));
    if (keys.length !== 1) return false;
    const cache = await caches.open(keys[0]);
    for (const [name, hash] of Object.entries(${JSON.stringify(list)})) {
      const kept = await cache.match(name);
      if (!kept) return false;
      if (!${whole}) continue;
      const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", await kept.arrayBuffer()));
      if (Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("") !== hash) return false;
    }
    return keys[0];
  })()`;
}

// The line the page says instead of the game, once it says one.
const line = (tab) => tab.wait("a line for the parent", `(() => {
  const sorry = document.getElementById("sorry"), offline = document.getElementById("offline");
  if (sorry && !sorry.hidden) return document.getElementById("sorry-why").textContent;
  return offline ? offline.textContent.replace(/\\s+/g, " ").trim() : "";
})()`);

{
  const list = listOf(pageDir);
  const own = await serve(pageDir);
  const url = `http://127.0.0.1:${own.address().port}/`;
  const damages = [];
  for (const file of ["index.wasm", "index.js", "index.worker.js", "index.data", "sounds.data"])
    for (const how of ["junk", "cut short"]) damages.push({ file, how });
  await check("a file of the worker's cache replaced by junk or cut short is mended at the next visit, which plays", async () => {
    const { context, tab } = await visitor();
    try {
      await tab.page.goto(url);
      await tab.title();
      await tab.wait("the build in the worker's cache", cacheHolds(list, false));
      for (const { file, how } of damages) {
        await tab.js(`(async () => {
          const cache = await caches.open((await caches.keys()).find((k) => k.startsWith("popjoy-")));
          const good = new Uint8Array(await (await cache.match(${JSON.stringify(file)})).arrayBuffer());
          const bad = ${JSON.stringify(how)} === "junk" ? new TextEncoder().encode("<html>not the game</html>") : good.slice(0, good.length >> 1);
          await cache.put(${JSON.stringify(file)}, new Response(bad));
        })()`);
        await tab.page.reload();
        await tab.title().catch(async (e) => {
          throw new Error(`${file} ${how}: ${e.message}; the page says '${await tab.js("document.getElementById('sorry-why').textContent")}'`);
        });
        await tab.wait(`${file} mended in the worker's cache`, cacheHolds(list, true));
      }
      if (tab.errors.length) throw new Error(tab.errors.join(" | "));
      return `${damages.length} damages`;
    } finally {
      await context.close();
    }
  });

  let down = false;
  const flaky = await serve(pageDir, 0, { hold: () => (down ? Promise.reject(new Error("off")) : null) });
  const flakyUrl = `http://127.0.0.1:${flaky.address().port}/`;
  await check("an emptied cache and no network: the next visit says one line, and a tap plays once the network is back", async () => {
    const { context, tab } = await visitor();
    try {
      await tab.page.goto(flakyUrl);
      await tab.title();
      await tab.wait("the build in the worker's cache", cacheHolds(list, false));
      await tab.js("caches.keys().then((keys) => Promise.all(keys.map((k) => caches.delete(k))))");
      down = true;
      await tab.page.reload();
      const said = await line(tab);
      await tab.shot("offline_emptied.png");
      down = false;
      await tab.page.touchscreen.tap(400, 200);
      await tab.title();
      return said;
    } finally {
      down = false;
      await context.close();
    }
  });

  let hold = null;
  const slow = await serve(pageDir, 0, { hold: (path) => (hold && path === hold.path ? hold.promise : null) });
  const slowUrl = `http://127.0.0.1:${slow.address().port}/`;
  await check("a load that stalls says one line with its cause; the tap clears the kept files and fetches afresh", async () => {
    // The page's patience, shortened for the test.
    const { context, tab } = await visitor(() => { window.popjoyStallMs = 1500; });
    let release;
    hold = { path: "/index.data", promise: new Promise((r) => { release = r; }) };
    try {
      await tab.page.goto(slowUrl);
      const said = await line(tab);
      if (!/index\.data/.test(said)) throw new Error(`the line says '${said}'`);
      await tab.shot("stalled.png");
      // Something the tap must clear, beside what the worker keeps.
      await tab.js("caches.open('popjoy-left-over').then((c) => c.put('marker', new Response('x')))");
      release();
      hold = null;
      await tab.page.touchscreen.tap(400, 200);
      await tab.title();
      const left = await tab.js("caches.keys()");
      if (left.includes("popjoy-left-over")) throw new Error(`the tap kept ${left}`);
      return said;
    } finally {
      release();
      hold = null;
      await context.close();
    }
  });
  for (const s of [own, flaky, slow]) s.close();
}

// A new build copied over the old, whose files are dated a year back (a plain
// host's browser cache then takes them for fresh): the visit after the copy may
// still play the old build, the one after must play the new one, every file of it.
async function updated(hostName, startHost) {
  const dir = scratchDir();
  cpSync(pageDir, dir, { recursive: true });
  const yearAgo = new Date(Date.now() - 365 * 86400000);
  for (const f of readdirSync(dir)) utimesSync(join(dir, f), yearAgo, yearAgo);
  const host = await startHost(dir);
  const { context, tab } = await visitor();
  try {
    const oldBuild = buildOf(dir);
    await tab.page.goto(host.url);
    const first = await tab.title();
    if (first.build !== oldBuild) throw new Error(`the first visit runs ${first.build}, not ${oldBuild}`);
    await tab.wait("the old build in the worker's cache", cacheHolds(listOf(dir), false));

    // The new build, made beside and copied over the old as a deploy would.
    const next = scratchDir();
    cpSync(pageDir, next, { recursive: true });
    newBuild(next);
    for (const f of readdirSync(dir)) if (/\.(br|gz)$/.test(f)) rmSync(join(dir, f));
    cpSync(next, dir, { recursive: true });
    const nextBuild = buildOf(dir), nextList = listOf(dir);

    await tab.page.reload();
    await tab.title();
    await tab.wait("the new build whole in the worker's cache",
                   `(async () => (await ${cacheHolds(nextList, true)}) === "popjoy-${nextBuild}")()`);
    await tab.page.reload();
    const second = await tab.title();
    if (second.build !== nextBuild) throw new Error(`the second visit after the copy runs ${second.build}, not ${nextBuild}`);
    const loaded = await tab.js("Module.popjoyBuild");
    if (loaded !== nextBuild) throw new Error(`the page is ${loaded}, its game ${second.build}`);
    if (tab.errors.length) throw new Error(tab.errors.join(" | "));
    return `${oldBuild} to ${nextBuild}`;
  } finally {
    await context.close();
    host.close();
  }
}

const hostsToUpdate = [
  ["serve.mjs", async (dir) => { const s = await serve(dir); return { url: `http://127.0.0.1:${s.address().port}/`, close: () => s.close() }; }],
  ["plain host", plainServer],
];
await Promise.all(hostsToUpdate.map(([name, start]) =>
  check(`after a new build is copied over the old, the second visit runs it whole, ${name}`, () => updated(name, start))));

await check("a tab that comes back into view fetches a build copied over the old, whole, without a visit", async () => {
  const dir = scratchDir();
  cpSync(pageDir, dir, { recursive: true });
  const own = await serve(dir);
  const { context, tab } = await visitor();
  try {
    await tab.page.goto(`http://127.0.0.1:${own.address().port}/`);
    await tab.title();
    await tab.wait("the build in the worker's cache", cacheHolds(listOf(dir), false));
    // Every update check asked so far done: what follows is the view's own.
    await tab.wait("the worker active, nothing installing", `navigator.serviceWorker.getRegistration()
      .then((r) => r.update().then(() => !!r.active && !r.installing && !r.waiting))`);
    const next = newBuild(dir);
    // The page comes back into view (headless Chromium keeps every tab in view, so
    // the browser's event is sent by hand).
    await tab.js("document.dispatchEvent(new Event('visibilitychange'))");
    await tab.wait("the new build whole in the worker's cache",
                   `(async () => (await ${cacheHolds(listOf(dir), true)}) === "popjoy-${next}")()`);
    return next;
  } finally {
    await context.close();
    own.close();
  }
});

await visitors.close();
for (const d of scratch) rmSync(d, { recursive: true, force: true });
finish();
