// A child's wins in the page, on a phone held sideways, by touch: kept through a
// reload or a closed browser at the moment of the win, never undone by a second
// tab, carried over from what the earlier build stored, and a sign on the title
// where the browser keeps nothing. Each on this machine's server and on a plain
// static one (python3 -m http.server), side by side.
// usage: node tests/web/storage_test.mjs PAGE_DIR OUT_DIR
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { serve } from "../../scripts/web/serve.mjs";
import { backToPage, browser, checks, marked, open, persistentPhone, phone, plainServer, toJigsawPage, winJigsaw } from "./tab.mjs";

const [pageDir = "build/web/page", outDir = "build/web/test-output"] = process.argv.slice(2);
mkdirSync(outDir, { recursive: true });
const { check, finish } = checks();
const scratch = [];
const profileDir = () => { const d = mkdtempSync(join(tmpdir(), "popjoy-profile-")); scratch.push(d); return d; };


// The two hosts: this machine's server, and a plain one with no headers at all.
async function hosts() {
  const own = await serve(pageDir);
  const plain = await plainServer(pageDir);
  return [
    { name: "serve.mjs", url: `http://127.0.0.1:${own.address().port}/`, close: () => own.close() },
    { name: "plain host", url: plain.url, close: plain.close },
  ];
}

// What the origin's database holds for `file`, read beside the game.
const stored = (tab, file) => tab.js(`new Promise((done) => {
  const r = indexedDB.open("popjoy");
  r.onsuccess = () => {
    const get = r.result.transaction("files").objectStore("files").get(${JSON.stringify(file)});
    get.onsuccess = () => { r.result.close(); done(get.result ? new TextDecoder().decode(get.result.bytes) : null); };
  };
  r.onerror = () => done(null);
})`);

// Wins kept at once: jigsaws 1 to 5 won one after the other; after each the page
// is reloaded (odd ones) or the browser closed and opened again (even ones) the
// moment the win is in the game, and the page shows that jigsaw marked.
async function keptAtOnce(host) {
  const profile = profileDir();
  let context = await persistentPhone(profile);
  let tab = await open(context, { outDir });
  const kept = [];
  try {
    await tab.page.goto(host.url);
    await toJigsawPage(tab);
    for (let n = 1; n <= 5; n++) {
      await winJigsaw(tab, n);
      const how = n % 2 ? "reload" : "reopened browser";
      if (n % 2) {
        await tab.page.reload();
      } else {
        await context.close();
        context = await persistentPhone(profile);
        tab = await open(context, { outDir });
        await tab.page.goto(host.url);
      }
      const page = await toJigsawPage(tab);
      const completed = page.state.completed.map((c, i) => (c ? i + 1 : 0)).filter(Boolean);
      if (!marked(page, n)) throw new Error(`after a ${how} at the win of jigsaw ${n} the page marks ${JSON.stringify(completed)}`);
      kept.push(`${n} (${how})`);
    }
    if (tab.errors.length) throw new Error(tab.errors.join(" | "));
    return `kept: ${kept.join(", ")}`;
  } finally {
    await context.close();
  }
}

// Two tabs of one browser that both stand on the first jigsaw page before either
// wins: tab A wins jigsaw n, then tab B wins n + 1, each played while it is the
// tab in front (a tab behind draws nothing). B's page marks A's win when B comes
// back to it and A's page marks B's; three rounds, then a reload keeps all six.
async function twoTabs(host) {
  const context = await persistentPhone(profileDir());
  const front = async (t) => { await t.page.bringToFront(); return t; };
  try {
    const a = await open(context, { outDir }), b = await open(context, { outDir });
    for (const t of [a, b]) await (await front(t)).page.goto(host.url);
    await toJigsawPage(await front(a));
    await toJigsawPage(await front(b));
    for (const n of [1, 3, 5]) {
      await winJigsaw(await front(a), n);
      await winJigsaw(await front(b), n + 1);
      const pageB = await backToPage(b, n + 1);
      if (!marked(pageB, n)) throw new Error(`tab B's page does not mark tab A's win of jigsaw ${n} (${JSON.stringify(pageB.state.completed)})`);
      const pageA = await backToPage(await front(a), n);
      if (!marked(pageA, n + 1)) throw new Error(`tab A's page does not mark tab B's win of jigsaw ${n + 1}`);
    }
    for (const [t, which] of [[a, "A"], [b, "B"]]) {
      await (await front(t)).page.reload();
      const page = await toJigsawPage(t);
      const lost = [1, 2, 3, 4, 5, 6].filter((m) => !marked(page, m));
      if (lost.length)
        throw new Error(`after a reload tab ${which} does not mark jigsaws ${lost}; stored: ${
          JSON.stringify(await Promise.all(lost.map((m) => stored(t, `p${m}.txt`))))}`);
    }
    for (const t of [a, b]) if (t.errors.length) throw new Error(t.errors.join(" | "));
    return "jigsaws 1 to 6, three rounds";
  } finally {
    await context.close();
  }
}

