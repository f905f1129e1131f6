// The page in Debian's Chromium, played by touch the way a child plays it, under
// the autoplay policy a phone has. Everything the tests read goes through
// DevTools' Runtime.evaluate with no user gesture, so only the taps activate the page.
// usage: node tests/web/web_test.mjs PAGE_DIR OUT_DIR
import { chromium } from "playwright-core";
import { spawn } from "node:child_process";
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { get } from "node:http";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { brotliDecompressSync, gunzipSync } from "node:zlib";
import { serve } from "../../scripts/web/serve.mjs";
import { chromiumPath } from "./cdp.mjs";
import { newBuild } from "./tab.mjs";

const [pageDir = "build/web/page", outDir = "build/web/test-output"] = process.argv.slice(2);
mkdirSync(outDir, { recursive: true });
const stage = { w: 800, h: 480 };
const firstLoadLimit = 1.6e6;  // bytes over the wire for a first visit
const secondLoadLimit = 20e3;
let passed = 0, failed = 0;
// Every wait below is for an event (a state in the dump, a line, a page state); this is
// only the safety net that ends a wait for something that never comes.
const patience = 120e3;

// The page's server, counting what it sends and able to hold a file back.
const sent = [];
let holding = null;
const server = await serve(pageDir, 0, {
  sent: (path, status, bytes) => sent.push({ path, status, bytes }),
  hold: (path) => (holding && holding.path === path ? holding.promise : null),
});
const sockets = new Set();
server.on("connection", (s) => sockets.add(s));
const wire = () => [...sockets].reduce((n, s) => n + s.bytesWritten, 0);
const url = `http://127.0.0.1:${server.address().port}/`;

const launch = {
  executablePath: chromiumPath(),
  headless: true,
  // No GPU here: WebGL runs on SwiftShader only when allowed to. Sound waits for a
  // user activation, as on a phone.
  args: ["--enable-unsafe-swiftshader", "--autoplay-policy=document-user-activation-required"],
};
// The child's browser keeps a profile (Chromium installs nothing from a private window);
// the other visitors below come in fresh contexts of a second browser.
const profile = mkdtempSync(join(tmpdir(), "popjoy-profile-"));
let context, browser;
try {
  context = await chromium.launchPersistentContext(profile, { ...launch, viewport: { width: 1000, height: 700 }, hasTouch: true });
  browser = await chromium.launch(launch);
} catch (e) {
  // Where the browser cannot run, the tests fail: skipping them is the caller's word (POPJOY_SKIP_BROWSER=1).
  console.log(`FAIL Chromium (${launch.executablePath}) does not start: ${e.message.split("\n")[0]}`);
  console.log("0 passed, 1 failed");
  process.exit(1);
}
// Counts the page's requests to keep its storage (the browser decides whether it does),
// and records its buzzes, as no vibrator is there to feel them.
await context.addInitScript(() => {
  window.popjoyBuzzes = [];
  navigator.vibrate = (pattern) => { window.popjoyBuzzes.push(pattern); return true; };
  const ask = StorageManager.prototype.persist;
  StorageManager.prototype.persist = function() {
    window.popjoyAskedToPersist = (window.popjoyAskedToPersist || 0) + 1;
    return ask.call(this);
  };
});

async function check(name, body) {
  const start = Date.now();
  try {
    const note = await body();
    passed++;
    console.log(`ok   ${name}${note ? ` (${note})` : ""}, ${Date.now() - start} ms`);
  } catch (e) {
    failed++;
    console.log(`FAIL ${name}: ${e.message}`);
  }
}

