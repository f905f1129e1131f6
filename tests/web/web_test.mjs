// The page in Debian's Chromium, played by touch the way a child plays it.
// usage: node tests/web/web_test.mjs PAGE_DIR OUT_DIR
import { chromium } from "playwright-core";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { serve } from "../../scripts/web/serve.mjs";

const [pageDir = "build/web/page", outDir = "build/web/test-output"] = process.argv.slice(2);
mkdirSync(outDir, { recursive: true });
const stage = { w: 800, h: 480 };
let passed = 0, failed = 0, skipped = 0;

const server = await serve(pageDir);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  // No GPU here: WebGL runs on SwiftShader only when allowed to.
  args: ["--enable-unsafe-swiftshader", "--no-sandbox", "--autoplay-policy=user-gesture-required"],
});
const context = await browser.newContext({ viewport: { width: 1000, height: 700 }, hasTouch: true });
const page = await context.newPage();
const errors = [];
page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
page.on("pageerror", (e) => errors.push(String(e)));
const logs = [];
page.on("console", (m) => logs.push(m.text()));

async function check(name, body) {
  const start = Date.now();
  try {
    const note = await body();
    if (note === "skip") { skipped++; console.log(`skip ${name}`); return; }
    passed++;
    console.log(`ok   ${name}${note ? ` (${note})` : ""}, ${Date.now() - start} ms`);
  } catch (e) {
    failed++;
    console.log(`FAIL ${name}: ${e.message}`);
  }
}