// What the earlier build stored, as it stored it: Emscripten's IDBFS keeps the
// folder /storage as the database "/storage" (version 21), one record a file in
// the store FILE_DATA under its path, its bytes the Int8Array MEMFS held them in.
const earlierBuild = (wins) => `new Promise((done, fail) => {
  const r = indexedDB.open("/storage", 21);
  r.onupgradeneeded = () => r.result.createObjectStore("FILE_DATA").createIndex("timestamp", "timestamp", { unique: false });
  r.onsuccess = () => {
    const tx = r.result.transaction("FILE_DATA", "readwrite"), store = tx.objectStore("FILE_DATA");
    const when = new Date(Date.now() - 86400000);
    for (let n = 1; n <= 30; n++)
      store.put({ timestamp: when, mode: 33188, contents: new Int8Array(new TextEncoder().encode(${JSON.stringify(wins)}.includes(n) ? "1" : "0")) },
                "/storage/p" + n + ".txt");
    tx.oncomplete = () => { r.result.close(); done(); };
    tx.onerror = () => fail(tx.error);
  };
  r.onerror = () => fail(r.error);
})`;

async function carriedOver(host) {
  const context = await browser().then((b) => b.newContext(phone).then((c) => ({ b, c })));
  try {
    const tab = await open(context.c, { outDir });
    // The origin, before this build's first visit: a file of the page that is no page.
    await tab.page.goto(host.url + "icon-192.png");
    await tab.js(earlierBuild([3, 7]));
    await tab.page.goto(host.url);
    const title = await tab.title();
    const won = title.state.progress.map((v, i) => (v === 1 ? i + 1 : 0)).filter(Boolean);
    if (JSON.stringify(won) !== "[3,7]") throw new Error(`the title loads wins ${JSON.stringify(won)}, not [3,7]`);
    const page = await toJigsawPage(tab);
    if (!marked(page, 3) || marked(page, 1)) throw new Error(`the first page marks ${JSON.stringify(page.state.completed)}`);
    if ((await stored(tab, "p7.txt")) !== "1") throw new Error("p7.txt was not carried into this build's storage");
    return "jigsaws 3 and 7";
  } finally {
    await context.b.close();
  }
}

// A record written straight into the origin's database from the page, as a tab
// whose word never reached this one (frozen, or a browser without BroadcastChannel).
const writtenElsewhere = (file, text) => `new Promise((done, fail) => {
  const r = indexedDB.open("popjoy");
  r.onsuccess = () => {
    const tx = r.result.transaction("files", "readwrite");
    tx.objectStore("files").put({ bytes: new TextEncoder().encode(${JSON.stringify(text)}), at: Date.now() }, ${JSON.stringify(file)});
    tx.oncomplete = () => { r.result.close(); done(); };
    tx.onerror = () => fail(tx.error);
  };
})`;

await check("a save writes only its own file: a win stored by a tab this one never heard of stays", async () => {
  const own = await serve(pageDir);
  const context = await persistentPhone(profileDir());
  try {
    const tab = await open(context, { outDir });
    await tab.page.goto(`http://127.0.0.1:${own.address().port}/`);
    await toJigsawPage(tab);
    await tab.js(writtenElsewhere("p1.txt", "1"));
    await winJigsaw(tab, 2);
    await tab.page.reload();
    const page = await toJigsawPage(tab);
    if (!marked(page, 1) || !marked(page, 2))
      throw new Error(`after the win of jigsaw 2 and a reload: ${JSON.stringify(page.state.completed)}; p1.txt holds ${await stored(tab, "p1.txt")}`);
  } finally {
    await context.close();
    own.close();
  }
});