// A tab with its console watched and its state read without a gesture.
async function open(ctx = context) {
  const page = await ctx.newPage();
  page.setDefaultTimeout(patience);
  const tab = { page, errors: [], logs: [], cdp: await ctx.newCDPSession(page) };
  page.on("console", (m) => { tab.logs.push(m.text()); if (m.type() === "error") tab.errors.push(m.text()); });
  page.on("pageerror", (e) => tab.errors.push(String(e)));
  tab.js = async (expression) => {
    const r = await tab.cdp.send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true, userGesture: false });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description ?? r.exceptionDetails.text}`);
    return r.result.value;
  };
  // Playwright's own screenshot runs a script with a user gesture: this one does not.
  tab.shot = async (file) => {
    const { data } = await tab.cdp.send("Page.captureScreenshot", { format: "png" });
    writeFileSync(join(outDir, file), Buffer.from(data, "base64"));
  };
  tab.dump = () => tab.js("window.Module && Module.popjoyStarted ? JSON.parse(Module.UTF8ToString(Module._popjoy_dump())) : null");
  tab.until = async (what, test) => {
    const end = Date.now() + patience;
    for (;;) {
      const d = await tab.dump().catch(() => null);
      if (d && test(d)) return d;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}; on ${d ? d.label : "no game"}`);
      await page.waitForTimeout(50);
    }
  };
  // Waits for the game's own ticks (60 a second) rather than for the clock.
  tab.frames = async (k) => {
    const target = (await tab.dump()).tick + k;
    await tab.until(`tick ${target}`, (d) => d.tick >= target);
  };
  // A control pops in with a wobble that lasts seconds; a child taps it once it has grown.
  tab.grown = async (name) => {
    await tab.until(`'${name}'`, (d) => d.objects.some((o) => o.name === name && o.visible && o.bounds?.width > 0));
    await tab.frames(20);
  };
  // A stage point on the page: the stage is letterboxed inside the canvas.
  tab.canvas = () => tab.js("(({ x, y, width, height }) => ({ x, y, width, height }))(document.getElementById('canvas').getBoundingClientRect())");
  tab.centre = async (d, name) => {
    const o = d.objects.find((o) => o.name === name && o.visible);
    if (!o || !o.bounds) throw new Error(`no visible '${name}' on ${d.label}`);
    return inBox(await tab.canvas(), o.bounds.x + o.bounds.width / 2, o.bounds.y + o.bounds.height / 2);
  };
  tab.tap = async (name) => {
    const p = await tab.centre(await tab.dump(), name);
    await page.touchscreen.tap(p.x, p.y);
  };
  tab.title = () => tab.until("the title", (d) => d.label === "awal");
  tab.wait = async (what, expression) => {
    const end = Date.now() + patience;
    while (!(await tab.js(expression).catch(() => false))) {
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      await page.waitForTimeout(50);
    }
  };
  return tab;
}
function inBox(box, x, y) {
  const s = Math.min(box.width / stage.w, box.height / stage.h);
  return { x: box.x + (box.width - stage.w * s) / 2 + x * s, y: box.y + (box.height - stage.h * s) / 2 + y * s };
}
// Whether the element's centre shows the element (or something inside it).
const shows = (selector) => `(() => { const e = document.querySelector(${JSON.stringify(selector)});
  if (!e) return false; const r = e.getBoundingClientRect(); if (!r.width || !r.height) return false;
  const at = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2); return !!at && (e === at || e.contains(at)); })()`;

await check("the server answers malformed requests with a 4xx and stays up", async () => {
  const ask = (line) => new Promise((resolve, reject) => {
    const s = connect(server.address().port, "127.0.0.1");
    let text = "";
    s.on("data", (d) => { text += d; });
    s.on("close", () => resolve(Number(text.match(/^HTTP\/1\.1 (\d+)/)?.[1] ?? 0)));
    s.on("error", reject);
    s.write(`${line} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n`);
  });
  const cases = ["GET /%", "GET /%E0%A4%A", "GET //[", "GET /%00", "GET /..%2f..%2fetc%2fpasswd", "GET /../../etc/passwd",
                 "GET /index.html/..%2f..%2f..%2fetc%2fhostname", "POST /", "DELETE /index.html", "GET /nothing-here"];
  for (const line of cases) {
    const status = await ask(line);
    if (status < 400 || status > 499) throw new Error(`'${line}' answered ${status}`);
    if ((await ask("GET /")) !== 200) throw new Error(`after '${line}' the page is not served`);
  }
  return `${cases.length} requests`;
});

