// The page's ads on a phone held sideways, played by touch, against a stand-in
// for the network's ad script that records every call (stub-ads.js): a page
// built with a publisher id loads it with the child-directed configuration in
// force from the first request on, shows one banner on the title and none on
// the menu a pop-it page's home control leads to, holds the game still and
// silent through an ad break at a slot and lets it play after, and plays on
// without ads where the script is blocked or throws. The default page asks for
// no ad script at all, and the service worker keeps no ad traffic.
// usage: node tests/web/ads_test.mjs PAGE_DIR OUT_DIR
import { copyFileSync, cpSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { finishPage } from "../../scripts/web/finish_page.mjs";
import { serve } from "../../scripts/web/serve.mjs";
import { browser, checks, inBox, open, phone } from "./tab.mjs";

const [pageDir = "build/web/page", outDir = "build/web/test-output"] = process.argv.slice(2);
mkdirSync(outDir, { recursive: true });
const { check, finish } = checks();
const here = dirname(fileURLToPath(import.meta.url));

// The page built again with the publisher's settings a release would give, its
// script pointed at the stub beside it.
const client = "ca-pub-1234567890123456";
const adPage = mkdtempSync(join(tmpdir(), "popjoy-ads-page-"));
cpSync(pageDir, adPage, { recursive: true });
copyFileSync(join(here, "stub-ads.js"), join(adPage, "stub-ads.js"));
finishPage(adPage, join(here, "../.."), null, {
  assets: false, compress: false,
  ads: { client, bannerUnit: "1234567890", admobInterstitialUnit: "", test: true, script: "/stub-ads.js" },
});
const adServer = await serve(adPage);
const adUrl = `http://127.0.0.1:${adServer.address().port}/`;
const plainServer = await serve(pageDir);
const plainUrl = `http://127.0.0.1:${plainServer.address().port}/`;
const chromium = await browser();

// A fresh phone with the stub's instructions in place before the page runs.
async function phoneTab(stub = {}, options = {}) {
  const context = await chromium.newContext({ ...phone, ...options });
  const tab = await open(context, { outDir, init: `window.popjoyStub = ${JSON.stringify(stub)};` });
  tab.close = () => context.close();
  tab.calls = () => tab.js("window.popjoyStub && popjoyStub.calls ? popjoyStub.calls : []");
  // The banners on the page, shown or not, with their boxes.
  tab.banners = () => tab.js(`[...document.querySelectorAll(".popjoy-banner")].map((b) => {
    const r = b.getBoundingClientRect();
    return { shown: getComputedStyle(b).display !== "none" && getComputedStyle(b).visibility !== "hidden" && r.width > 0, x: r.x, y: r.y, width: r.width, height: r.height,
             filled: !!b.querySelector(".stub-banner") };
  })`);
  tab.sound = () => tab.js("Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'");
  // Waits for the browser to draw `n` more frames (an event, not a time).
  tab.animationFrames = (n) => tab.js(`new Promise((done) => { let k = 0; (function f() { if (++k > ${n}) done(); else requestAnimationFrame(f); })(); })`);
  return tab;
}

const go = async (tab, control, label) => {
  await tab.grown(control);
  await tab.tap(control);
  return tab.until(`'${label}'`, (d) => d.label === label);
};
const toBoardPage = async (tab) => {
  await tab.title();
  await go(tab, "btn_playmain", "menu");
  return go(tab, "btn_mulaipop", "menupop");
};
const toBoardOne = async (tab) => {
  await toBoardPage(tab);
  return go(tab, "btn_kepop1", "pop1");
};

// No armed control of the screen shown lies under a banner on show.
async function clearOfControls(tab) {
  const d = await tab.dump();
  const box = await tab.canvas();
  for (const banner of (await tab.banners()).filter((b) => b.shown)) {
    for (const o of d.objects.filter((o) => o.visible && o.armed.length && o.bounds?.width > 0)) {
      const a = inBox(box, o.bounds.x, o.bounds.y), b = inBox(box, o.bounds.x + o.bounds.width, o.bounds.y + o.bounds.height);
      if (a.x < banner.x + banner.width && b.x > banner.x && a.y < banner.y + banner.height && b.y > banner.y)
        throw new Error(`the banner at ${JSON.stringify(banner)} covers ${o.name} on ${d.label}`);
    }
  }
}

const childDirected = {
  tag: { "data-tag-for-child-directed-treatment": "1", "data-tag-for-under-age-of-consent": "1", "data-max-ad-content-rating": "G",
         "data-adtest": "on" },
  queue: { tagForChildDirectedTreatment: 1, tagForUnderAgeOfConsent: 1, maxAdContentRating: "G", requestNonPersonalizedAds: 1 },
};
function carriesChildDirected(call) {
  for (const [name, value] of Object.entries(childDirected.tag))
    if (call.config.tag[name] !== value) throw new Error(`${call.call} has ${name}=${call.config.tag[name]}, not ${value}`);
  for (const [name, value] of Object.entries(childDirected.queue))
    if (call.config.queue[name] !== value) throw new Error(`${call.call} made with ${name}=${call.config.queue[name]}, not ${value}`);
}

await check("the ad script's first request and every one after carry the child-directed configuration, in test mode", async () => {
  const tab = await phoneTab();
  try {
    await tab.page.goto(adUrl);
    await tab.title();
    await tab.wait("the banner asked for", "popjoyStub.calls.some((c) => c.call === 'banner')");
    const calls = await tab.calls();
    if (calls[0].call !== "script") throw new Error(`the first call is ${calls[0].call}`);
    if (calls[0].src !== `${adUrl}stub-ads.js?client=${client}`) throw new Error(`the script came from ${calls[0].src}`);
    if (calls[0].config.tag["data-ad-client"] !== client || calls[0].config.tag["data-adbreak-test"] !== "on")
      throw new Error(`the script's tag says ${JSON.stringify(calls[0].config.tag)}`);
    for (const call of calls) carriesChildDirected(call);
    return calls.map((c) => c.call).join(", ");
  } finally {
    await tab.close();
  }
});

await check("the title shows one banner, clear of every control; the menu a pop-it page's home control leads to shows none", async () => {
  const tab = await phoneTab();
  try {
    await tab.page.goto(adUrl);
    await tab.title();
    await tab.wait("the banner filled", "document.querySelector('.popjoy-banner .stub-banner')");
    await tab.grown("btn_playmain");
    let banners = await tab.banners();
    if (banners.filter((b) => b.shown).length !== 1) throw new Error(`the title shows ${JSON.stringify(banners)}`);
    await clearOfControls(tab);
    await tab.shot("ads_title_banner.png");
    await toBoardPage(tab);
    await tab.grown("btn_kembalimenupop1");
    if ((await tab.banners()).filter((b) => b.shown).length !== 1) throw new Error("the board page shows no banner");
    await clearOfControls(tab);
    await go(tab, "btn_kembalimenupop1", "menu");
    banners = await tab.banners();
    if (banners.some((b) => b.shown)) throw new Error(`the menu shows ${JSON.stringify(banners)}`);
    // Back on the title a new banner replaces the old one: never two.
    await go(tab, "btn_kembalimenudepan", "awal");
    await tab.wait("the second banner filled", "document.querySelectorAll('.popjoy-banner .stub-banner').length >= 1 && popjoyStub.calls.filter((c) => c.call === 'banner').length === 2");
    banners = await tab.banners();
    if (banners.length !== 1 || !banners[0].shown) throw new Error(`the title again has ${JSON.stringify(banners)}`);
  } finally {
    await tab.close();
  }
});

await check("leaving board 1 by its back control asks one break named after its slot; the game stands still and silent through it and plays after", async () => {
  const tab = await phoneTab({ breaks: "hold" });
  try {
    await tab.page.goto(adUrl);
    await toBoardOne(tab);
    await tab.grown("btn_menupi_1");
    if ((await tab.sound()) !== "running") throw new Error(`the sound is ${await tab.sound()} before the break`);
    await tab.tap("btn_menupi_1");
    await tab.wait("the ad shown", "popjoyStub.open");
    const breaks = (await tab.calls()).filter((c) => c.call === "adBreak");
    if (breaks.length !== 1 || breaks[0].name !== "mc_intersitial" || breaks[0].type !== "next")
      throw new Error(`the breaks asked: ${JSON.stringify(breaks)}`);
    carriesChildDirected(breaks[0]);
    const held = await tab.dump();
    if (held.label !== "menupop") throw new Error(`under the ad the game is on ${held.label}`);
    await tab.animationFrames(30);
    const later = await tab.dump();
    if (JSON.stringify(later.objects) !== JSON.stringify(held.objects)) throw new Error("the game moved under the ad");
    if ((await tab.sound()) !== "suspended") throw new Error(`the sound is ${await tab.sound()} under the ad`);
    await tab.shot("ads_break.png");
    await tab.js("popjoyStub.close()");
    await tab.until("the page's controls moving again", (d) => JSON.stringify(d.objects) !== JSON.stringify(held.objects));
    await tab.wait("the sound back", "Module.SDL2.audioContext.state === 'running'");
    await go(tab, "btn_kepop1", "pop1");
    if ((await tab.calls()).filter((c) => c.call === "adBreak").length !== 1) throw new Error("a second break without a slot asking");
  } finally {
    await tab.close();
  }
});

await check("a break with no ad leaves the game playing as if the slot had nothing loaded, while it waits for the answer and after", async () => {
  const tab = await phoneTab({ breaks: "none" });
  try {
    await tab.page.goto(adUrl);
    await toBoardOne(tab);
    await tab.tap("btn_menupi_1");
    await tab.wait("the break asked for", "popjoyStub.unanswered === 'mc_intersitial'");
    const d = await tab.until("the board page", (d) => d.label === "menupop");
    await tab.until("the page's controls moving before the answer", (e) => JSON.stringify(e.objects) !== JSON.stringify(d.objects));
    if ((await tab.sound()) !== "running") throw new Error(`the sound is ${await tab.sound()} before the answer`);
    await tab.js("popjoyStub.answer()");
    await go(tab, "btn_kepop1", "pop1");
    if ((await tab.sound()) !== "running") throw new Error(`the sound is ${await tab.sound()} after the answer`);
  } finally {
    await tab.close();
  }
});

// What the stub recorded: nothing where it never ran, its own start where it threw.
for (const [what, stub, route, recorded] of [["blocked", {}, true, ""], ["throwing", { throws: true }, false, "script, adConfig"]]) {
  await check(`with the ad script ${what} the game plays on with no ads`, async () => {
    // A blocker stops the request in the browser: the page's own service worker never sees it.
    const tab = await phoneTab(stub, route ? { serviceWorkers: "block" } : {});
    try {
      if (route) await tab.page.route((u) => u.pathname === "/stub-ads.js", (r) => r.abort("blockedbyclient"));
      await tab.page.goto(adUrl);
      await toBoardOne(tab);
      await tab.tap("btn_menupi_1");
      await tab.until("the board page", (d) => d.label === "menupop");
      await go(tab, "btn_kepop1", "pop1");
      if ((await tab.banners()).some((b) => b.shown)) throw new Error("a banner shows");
      const calls = (await tab.calls()).map((c) => c.call).join(", ");
      if (calls !== recorded) throw new Error(`the stub recorded "${calls}"`);
      const broken = tab.errors.filter((e) => !/ad script|stub-ads|ERR_BLOCKED/.test(e));
      if (broken.length) throw new Error(`the page said: ${broken.join("; ")}`);
    } finally {
      await tab.close();
    }
  });
}

await check("the default page asks for no ad script", async () => {
  const tab = await phoneTab();
  const asked = [];
  tab.page.on("request", (r) => asked.push(r.url()));
  try {
    await tab.page.goto(plainUrl);
    await toBoardOne(tab);
    await tab.tap("btn_menupi_1");
    await tab.until("the board page", (d) => d.label === "menupop");
    const own = new Set(["", "index.js", "index.wasm", "index.data", "sounds.data", "index.worker.js", "sw.js",
                         "manifest.webmanifest", "icon-192.png"]);
    const other = asked.filter((u) => !u.startsWith("blob:") && !own.has(u.startsWith(plainUrl) ? u.slice(plainUrl.length) : u));
    if (other.length) throw new Error(`the page asked for ${other.join(", ")}`);
    if (await tab.js("'adsbygoogle' in window || !!document.querySelector('.popjoy-banner')")) throw new Error("an ad queue or banner is there");
  } finally {
    await tab.close();
  }
});

await check("the service worker passes the ad script through and keeps none of it", async () => {
  const tab = await phoneTab();
  try {
    await tab.page.goto(adUrl);
    await tab.title();
    await tab.wait("the page under its service worker", "navigator.serviceWorker.controller");
    const through = new Promise((done) => tab.page.on("response", (r) => { if (r.url().includes("stub-ads.js")) done(r.fromServiceWorker()); }));
    await tab.page.reload();
    await tab.title();
    if (!(await through)) throw new Error("the ad script did not come through the service worker");
    const kept = await tab.js(`(async () => { const all = []; for (const k of await caches.keys())
      for (const r of await (await caches.open(k)).keys()) all.push(r.url); return all; })()`);
    if (kept.some((u) => u.includes("stub-ads"))) throw new Error(`the worker keeps ${kept.filter((u) => u.includes("stub-ads"))}`);
  } finally {
    await tab.close();
  }
});

await chromium.close();
adServer.close();
plainServer.close();
rmSync(adPage, { recursive: true, force: true });
finish();
