// A tab of the game in Debian's Chromium, driven the way a child plays it: by
// touch, with everything it reads going through DevTools' Runtime.evaluate with
// no user gesture. Every wait is for a state of the page or the game, never for
// a time: a deadline only says what was waited for when it never came.
import { chromium } from "playwright-core";
import { spawn } from "node:child_process";
import { readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { finishPage } from "../../scripts/web/finish_page.mjs";
import { chromiumPath } from "./cdp.mjs";

export const stage = { w: 800, h: 480 };
// Every wait is for an event; this is only the safety net that ends a wait for
// something that never comes, long enough for a machine with every core busy.
export const patience = 120e3;

// The checks of one file: each runs and says how it went (ONLY=words runs those
// whose names hold the words); finish() prints the count and exits with it.
export function checks() {
  let passed = 0, failed = 0;
  return {
    async check(name, body) {
      if (process.env.ONLY && !name.includes(process.env.ONLY)) return;
      const start = Date.now();
      try {
        const note = await body();
        passed++;
        console.log(`ok   ${name}${note ? ` (${note})` : ""}, ${Date.now() - start} ms`);
      } catch (e) {
        failed++;
        console.log(`FAIL ${name}: ${e.message}`);
      }
    },
    finish() {
      console.log(`${passed} passed, ${failed} failed`);
      process.exit(failed ? 1 : 0);
    },
  };
}
// A phone held sideways, the way families hold one to play.
export const phone = { viewport: { width: 915, height: 412 }, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };
export const launchOptions = {
  executablePath: chromiumPath(),
  headless: true,
  // No GPU here: WebGL runs on SwiftShader only when allowed to. Sound waits for a
  // user activation, as on a phone.
  args: ["--enable-unsafe-swiftshader", "--autoplay-policy=document-user-activation-required"],
};

export function persistentPhone(profile) {
  return chromium.launchPersistentContext(profile, { ...launchOptions, ...phone });
}
export function browser() { return chromium.launch(launchOptions); }

export function inBox(box, x, y) {
  const s = Math.min(box.width / stage.w, box.height / stage.h);
  return { x: box.x + (box.width - stage.w * s) / 2 + x * s, y: box.y + (box.height - stage.h * s) / 2 + y * s };
}

// A tab with its console kept and its state read without a gesture.
export async function open(context, { outDir = null, init = null } = {}) {
  const page = await context.newPage();
  page.setDefaultTimeout(patience);
  if (init) await page.addInitScript(init);
  const tab = { page, errors: [], logs: [], cdp: await context.newCDPSession(page) };
  page.on("console", (m) => { tab.logs.push(m.text()); if (m.type() === "error") tab.errors.push(m.text()); });
  page.on("pageerror", (e) => tab.errors.push(String(e)));
  tab.js = async (expression) => {
    const r = await tab.cdp.send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true, userGesture: false });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description ?? r.exceptionDetails.text}`);
    return r.result.value;
  };
  tab.shot = async (file) => {
    if (!outDir) return;
    const { data } = await tab.cdp.send("Page.captureScreenshot", { format: "png" });
    writeFileSync(join(outDir, file), Buffer.from(data, "base64"));
  };
  tab.dump = () => tab.js("window.Module && Module.popjoyStarted ? JSON.parse(Module.UTF8ToString(Module._popjoy_dump())) : null");
  // Polls the game's dump until `test` holds.
  tab.until = async (what, test) => {
    const end = Date.now() + patience;
    for (;;) {
      const d = await tab.dump().catch(() => null);
      if (d && test(d)) return d;
      if (Date.now() > end) throw new Error(`never came: ${what}; on ${d ? d.label : "no game"}`);
      await page.waitForTimeout(50);
    }
  };
  // Polls a page expression until it is true.
  tab.wait = async (what, expression) => {
    const end = Date.now() + patience;
    for (;;) {
      const value = await tab.js(expression).catch(() => false);
      if (value) return value;
      if (Date.now() > end) throw new Error(`never came: ${what}`);
      await page.waitForTimeout(50);
    }
  };
  // The game's own ticks (60 a second), not the clock.
  tab.frames = async (k) => {
    const target = (await tab.dump()).tick + k;
    await tab.until(`tick ${target}`, (d) => d.tick >= target);
  };
  tab.grown = async (name) => {
    await tab.until(`'${name}'`, (d) => d.objects.some((o) => o.name === name && o.visible && o.bounds?.width > 0));
    await tab.frames(20);  // a control pops in with a wobble; a child taps it once it has grown
  };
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
  tab.touch = (type, p) => tab.cdp.send("Input.dispatchTouchEvent", { type, touchPoints: p ? [{ x: p.x, y: p.y, id: 1 }] : [] });
  tab.title = () => tab.until("the title", (d) => d.label === "awal");
  return tab;
}

// From the title the way a child goes: play, the jigsaw mode, its first page.
export async function toJigsawPage(tab) {
  await tab.title();
  await tab.grown("btn_playmain");
  await tab.tap("btn_playmain");
  await tab.until("the menu", (d) => d.label === "menu");
  await tab.grown("btn_mulaijigsaw");
  await tab.tap("btn_mulaijigsaw");
  return tab.until("the first jigsaw page", (d) => d.label === "m_js1");
}

// From the first jigsaw page: jigsaw n (1 to 6) played to its win by one finger,
// each piece pressed, carried home and let go. Returns once the win is in the game.
export async function winJigsaw(tab, n) {
  const board = { x: 300, y: 150 };
  await tab.grown(`btnjigsaw${n}`);
  await tab.tap(`btnjigsaw${n}`);
  await tab.until(`puzzle ${n}`, (d) => d.label === `js${n}`);
  await tab.grown(`btn_play_${n}`);
  await tab.tap(`btn_play_${n}`);
  await tab.until("the pieces scattered", (d) => d.state.playing);
  await tab.frames(20);  // every flight has landed
  const box = await tab.canvas();
  const onStage = (x, y) => inBox(box, board.x + x, board.y + y);
  for (let tries = 0; tries < 20; tries++) {
    const d = await tab.dump();
    const loose = d.state.pieces.filter((p) => !p.snapped);
    if (!loose.length) break;
    const aim = loose[0];
    await tab.touch("touchStart", onStage(aim.x, aim.y));
    const lifted = (await tab.until(`${aim.name} lifted`, (d) => d.state.pieces.some((p) => p.held))).state.pieces.find((p) => p.held);
    await tab.touch("touchMove", onStage(lifted.home_x, lifted.home_y));
    await tab.frames(2);
    await tab.touch("touchEnd");
    await tab.until(`${lifted.name} home`, (d) => d.state.pieces.find((p) => p.name === lifted.name)?.snapped);
  }
  return tab.until(`puzzle ${n} won`, (d) => d.state.snapped_count === 9);
}

// Back from won jigsaw n to the first jigsaw page the way a child goes: its next
// control (the back control hides at a win), then the next puzzle's back control,
// and from the second page its back arrow.
export async function backToPage(tab, n) {
  const next = n % 12 + 1;
  await tab.grown(`btn_nextplay1_${n}`);
  await tab.tap(`btn_nextplay1_${n}`);
  await tab.until(`puzzle ${next}`, (d) => d.label === `js${next}`);
  await tab.grown(`btn_kembalipuzzle1_${next}`);
  await tab.tap(`btn_kembalipuzzle1_${next}`);
  const page = await tab.until("a jigsaw page", (d) => d.label === "m_js1" || d.label === "m_js2");
  if (page.label === "m_js1") return page;
  await tab.grown("btn_backjigsaw2");
  await tab.tap("btn_backjigsaw2");
  return tab.until("the first jigsaw page", (d) => d.label === "m_js1");
}

// The frame of jigsaw n's button on its page: 2 marks a completed one.
export const marked = (d, n) => d.objects.find((o) => o.name === `btnjigsaw${n}`)?.frame === 2;

// A plain static server (python3 -m http.server): no special headers, dated
// files, no compression. On a port of its own choosing, which it names once it listens.
export async function plainServer(dir) {
  const python = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", dir],
                       { stdio: ["ignore", "pipe", "ignore"] });
  const port = await new Promise((resolve, reject) => {
    let text = "";
    python.stdout.on("data", (d) => {
      text += d;
      const m = text.match(/port (\d+)/);
      if (m) resolve(Number(m[1]));
    });
    python.on("exit", (code) => reject(new Error(`python3 -m http.server ended (${code}): ${text}`)));
  });
  return { url: `http://127.0.0.1:${port}/`, close: () => python.kill() };
}

// Makes the page in `dir` a new build: one file of the game changed and the page
// written around it again, uncompressed (the old build's .br and .gz go). Its id.
export function newBuild(dir) {
  const worker = join(dir, "index.worker.js");
  writeFileSync(worker, readFileSync(worker, "utf8") + `\n// build ${Date.now()}\n`);
  for (const f of readdirSync(dir)) if (/\.(br|gz)$/.test(f)) rmSync(join(dir, f));
  const source = join(dirname(fileURLToPath(import.meta.url)), "../..");
  return finishPage(dir, source, null, { assets: false, compress: false });
}