await check("the server sends compressed bytes only to a client whose Accept-Encoding takes them", async () => {
  const plainBytes = readFileSync(join(pageDir, "index.wasm"));
  const ask = (accept) => new Promise((resolve, reject) => {
    get({ host: "127.0.0.1", port: server.address().port, path: "/index.wasm", headers: accept === null ? {} : { "Accept-Encoding": accept } },
        (res) => {
          const parts = [];
          res.on("data", (d) => parts.push(d));
          res.on("end", () => resolve({ encoding: res.headers["content-encoding"] ?? "none", body: Buffer.concat(parts) }));
        }).on("error", reject);
  });
  const unpack = { none: (b) => b, gzip: gunzipSync, br: brotliDecompressSync };
  // Accept-Encoding sent (null: no header at all) -> the encoding that must come back.
  const cases = [[null, "none"], ["", "none"], ["identity", "none"], ["gzip", "gzip"], ["x-gzip", "gzip"],
                 ["gzip, deflate, br", "br"], ["br;q=0, gzip", "gzip"], ["gzip;q=0", "none"], ["GZIP;Q=0.5", "gzip"],
                 ["br;q=0, gzip;q=0.0", "none"], ["*", "br"], ["*;q=0", "none"], ["deflate", "none"], ["gzip;q=x", "none"]];
  for (const [accept, expected] of cases) {
    const { encoding, body } = await ask(accept);
    if (encoding !== expected) throw new Error(`Accept-Encoding ${JSON.stringify(accept)} brought ${encoding}, not ${expected}`);
    if (!unpack[encoding](body).equals(plainBytes)) throw new Error(`Accept-Encoding ${JSON.stringify(accept)}: not the file`);
  }
  return `${cases.length} headers`;
});

const tab = await open();
let firstLoad = null;
await check("a first load shows the game's art and a progress bar, then the title, in at most 1.6 MB", async () => {
  let release;
  holding = { path: "/index.wasm", promise: new Promise((r) => { release = r; }) };
  const start = wire();
  sent.length = 0;
  let bar;
  try {
    await tab.page.goto(url);
    // The page's own bytes alone: the module is held back.
    await tab.wait("the progress bar", "parseFloat(document.getElementById('progress').style.width) > 0");
    for (const part of ["#loader .icon", "#loader .logo", "#loader .bar"])
      if (!(await tab.js(shows(part)))) throw new Error(`${part} is not shown while the game loads`);
    bar = await tab.js("parseFloat(document.getElementById('progress').style.width)");
    await tab.shot("loading.png");
    if (bar >= 90) throw new Error(`the bar shows ${bar} % while the module is still held back`);
  } finally {
    release();
    holding = null;
  }
  await tab.title();
  await tab.wait("the loading sky to go", "document.getElementById('loader').hidden");
  await tab.frames(72);  // the play control's pop-in
  await tab.shot("title.png");
  const bytes = wire() - start;
  const fetched = (path) => sent.filter((s) => s.path === path).length;
  for (const file of ["/index.js", "/index.wasm", "/index.data", "/index.worker.js"])
    if (fetched(file) !== 1) throw new Error(`${file} was fetched ${fetched(file)} times`);
  if (bytes > firstLoadLimit) throw new Error(`the first load took ${bytes} bytes (${sent.map((s) => s.path).join(" ")})`);
  firstLoad = bytes;
  return `${(bytes / 1e6).toFixed(2)} MB, the bar at ${bar} % with the module held`;
});

await check("sound is held until the first tap and plays after it", async () => {
  const audio = () => tab.js("Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'");
  await tab.title();
  const before = await audio();
  if (before !== "suspended") throw new Error(`sound is ${before} before any tap (activation ${await tab.js("navigator.userActivation.hasBeenActive")})`);
  await tab.grown("btn_playmain");
  await tab.tap("btn_playmain");
  await tab.wait("the sound to run", "Module.SDL2.audioContext.state === 'running'")
    .catch(async () => { throw new Error(`sound is ${await audio()} after the first tap`); });
  const after = await audio();
  await tab.until("the menu", (d) => d.label === "menu");
  return `${before} before the tap, ${after} after`;
});

await check("the first tap asks that the progress be kept", async () => {
  const asked = await tab.js("window.popjoyAskedToPersist || 0");
  if (asked !== 1) throw new Error(`the page asked ${asked} times to keep its storage`);
  return `persistent: ${await tab.js("navigator.storage.persisted()")}`;
});