const dump = () => page.evaluate(() => (window.Module && Module.popjoyStarted ? JSON.parse(Module.UTF8ToString(Module._popjoy_dump())) : null));
async function until(what, test, ms = 10000) {
  const end = Date.now() + ms;
  for (;;) {
    const d = await dump();
    if (d && test(d)) return d;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}; on ${d ? d.label : "no game"}`);
    await page.waitForTimeout(50);
  }
}
// Waits for the game's own ticks (60 a second) rather than for the clock.
const tickNow = () => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._popjoy_dump())).tick);
async function frames(k) {
  const target = (await tickNow()) + k;
  await page.waitForFunction((t) => JSON.parse(Module.UTF8ToString(Module._popjoy_dump())).tick >= t, target,
                             { polling: "raf", timeout: 3000 });
}
// A control pops in with a wobble that lasts seconds; a child taps it once it has grown.
async function grown(name) {
  await until(`'${name}'`, (d) => d.objects.some((o) => o.name === name && o.visible && o.bounds?.width > 0), 3000);
  await frames(20);
}
// A stage point on the page: the stage is letterboxed inside the canvas.
function inBox(box, x, y) {
  const s = Math.min(box.width / stage.w, box.height / stage.h);
  return { x: box.x + (box.width - stage.w * s) / 2 + x * s, y: box.y + (box.height - stage.h * s) / 2 + y * s };
}
const toPage = async (x, y) => inBox(await page.locator("canvas").boundingBox(), x, y);
async function centre(d, name) {
  const o = d.objects.find((o) => o.name === name && o.visible);
  if (!o || !o.bounds) throw new Error(`no visible '${name}' on ${d.label}`);
  return toPage(o.bounds.x + o.bounds.width / 2, o.bounds.y + o.bounds.height / 2);
}
async function touchTap(name) {
  const p = await centre(await dump(), name);
  await page.touchscreen.tap(p.x, p.y);
}

let loadMs = 0;
await check("the title appears", async () => {
  const start = Date.now();
  await page.goto(url);
  await until("the title", (d) => d.label === "awal");
  loadMs = Date.now() - start;
  await page.waitForTimeout(1200);  // the play control's pop-in
  await page.screenshot({ path: join(outDir, "title.png") });
  return `interactive after ${loadMs} ms`;
});

await check("a touch tap on play opens the menu, and sound starts with it", async () => {
  const audio = () => page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : "none"));
  const before = await audio();
  // Headless Chromium lets sound start before a gesture, whatever its autoplay flag; a phone does not.
  await touchTap("btn_playmain");
  await page.waitForTimeout(100);
  const after = await audio();
  if (after !== "running") throw new Error(`sound is ${after} after the first touch (was ${before})`);
  await until("the menu", (d) => d.label === "menu", 3000);
  await page.waitForTimeout(1200);
  await page.screenshot({ path: join(outDir, "menu.png") });
  return `sound ${before} before the touch, ${after} after`;
});

await check("two fingers at once pop two bubbles of a board", async () => {
  await touchTap("btn_mulaipop");
  let d = await until("the board pages", (d) => d.label === "menupop", 3000);
  const board = d.objects.find((o) => o.name === "btn_kepop1");
  if (!board) return "skip";  // the boards are not in this build yet
  await touchTap("btn_kepop1");
  d = await until("board 1", (d) => d.label === "pop1", 3000);
  await page.waitForTimeout(600);
  d = await dump();
  const bubbles = d.objects.filter((o) => /^btn_pop\d+[a-z]_1$/.test(o.name) && o.visible && o.bounds);
  if (bubbles.length < 2) throw new Error("board 1 shows fewer than two bubbles");
  const [a, b] = [await centre(d, bubbles[0].name), await centre(d, bubbles[1].name)];
  const cdp = await context.newCDPSession(page);
  const points = [{ x: a.x, y: a.y, id: 1 }, { x: b.x, y: b.y, id: 2 }];
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: points });
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  d = await until("two pops", (d) => (d.state.pressed_count ?? 0) >= 2, 3000);
  await page.screenshot({ path: join(outDir, "board.png") });
});

await check("the back navigation is the back key and the page stays", async () => {
  // A fresh tab: its history holds only the page, so an uncaught back would leave it.
  const tab = await context.newPage();
  tab.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  const tabDump = () => tab.evaluate(() => (window.Module && Module.popjoyStarted ? JSON.parse(Module.UTF8ToString(Module._popjoy_dump())) : null));
  await tab.goto(url);
  const end = Date.now() + 10000;
  while (!((await tabDump()) || {}).label?.startsWith("awal")) {
    if (Date.now() > end) throw new Error("no title in the new tab");
    await tab.waitForTimeout(50);
  }
  await tab.evaluate(() => { window.popjoyMarker = 1; });
  // Each back is caught again: a child pressing it three times stays in the game.
  for (let i = 0; i < 3; i++) {
    await tab.goBack({ timeout: 1500 }).catch(() => {});
    await tab.waitForTimeout(200);
  }
  const same = await tab.evaluate(() => window.popjoyMarker === 1).catch(() => false);
  if (!same || !tab.url().startsWith(url)) throw new Error(`the page was left for ${tab.url()}`);
  const backs = await tab.evaluate(() => Module.popjoyBacks);
  const d = await tabDump();
  if (d.label !== "awal") throw new Error(`after back the page shows ${d.label}`);
  if (backs !== 0) throw new Error(`${backs} backs were not taken by the game`);
  await tab.close();
});

await check("quitting in a page shows the title", async () => {
  if ((await dump()).label !== "awal") {  // the board test leaves a board shown
    await page.reload();
    await until("the title", (d) => d.label === "awal");
  }
  await grown("btn_keluar1");
  await touchTap("btn_keluar1");
  await until("the exit screen", (d) => d.label === "iklannya", 3000);
  await touchTap("btn_exitsekali");
  await until("the title", (d) => d.label === "awal", 3000);
});

await check("a jigsaw won in the page is marked completed after a reload", async () => {
  const n = 2, board = { x: 300, y: 150 };
  const button = `btnjigsaw${n}`;
  const frameOf = (d, name) => d.objects.find((o) => o.name === name)?.frame;
  // From the title the way a child goes: play, the jigsaw mode, its first page.
  async function toPageOne() {
    await until("the title", (d) => d.label === "awal");
    await grown("btn_playmain");
    await touchTap("btn_playmain");
    await until("the menu", (d) => d.label === "menu", 3000);
    await grown("btn_mulaijigsaw");
    await touchTap("btn_mulaijigsaw");
    await until("the first jigsaw page", (d) => d.label === "m_js1", 3000);
    await grown(button);
    return dump();
  }
  let d = await toPageOne();
  if (frameOf(d, button) !== 1 || d.state.completed[n - 1] !== false)
    throw new Error(`puzzle ${n} shows frame ${frameOf(d, button)}, completed ${d.state.completed[n - 1]} before it was played`);
  await touchTap(button);
  await until(`puzzle ${n}`, (d) => d.label === `js${n}`, 3000);
  await grown(`btn_play_${n}`);
  await touchTap(`btn_play_${n}`);
  await until("the pieces scattered", (d) => d.state.playing, 3000);
  await frames(20);  // every flight has landed

  // Each drag by one finger: press on a loose piece, lift it, carry it home, let go.
  // Pieces overlap where they land, so the one lifted is the one carried.
  const cdp = await context.newCDPSession(page);
  const touch = (type, p) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: p ? [{ x: p.x, y: p.y, id: 1 }] : [] });
  const box = await page.locator("canvas").boundingBox();
  const onStage = (x, y) => inBox(box, board.x + x, board.y + y);
  const before = await page.evaluate(() => Module.popjoySaved);
  for (let tries = 0; tries < 20; tries++) {
    d = await dump();
    const loose = d.state.pieces.filter((p) => !p.snapped);
    if (!loose.length) break;
    const aim = loose[0];
    await touch("touchStart", onStage(aim.x, aim.y));
    const lifted = (await until(`${aim.name} lifted by a press on its centre`,
                                (d) => d.state.pieces.some((p) => p.held), 2000)).state.pieces.find((p) => p.held);
    await touch("touchMove", onStage((aim.x + lifted.home_x) / 2, (aim.y + lifted.home_y) / 2));
    await frames(2);
    await touch("touchMove", onStage(lifted.home_x, lifted.home_y));
    await frames(2);
    await touch("touchEnd");
    await frames(2);
    const dropped = (await dump()).state.pieces.find((p) => p.name === lifted.name);
    if (!dropped.snapped) throw new Error(`${lifted.name} let go at home did not snap (at ${dropped.x}, ${dropped.y})`);
  }
  d = await dump();
  if (d.state.snapped_count !== 9) throw new Error(`${d.state.snapped_count} of 9 pieces home`);
  await until("the next control", (d) => d.objects.some((o) => o.name === `btn_nextplay1_${n}` && o.visible), 3000);
  await frames(30);
  await page.screenshot({ path: join(outDir, "jigsaw_won.png") });

  // The write-through of the win; if it never comes, the reload below shows what was lost.
  await page.waitForFunction((b) => Module.popjoySaved > b, before, { timeout: 3000 }).catch(() => {});
  const stored = await page.evaluate((file) => new Promise((resolve) => {
    const open = indexedDB.open("/storage");
    open.onerror = () => resolve(null);
    open.onsuccess = () => {
      const get = open.result.transaction("FILE_DATA").objectStore("FILE_DATA").get(file);
      get.onsuccess = () => resolve(get.result ? new TextDecoder().decode(get.result.contents) : null);
      get.onerror = () => resolve(null);
    };
  }), `/storage/p${n}.txt`);

  const logged = logs.length;
  await page.reload();
  d = await toPageOne();
  // A launch that finds the thirty files it wrote says so, one line each.
  const kept = logs.slice(logged).filter((t) => t.includes("sudah ada")).length;
  await page.screenshot({ path: join(outDir, "page.png") });
  if (frameOf(d, button) !== 2 || d.state.completed[n - 1] !== true)
    throw new Error(`after a reload puzzle ${n} shows frame ${frameOf(d, button)}, completed ${d.state.completed[n - 1]}` +
                    ` (the browser held ${JSON.stringify(stored)}; ${kept} of 30 progress files kept)`);
  if (kept !== 30) throw new Error(`${kept} of 30 progress files were kept`);
  const others = [1, 3, 4, 5, 6].filter((m) => frameOf(d, `btnjigsaw${m}`) !== 1);
  if (others.length) throw new Error(`puzzles ${others} are marked too`);
  return `p${n}.txt held ${JSON.stringify(stored)} in the browser`;
});

await check("no console error", async () => {
  if (errors.length) throw new Error(errors.join(" | "));
});

await browser.close();
server.close();
console.log(`page interactive after ${loadMs} ms`);
console.log(`${passed} passed, ${failed} failed${skipped ? `, ${skipped} skipped` : ""}`);
process.exit(failed ? 1 : 0);