await check("a file made at start-up never replaces one another tab stored after this tab read the storage", async () => {
  let release;
  const held = new Promise((r) => { release = r; });
  const own = await serve(pageDir, 0, { hold: (path) => (path === "/index.data" ? held : null) });
  const context = await persistentPhone(profileDir());
  try {
    const tab = await open(context, { outDir });
    await tab.page.goto(`http://127.0.0.1:${own.address().port}/`);
    // The storage is read while the game downloads; the win lands before the game makes its files.
    await tab.wait("the storage read", "performance.getEntriesByName('popjoy:storage').length > 0");
    await tab.js(writtenElsewhere("p4.txt", "1"));
    release();
    const title = await tab.title();
    if (title.state.progress[3] !== 1) throw new Error(`the title loads slot 4 as ${title.state.progress[3]}; p4.txt holds ${await stored(tab, "p4.txt")}`);
    await tab.page.reload();
    if ((await tab.title()).state.progress[3] !== 1) throw new Error("after a reload slot 4 is lost");
  } finally {
    release();
    await context.close();
    own.close();
  }
});

await check("the title says 'kept' and shows no sign where the browser keeps", async () => {
  const [own] = await hosts().then((h) => { h[1].close(); return h; });
  const context = await persistentPhone(profileDir());
  try {
    const tab = await open(context, { outDir });
    await tab.page.goto(own.url);
    const d = await tab.title();
    const sign = d.objects.find((o) => o.name === "storage_sign");
    if (d.storage !== "kept" || !sign || sign.visible) throw new Error(`storage ${d.storage}, sign ${JSON.stringify(sign)}`);
    return `build ${d.build}`;
  } finally {
    await context.close();
    own.close();
  }
});

{
  const both = await hosts();
  for (const [what, scenario] of [["a win is kept through a reload or a closed browser at the moment of the win, 5 of 5", keptAtOnce],
                                  ["two tabs each winning a jigsaw keep both wins and each learns of the other's, 3 of 3", twoTabs],
                                  ["progress the earlier build stored survives the update", carriedOver]])
    await Promise.all(both.map((host) => check(`${what}, ${host.name}`, () => scenario(host))));
  both.forEach((h) => h.close());
}

// Where the browser keeps nothing, the game plays on and the title says so to a grown-up.
{
  const own = await serve(pageDir);
  const url = `http://127.0.0.1:${own.address().port}/`;
  const origin = url.slice(0, -1);
  const refusals = [
    ["site storage blocked", (profile) => {
      // Chromium's own setting: cookies and site data blocked for every site.
      mkdirSync(join(profile, "Default"), { recursive: true });
      writeFileSync(join(profile, "Default", "Preferences"),
                    JSON.stringify({ profile: { default_content_setting_values: { cookies: 2 } } }));
    }, null],
    ["a database by the game's name at another version, of another script", null, `new Promise((done) => {
      const r = indexedDB.open("popjoy", 7);
      r.onupgradeneeded = () => r.result.createObjectStore("notes");
      r.onsuccess = () => { r.result.close(); done(); };
    })`],
    ["a tiny quota", null, "quota"],
  ];
  for (const [what, prepareProfile, prepareOrigin] of refusals) {
    await check(`with ${what}, the title shows the sign and the dump says "not kept"`, async () => {
      const profile = profileDir();
      prepareProfile?.(profile);
      const context = await persistentPhone(profile);
      try {
        const tab = await open(context, { outDir });
        if (prepareOrigin) {
          await tab.page.goto(url + "icon-192.png");
          if (prepareOrigin === "quota") await tab.cdp.send("Storage.overrideQuotaForOrigin", { origin, quotaSize: 1 });
          else await tab.js(prepareOrigin);
        }
        await tab.page.goto(url);
        const d = await tab.title();
        const sign = d.objects.find((o) => o.name === "storage_sign");
        if (d.storage !== "not kept") throw new Error(`the dump says "${d.storage}"`);
        if (!sign?.visible || !(sign.bounds?.width > 0)) throw new Error(`the sign is not shown: ${JSON.stringify(sign)}`);
        await tab.shot(`not_kept_${refusals.findIndex((r) => r[0] === what)}.png`);
        return await tab.js("popjoyStorage.why()");
      } finally {
        await context.close();
      }
    });
  }
  own.close();
}

for (const d of scratch) rmSync(d, { recursive: true, force: true });
finish();