await check("two fingers at once pop two bubbles of a board, each with a short buzz", async () => {
  await tab.grown("btn_mulaipop");
  await tab.tap("btn_mulaipop");
  await tab.until("the board pages", (d) => d.label === "menupop");
  await tab.grown("btn_kepop1");
  await tab.tap("btn_kepop1");
  await tab.until("board 1", (d) => d.label === "pop1");
  await tab.frames(36);  // the board's entry played and its bubbles sprung up
  const d = await tab.dump();
  const bubbles = d.objects.filter((o) => /^btn_pop\d+[a-z]_1$/.test(o.name) && o.visible && o.bounds);
  if (bubbles.length < 2) throw new Error("board 1 shows fewer than two bubbles");
  const [a, b] = [await tab.centre(d, bubbles[0].name), await tab.centre(d, bubbles[1].name)];
  const points = [{ x: a.x, y: a.y, id: 1 }, { x: b.x, y: b.y, id: 2 }];
  await tab.cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: points });
  await tab.cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await tab.until("two pops", (d) => (d.state.pressed_count ?? 0) >= 2);
  // One short buzz a pop, the finger's tick, and none for the board's entry or its balloon.
  const buzzes = await tab.js("window.popjoyBuzzes");
  if (buzzes.length !== 2 || buzzes.some((ms) => !(ms >= 10 && ms <= 20)))
    throw new Error(`buzzes ${JSON.stringify(buzzes)} for two pops`);
  await tab.shot("board.png");
});

await check("the back navigation is the back key and the page stays", async () => {
  // A fresh tab: its history holds only the page, so an uncaught back would leave it.
  const other = await open();
  // Closed whatever happens: left open, it would keep the child's tab in the background, unpainted.
  try {
    await other.page.goto(url);
    await other.title();
    await other.js("window.popjoyMarker = 1; window.popjoyBacksSeen = 0; addEventListener('popstate', () => popjoyBacksSeen++)");
    // Each back is caught again: a child pressing it three times stays in the game.
    for (let i = 1; i <= 3; i++) {
      const going = other.page.goBack().catch(() => {});
      // The page's own listener counts the back first, then the game takes it (a page left ends the wait too).
      await other.wait(`back ${i} taken by the game`, `!window.popjoyMarker || (popjoyBacksSeen >= ${i} && Module.popjoyBacks === 0)`);
      await going;
    }
    const same = await other.js("window.popjoyMarker === 1").catch(() => false);
    if (!same || !other.page.url().startsWith(url)) throw new Error(`the page was left for ${other.page.url()}`);
    const backs = await other.js("Module.popjoyBacks");
    const d = await other.dump();
    if (d.label !== "awal") throw new Error(`after back the page shows ${d.label}`);
    if (backs !== 0) throw new Error(`${backs} backs were not taken by the game`);
    if (other.errors.length) throw new Error(other.errors.join(" | "));
  } finally {
    await other.page.close();
  }
});

await check("quitting in a page shows the title", async () => {
  await tab.page.reload();
  await tab.title();
  await tab.grown("btn_keluar1");
  await tab.tap("btn_keluar1");
  await tab.until("the exit screen", (d) => d.label === "iklannya");
  await tab.tap("btn_exitsekali");
  await tab.until("the title", (d) => d.label === "awal");
});

