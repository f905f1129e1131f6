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
  try {
    const note = await body();
    if (note === "skip") { skipped++; console.log(`skip ${name}`); return; }
    passed++;
    console.log(`ok   ${name}${note ? ` (${note})` : ""}`);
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
// A stage point on the page: the stage is letterboxed inside the canvas.
async function toPage(x, y) {
  const box = await page.locator("canvas").boundingBox();
  const s = Math.min(box.width / stage.w, box.height / stage.h);
  return { x: box.x + (box.width - stage.w * s) / 2 + x * s, y: box.y + (box.height - stage.h * s) / 2 + y * s };
}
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
  d = await until("two pops", (d) => (d.state.hitungpop_1 ?? d.state.hitungpop?.[1] ?? 0) >= 2, 3000);
  await page.screenshot({ path: join(outDir, "board.png") });
});

await check("progress written in the page survives a reload", async () => {
  // The first launch wrote its thirty files; a launch that finds them says so.
  const before = logs.length;
  await page.reload();
  await until("the title after the reload", (d) => d.label === "awal");
  const again = logs.slice(before).filter((t) => t.includes("sudah ada"));
  if (again.length !== 30) throw new Error(`${again.length} of 30 progress files were kept`);
  // And a changed slot is read back as it was stored.
  await page.evaluate(() => { FS.writeFile("/storage/p4.txt", "1"); Module.popjoySync(); });
  await page.waitForFunction(() => Module.popjoySaved > 0);
  await page.reload();
  const d = await until("the title after the second reload", (d) => d.label === "awal");
  if (d.state.indeksp_4 !== 1) throw new Error(`slot 4 reads ${d.state.indeksp_4} after a reload`);
  await page.screenshot({ path: join(outDir, "page.png"), fullPage: true });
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
  await touchTap("btn_keluar1");
  await until("the exit screen", (d) => d.label === "iklannya", 3000);
  await touchTap("btn_exitsekali");
  await until("the title", (d) => d.label === "awal", 3000);
});

await check("no console error", async () => {
  if (errors.length) throw new Error(errors.join(" | "));
});

await browser.close();
server.close();
console.log(`page interactive after ${loadMs} ms`);
console.log(`${passed} passed, ${failed} failed${skipped ? `, ${skipped} skipped` : ""}`);
process.exit(failed ? 1 : 0);
