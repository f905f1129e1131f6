// How the page loads, seen from the phone: the bar goes on moving after the last
// byte, through the steps of the start, and the sounds, which come after the
// rest (the title needs none), are heard once they are in.
// usage: node tests/web/load_test.mjs PAGE_DIR OUT_DIR
import { mkdirSync } from "node:fs";
import { serve } from "../../scripts/web/serve.mjs";
import { browser, checks, open, phone } from "./tab.mjs";

const [pageDir = "build/web/page", outDir = "build/web/test-output"] = process.argv.slice(2);
mkdirSync(outDir, { recursive: true });
const { check, finish } = checks();
let holding = null;
const own = await serve(pageDir, 0, { hold: (path) => (holding && path === holding.path ? holding.promise : null) });
const url = `http://127.0.0.1:${own.address().port}/`;
const visitors = await browser();

await check("after the last byte the bar still moves, at each step of the start, up to the full bar", async () => {
  const context = await visitors.newContext(phone);
  // The bar's width as the page sets it, with the steps it has marked by then.
  const tab = await open(context, { init: () => {
    window.popjoyBar = [];
    new MutationObserver(() => {
      const bar = document.getElementById("progress");
      window.popjoyBar.push([parseFloat(bar.style.width), performance.getEntriesByType("mark").map((m) => m.name)]);
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ["style"] });
  } });
  try {
    await tab.page.goto(url);
    await tab.title();
    const widths = await tab.js("window.popjoyBar");
    for (let i = 1; i < widths.length; i++)
      if (widths[i][0] < widths[i - 1][0]) throw new Error(`the bar went back from ${widths[i - 1][0]} to ${widths[i][0]} %`);
    if (widths[widths.length - 1]?.[0] !== 100) throw new Error(`the bar ends at ${widths[widths.length - 1]?.[0]} %`);
    // From the module's threads ready (every byte of the start is in by then) to the first frames.
    const starting = widths.filter(([w, marks]) => marks.includes("popjoy:runtime") && !marks.includes("popjoy:drawn") && w < 100);
    const shown = [...new Set(starting.map(([w]) => w))];
    if (shown.length < 2) throw new Error(`between the last byte and the first frames the bar showed ${JSON.stringify(shown)} %`);
    return `${shown.join(" %, ")} %, then 100 %`;
  } finally {
    await context.close();
  }
});

await check("the sounds, held back until the title is up, are heard at the first cue after they come", async () => {
  const context = await visitors.newContext(phone);
  let release;
  holding = { path: "/sounds.data", promise: new Promise((r) => { release = r; }) };
  // What the game mixes into the page's sound output, read as each buffer is filled
  // (an analyser on the output hears nothing at times in a headless browser).
  const tab = await open(context, { init: () => {
    window.popjoyLoudest = 0;
    const make = AudioContext.prototype.createScriptProcessor;
    AudioContext.prototype.createScriptProcessor = function(...args) {
      const node = make.apply(this, args);
      let handler = null;
      Object.defineProperty(node, "onaudioprocess", {
        get: () => handler,
        set: (fill) => {
          handler = fill;
          node.addEventListener("audioprocess", (e) => {
            fill.call(node, e);
            for (const v of e.outputBuffer.getChannelData(0)) window.popjoyLoudest = Math.max(window.popjoyLoudest, Math.abs(v));
          });
        },
      });
      return node;
    };
  } });
  try {
    await tab.page.goto(url);
    await tab.title();
    release();
    await tab.wait("the sounds in", "Module.popjoySoundsIn === true");
    await tab.grown("btn_playmain");
    await tab.tap("btn_playmain");
    await tab.until("the menu", (d) => d.label === "menu");
    const before = await tab.js("window.popjoyLoudest");
    if (before !== 0) throw new Error(`sound was mixed before any cue (${before})`);
    await tab.grown("btn_mulaipop");
    await tab.tap("btn_mulaipop");  // the board pages open with a balloon's sound
    await tab.until("the board pages", (d) => d.label === "menupop");
    const loudest = await tab.wait("the balloon heard", "window.popjoyLoudest > 0.05 && window.popjoyLoudest");
    if (tab.errors.length) throw new Error(tab.errors.join(" | "));
    return `peak ${loudest.toFixed(2)}`;
  } finally {
    release();
    holding = null;
    await context.close();
  }
});

await visitors.close();
own.close();
finish();