await check("a jigsaw won in the page is marked completed after a reload, which costs next to nothing", async () => {
  const n = 2, board = { x: 300, y: 150 };
  const button = `btnjigsaw${n}`;
  const frameOf = (d, name) => d.objects.find((o) => o.name === name)?.frame;
  // From the title the way a child goes: play, the jigsaw mode, its first page.
  async function toPageOne() {
    await tab.title();
    await tab.grown("btn_playmain");
    await tab.tap("btn_playmain");
    await tab.until("the menu", (d) => d.label === "menu");
    await tab.grown("btn_mulaijigsaw");
    await tab.tap("btn_mulaijigsaw");
    await tab.until("the first jigsaw page", (d) => d.label === "m_js1");
    await tab.grown(button);
    return tab.dump();
  }
  let d = await toPageOne();
  if (frameOf(d, button) !== 1 || d.state.completed[n - 1] !== false)
    throw new Error(`puzzle ${n} shows frame ${frameOf(d, button)}, completed ${d.state.completed[n - 1]} before it was played`);
  await tab.tap(button);
  await tab.until(`puzzle ${n}`, (d) => d.label === `js${n}`);
  await tab.grown(`btn_play_${n}`);
  await tab.tap(`btn_play_${n}`);
  await tab.until("the pieces scattered", (d) => d.state.playing);
  await tab.frames(20);  // every flight has landed

  // Each drag by one finger: press on a loose piece, lift it, carry it home, let go.
  // Pieces overlap where they land, so the one lifted is the one carried.
  const touch = (type, p) => tab.cdp.send("Input.dispatchTouchEvent", { type, touchPoints: p ? [{ x: p.x, y: p.y, id: 1 }] : [] });
  const box = await tab.canvas();
  const onStage = (x, y) => inBox(box, board.x + x, board.y + y);
  for (let tries = 0; tries < 20; tries++) {
    d = await tab.dump();
    const loose = d.state.pieces.filter((p) => !p.snapped);
    if (!loose.length) break;
    const aim = loose[0];
    await touch("touchStart", onStage(aim.x, aim.y));
    const lifted = (await tab.until(`${aim.name} lifted by a press on its centre`,
                                    (d) => d.state.pieces.some((p) => p.held))).state.pieces.find((p) => p.held);
    await touch("touchMove", onStage((aim.x + lifted.home_x) / 2, (aim.y + lifted.home_y) / 2));
    await tab.frames(2);
    await touch("touchMove", onStage(lifted.home_x, lifted.home_y));
    await tab.frames(2);
    await touch("touchEnd");
    await tab.frames(2);
    const dropped = (await tab.dump()).state.pieces.find((p) => p.name === lifted.name);
    if (!dropped.snapped) throw new Error(`${lifted.name} let go at home did not snap (at ${dropped.x}, ${dropped.y})`);
  }
  d = await tab.dump();
  if (d.state.snapped_count !== 9) throw new Error(`${d.state.snapped_count} of 9 pieces home`);
  await tab.until("the next control", (d) => d.objects.some((o) => o.name === `btn_nextplay1_${n}` && o.visible));
  await tab.frames(30);
  await tab.shot("jigsaw_won.png");

  // The win's own write, confirmed by the browser; if it never comes, the reload below shows what was lost.
  await tab.js("popjoyStorage.settled()");
  const stored = await tab.js(`new Promise((resolve) => {
    const open = indexedDB.open("popjoy");
    open.onerror = () => resolve(null);
    open.onsuccess = () => {
      const get = open.result.transaction("files").objectStore("files").get("p${n}.txt");
      get.onsuccess = () => resolve(get.result ? new TextDecoder().decode(get.result.bytes) : null);
      get.onerror = () => resolve(null);
    };
  })`);

  const logged = tab.logs.length;
  const start = wire();
  await tab.page.reload();
  d = await toPageOne();
  const bytes = wire() - start;
  // A launch that finds the thirty files it wrote says so, one line each.
  const kept = tab.logs.slice(logged).filter((t) => t.includes("sudah ada")).length;
  await tab.shot("page.png");
  if (frameOf(d, button) !== 2 || d.state.completed[n - 1] !== true)
    throw new Error(`after a reload puzzle ${n} shows frame ${frameOf(d, button)}, completed ${d.state.completed[n - 1]}` +
                    ` (the browser held ${JSON.stringify(stored)}; ${kept} of 30 progress files kept)`);
  if (kept !== 30) throw new Error(`${kept} of 30 progress files were kept`);
  const others = [1, 3, 4, 5, 6].filter((m) => frameOf(d, `btnjigsaw${m}`) !== 1);
  if (others.length) throw new Error(`puzzles ${others} are marked too`);
  if (bytes > secondLoadLimit) throw new Error(`the reload took ${bytes} bytes`);
  return `p${n}.txt held ${JSON.stringify(stored)} in the browser; the reload took ${bytes} bytes`;
});

await check("the grown-ups' corner behind its sum: sound and buzz switched off stay off after a reload", async () => {
  // A grown-up reads the sum from the dump and types it on the keys, wherever they stand.
  async function toCorner() {
    await tab.title();
    await tab.until("the quiet padlock", (d) => d.objects.some((o) => o.name === "btn_grownups" && o.visible), 3000);
    await tab.tap("btn_grownups");
    const gate = (await tab.until("the grown-ups' check", (d) => d.state.gate?.open === true, 3000)).state.gate;
    for (const digit of String(gate.a + gate.b)) await tab.tap(`gate_key${digit}`);
    return tab.until("the corner", (d) => d.label === "grownups", 3000);
  }
  await tab.page.reload();
  let d = await toCorner();
  if (d.state.sound !== true || d.state.vibration !== true) throw new Error(`the corner opens with ${JSON.stringify(d.state)}`);
  await tab.tap("btn_sound");
  await tab.until("sound off", (d) => d.state.sound === false, 3000);
  await tab.tap("btn_vibration");
  await tab.until("buzz off", (d) => d.state.vibration === false, 3000);
  await tab.shot("grownups.png");
  // The settings' own write, confirmed by the browser; if it never comes, the reload below shows what was lost.
  await tab.js("popjoyStorage.settled()");
  const stored = await tab.js(`new Promise((resolve) => {
    const open = indexedDB.open("popjoy");
    open.onerror = () => resolve(null);
    open.onsuccess = () => {
      const get = open.result.transaction("files").objectStore("files").get("settings.txt");
      get.onsuccess = () => resolve(get.result ? new TextDecoder().decode(get.result.bytes) : null);
      get.onerror = () => resolve(null);
    };
  })`);
  await tab.page.reload();
  d = await toCorner();
  if (d.state.sound !== false || d.state.vibration !== false)
    throw new Error(`after a reload the corner shows ${JSON.stringify(d.state)} (the browser held ${JSON.stringify(stored)})`);
  // Back on, as the page was, by the corner's own controls.
  await tab.tap("btn_sound");
  await tab.tap("btn_vibration");
  await tab.until("both on", (d) => d.state.sound === true && d.state.vibration === true, 3000);
  await tab.tap("btn_grownups_back");
  await tab.title();
  return `settings.txt held ${JSON.stringify(stored)}`;
});

await check("the page is installable: manifest, icons, service worker", async () => {
  const { installabilityErrors } = await tab.cdp.send("Page.getInstallabilityErrors");
  if (installabilityErrors.length) throw new Error(JSON.stringify(installabilityErrors));
  const manifest = await tab.js("fetch('manifest.webmanifest').then((r) => r.json())");
  const want = { display: "fullscreen", orientation: "landscape" };
  for (const [key, value] of Object.entries(want))
    if (manifest[key] !== value) throw new Error(`the manifest's ${key} is ${manifest[key]}`);
  if (!manifest.name || !/^#[0-9A-F]{6}$/i.test(manifest.theme_color) || !/^#[0-9A-F]{6}$/i.test(manifest.background_color))
    throw new Error("the manifest lacks a name or the game's colours");
  const sizes = await tab.js(`Promise.all(${JSON.stringify(manifest.icons)}.map((i) => new Promise((ok) => {
    const img = new Image(); img.onload = () => ok(i.purpose + " " + img.naturalWidth + "x" + img.naturalHeight + " " + i.sizes);
    img.onerror = () => ok(i.purpose + " broken " + i.src); img.src = i.src; })))`);
  for (const wanted of ["any 192x192 192x192", "any 512x512 512x512", "maskable 512x512 512x512"])
    if (!sizes.includes(wanted)) throw new Error(`no icon '${wanted}' among ${sizes.join(", ")}`);
  return sizes.join(", ");
});

await check("no console error", async () => {
  if (tab.errors.length) throw new Error(tab.errors.join(" | "));
});

await tab.page.close();

await check("after one visit, and after an update, the game plays with the network off", async () => {
  // A copy of the page that the test can update as a new build would.
  const copy = mkdtempSync(join(tmpdir(), "popjoy-page-"));
  cpSync(pageDir, copy, { recursive: true });
  // The network "off", for the page and its service worker alike (Chromium's own
  // offline switch leaves the service worker online): every request fails at once.
  let down = false;
  const local = await serve(copy, 0, { hold: () => (down ? Promise.reject(new Error("off")) : null) });
  const port = local.address().port;
  const visitor = await browser.newContext({ viewport: { width: 800, height: 480 }, hasTouch: true });
  const offline = async (t) => {
    down = true;
    await t.page.reload();
    await t.title();
    down = false;
  };
  try {
    const t = await open(visitor);
    await t.page.goto(`http://127.0.0.1:${port}/`);
    await t.title();
    await offline(t);

    // A new build: its service worker fetches it whole, then drops the old one.
    const next = newBuild(copy);
    await t.js("navigator.serviceWorker.getRegistration().then((r) => r.update())");
    await t.wait("the new build's cache alone", `caches.keys().then((k) => k.join() === 'popjoy-${next}')`);
    await offline(t);
  } finally {
    await visitor.close();
    local.close();
    rmSync(copy, { recursive: true, force: true });
  }
});

await check("a plain static server (no special headers) serves a page that plays", async () => {
  // On a port of its own choosing, which it names once it listens.
  const python = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", pageDir],
                       { stdio: ["ignore", "pipe", "ignore"] });
  const plain = await browser.newContext({ viewport: { width: 800, height: 480 }, hasTouch: true });
  try {
    const port = await new Promise((resolve, reject) => {
      let text = "";
      python.stdout.on("data", (d) => {
        text += d;
        const m = text.match(/port (\d+)/);
        if (m) resolve(Number(m[1]));
      });
      python.on("exit", (code) => reject(new Error(`python3 -m http.server ended (${code}): ${text}`)));
    });
    const t = await open(plain);
    await t.page.goto(`http://127.0.0.1:${port}/`);
    await t.title();
    if (!(await t.js("crossOriginIsolated"))) throw new Error("the page plays without isolation?");
    if (t.errors.length) throw new Error(t.errors.join(" | "));
  } finally {
    await plain.close();
    python.kill();
  }
});

await check("upright on a phone, a picture asks to turn it; the first tap takes the whole screen, sideways", async () => {
  const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  const local = await serve(pageDir);
  // Headless Chromium locks no orientation; what the page asks for is what can be seen.
  await phone.addInitScript(() => {
    ScreenOrientation.prototype.lock = function(orientation) {
      window.popjoyLocked = orientation;
      return Promise.reject(new DOMException("not on this device", "NotSupportedError"));
    };
  });
  try {
    const t = await open(phone);
    await t.page.goto(`http://127.0.0.1:${local.address().port}/`);
    await t.title();
    if (!(await t.js(shows("#turn svg")))) throw new Error("no picture asks to turn the phone");
    await t.shot("upright.png");
    await t.page.touchscreen.tap(195, 600);
    await t.wait("the whole screen", "!!document.fullscreenElement")
      .catch(() => { throw new Error("the first tap did not go full screen"); });
    await t.wait("the lock", "window.popjoyLocked").catch(() => {});
    const locked = await t.js("window.popjoyLocked || null");
    if (locked !== "landscape") throw new Error(`the page asked to lock ${locked}`);
    await t.page.setViewportSize({ width: 844, height: 390 });
    await t.wait("the turn picture to go", `!${shows("#turn svg")}`)
      .catch(() => { throw new Error("the turn picture stays on a phone held sideways"); });
  } finally {
    await phone.close();
    local.close();
  }
});

await check("a browser without WebAssembly shows a picture and a line for the parent, and downloads no game", async () => {
  const asked = [];
  const local = await serve(pageDir, 0, { sent: (path) => asked.push(path) });
  const bare = await browser.newContext({ viewport: { width: 800, height: 480 } });
  try {
    const t = await open(bare);
    await t.page.addInitScript(() => { delete window.WebAssembly; });
    await t.page.goto(`http://127.0.0.1:${local.address().port}/`);
    await t.wait("the picture", "!document.getElementById('sorry').hidden");
    if (!(await t.js(shows("#sorry .icon")))) throw new Error("no picture");
    const why = await t.js("document.getElementById('sorry-why').textContent");
    if (!/cannot run popjoy.*WebAssembly/.test(why)) throw new Error(`the line says '${why}'`);
    if (asked.some((p) => p.startsWith("/index."))) throw new Error(`the game was fetched: ${asked.join(" ")}`);
    await t.shot("no_webassembly.png");
  } finally {
    await bare.close();
    local.close();
  }
});

await browser.close();
await context.close();
rmSync(profile, { recursive: true, force: true });
console.log(`first load ${firstLoad} bytes`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
