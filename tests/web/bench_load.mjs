// How the page loads on a slow phone: the network at 1.6 Mbit/s with 150 ms latency
// and the CPU 4× slower (Chromium's own throttling, on every target the page makes),
// a phone held sideways. Reports, for a first load, a second load and a load with
// the network off: bytes over the wire, the time to the first picture (the first
// frame that is not one flat colour), to the title, the longest the progress
// bar stood still before it (read off the frames the screen showed, so a bar the
// compositor moves while the page itself is busy counts as moving), and the wasm
// memory the page holds at rest on the title.
// usage: node tests/web/bench_load.mjs PAGE_DIR [--runs N] [--plain] [--fast]
//   --plain  serve with python3 -m http.server (no special headers, no compression)
//   --fast   no throttling
import { spawn } from "node:child_process";
import { createServer, connect } from "node:net";
import { inflateSync } from "node:zlib";
import { serve } from "../../scripts/web/serve.mjs";
import { launch } from "./cdp.mjs";

const argv = process.argv.slice(2);
const pageDir = argv.find((a) => !a.startsWith("--") && !/^\d+$/.test(a)) || "build/web/page";
const runs = Number(argv[argv.indexOf("--runs") + 1]) || 3;
const plain = argv.includes("--plain");
const throttled = !argv.includes("--fast");
const network = { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8 };
const phone = { width: 915, height: 412, deviceScaleFactor: 2.625, mobile: true };

// The server behind a counting proxy, so bytes are counted the same whatever serves them.
async function startServer() {
  let upstreamPort, stop;
  if (plain) {
    upstreamPort = 8000 + Math.floor(Math.random() * 1000);
    const py = spawn("python3", ["-m", "http.server", String(upstreamPort), "--bind", "127.0.0.1", "--directory", pageDir],
                     { stdio: "ignore" });
    await new Promise((r) => setTimeout(r, 800));
    stop = () => py.kill();
  } else {
    const server = await serve(pageDir);
    upstreamPort = server.address().port;
    stop = () => server.close();
  }
  const tally = { bytes: 0, requests: [] };
  const proxy = createServer((client) => {
    const upstream = connect(upstreamPort, "127.0.0.1");
    client.on("data", (d) => {
      for (const m of d.toString("latin1").matchAll(/(?:^|\r\n)(?:GET|HEAD|POST) (\S+) HTTP\/1\.[01]\r\n/g)) tally.requests.push(m[1]);
      upstream.write(d);
    });
    upstream.on("data", (d) => { tally.bytes += d.length; client.write(d); });
    const end = () => { client.destroy(); upstream.destroy(); };
    client.on("close", end).on("error", end);
    upstream.on("close", end).on("error", end);
  });
  await new Promise((r) => proxy.listen(0, "127.0.0.1", r));
  return { url: `http://127.0.0.1:${proxy.address().port}/`, tally, stop: () => { proxy.close(); stop(); } };
}

// Enough of PNG for Chromium's screencast frames: 8-bit RGB or RGBA, not interlaced.
function decodePng(png) {
  const width = png.readUInt32BE(16), height = png.readUInt32BE(20), type = png[25];
  const channels = type === 6 ? 4 : 3;
  const parts = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at), kind = png.toString("latin1", at + 4, at + 8);
    if (kind === "IDAT") parts.push(png.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(parts));
  const stride = width * channels, rows = [];
  let prev = new Uint8Array(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const row = new Uint8Array(stride);
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? row[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      row[i] = (line[i] + pred) & 255;
    }
    rows.push(row);
    prev = row;
  }
  return { width, height, channels, pixel: (x, y) => rows[y].subarray(x * channels, x * channels + 3) };
}

function flatColour(image) {
  const first = image.pixel(0, 0);
  for (let y = 0; y < image.height; y++)
    for (let x = 0; x < image.width; x++) {
      const px = image.pixel(x, y);
      if (Math.abs(px[0] - first[0]) + Math.abs(px[1] - first[1]) + Math.abs(px[2] - first[2]) > 24) return false;
    }
  return true;
}

// How much of the bar is filled, in frame pixels along its middle: the fill runs
// pink to orange to yellow, the empty bar is cream (#FFF6E0).
function barLength(image, box) {
  const y = Math.round(box.y + box.height / 2);
  if (y < 0 || y >= image.height) return 0;
  let filled = 0;
  for (let x = Math.max(0, Math.round(box.x)); x < Math.min(image.width, Math.round(box.x + box.width)); x++) {
    const [r, g, b] = image.pixel(x, y);
    if (r > 200 && (g < 225 || b < 200)) filled++;
  }
  return filled;
}

async function oneRun() {
  const server = await startServer();
  const cdp = await launch();
  const sessions = new Map();  // sessionId -> target type
  let page = null, offline = false;
  const condition = () => ({ ...network, offline });
  cdp.on(async (m) => {
    if (m.method !== "Target.attachedToTarget") return;
    const { sessionId, targetInfo } = m.params;
    sessions.set(sessionId, targetInfo.type);
    // Sent in one go: a target waiting for the debugger may answer only once it runs.
    const calls = [];
    const send = (method, params) => calls.push(cdp.send(method, params, sessionId).catch(() => {}));
    if (["page", "service_worker", "worker", "shared_worker"].includes(targetInfo.type)) {
      send("Network.enable");
      if (throttled || offline) send("Network.emulateNetworkConditions", condition());
      if (throttled) send("Emulation.setCPUThrottlingRate", { rate: 4 });
      send("Target.setAutoAttach", { autoAttach: true, waitForDebuggerOnStart: true, flatten: true });
    }
    if (targetInfo.type === "page" && !page) {
      send("Page.enable");
      send("Emulation.setDeviceMetricsOverride", phone);
      send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
    }
    send("Runtime.runIfWaitingForDebugger");
    await Promise.all(calls);
    if (targetInfo.type === "page" && !page) page = sessionId;
  });
  await cdp.send("Target.setAutoAttach", { autoAttach: true, waitForDebuggerOnStart: true, flatten: true });
  while (!page) await new Promise((r) => setTimeout(r, 20));

  let pictureAt = null, navigatedAt = 0, barBox = null, bar = [], decodedAt = 0;
  cdp.on((m) => {
    if (m.method !== "Page.screencastFrame" || m.sessionId !== page) return;
    cdp.send("Page.screencastFrameAck", { sessionId: m.params.sessionId }, page).catch(() => {});
    const at = m.params.metadata.timestamp ? m.params.metadata.timestamp * 1000 : Date.now();
    // A frame each tenth of a second is enough to see a bar stand, and keeps this process free.
    if (at <= navigatedAt || at - decodedAt < 100) return;
    decodedAt = at;
    const image = decodePng(Buffer.from(m.params.data, "base64"));
    if (pictureAt === null && !flatColour(image)) pictureAt = at;
    if (barBox) {
      const scale = image.width / phone.width;
      bar.push([at, barLength(image, { x: barBox.x * scale, y: barBox.y * scale, width: barBox.width * scale, height: barBox.height * scale })]);
    }
  });
  // Wide enough that a bar creeping on moves a pixel in well under a second.
  await cdp.send("Page.startScreencast", { format: "png", maxWidth: 480, maxHeight: 480 }, page);

  const label = async () => (await cdp.send("Runtime.evaluate", {
    expression: "window.Module && Module.popjoyStarted ? JSON.parse(Module.UTF8ToString(Module._popjoy_dump())).label : null",
    returnByValue: true, userGesture: false,
  }, page).catch(() => ({ result: {} }))).result.value;

  async function load(limitMs) {
    await cdp.send("Page.navigate", { url: "about:blank" }, page);
    await new Promise((r) => setTimeout(r, 500));
    server.tally.bytes = 0;
    server.tally.requests = [];
    pictureAt = null;
    barBox = null;
    bar = [];
    navigatedAt = Date.now();
    await cdp.send("Page.navigate", { url: server.url }, page);
    let titleMs = null;
    while (Date.now() - navigatedAt < limitMs) {
      if (!barBox) barBox = (await cdp.send("Runtime.evaluate", {
        expression: "(() => { const b = document.querySelector('#loader .bar'); if (!b) return null; const r = b.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; })()",
        returnByValue: true, userGesture: false,
      }, page).catch(() => ({ result: {} }))).result.value || null;
      if ((await label()) === "awal") { titleMs = Date.now() - navigatedAt; break; }
      await new Promise((r) => setTimeout(r, 200));
    }
    const titleAt = navigatedAt + (titleMs ?? limitMs);
    const marks = titleMs === null ? {} : (await cdp.send("Runtime.evaluate", {
      expression: "Object.fromEntries(performance.getEntriesByType('mark').map((m) => [m.name.replace('popjoy:', ''), Math.round(m.startTime)]))",
      returnByValue: true, userGesture: false,
    }, page)).result.value;
    // What the page fetches after the title (a cache filling) belongs to the load too.
    for (let quiet = 0, seen = -1; quiet < 4; quiet = seen === server.tally.bytes ? quiet + 1 : 0) {
      seen = server.tally.bytes;
      await new Promise((r) => setTimeout(r, 500));
    }
    // The longest the bar showed one length while it was there to be seen and not yet full.
    let still = 0, since = null, shown = null;
    for (const [at, length] of bar.filter(([at]) => at <= titleAt)) {
      if (length !== shown) { if (since !== null && shown > 0) still = Math.max(still, at - since); since = at; shown = length; }
    }
    // The wasm memory at rest on the title, once the art behind it is made.
    const memory = titleMs === null ? null : (await cdp.send("Runtime.evaluate", {
      expression: "Module.popjoyMemory()", returnByValue: true, userGesture: false,
    }, page)).result.value;
    return { bytes: server.tally.bytes, requests: server.tally.requests.length, memory,
             picture_ms: pictureAt === null ? null : Math.round(pictureAt - navigatedAt), title_ms: titleMs,
             bar_still_ms: Math.round(still), paths: server.tally.requests, marks };
  }

  const first = await load(plain ? 40000 : 90000);
  const second = await load(60000);
  offline = true;
  for (const [id, type] of sessions)
    if (type !== "browser") await cdp.send("Network.emulateNetworkConditions", condition(), id).catch(() => {});
  const off = await load(60000);
  await cdp.close();
  server.stop();
  return { first, second, offline: off };
}

const mb = (bytes) => (bytes === null ? "unread" : `${Math.round(bytes / 2 ** 20)} MB`);
const results = [];
for (let i = 0; i < runs; i++) {
  const r = await oneRun();
  results.push(r);
  const line = (name, l) => `${name}: ${(l.bytes / 1e6).toFixed(3)} MB in ${l.requests} requests, picture ${l.picture_ms ?? "never"} ms, title ${l.title_ms ?? "never"} ms, bar still at most ${l.bar_still_ms} ms, wasm memory ${mb(l.memory)}`;
  console.log(`run ${i + 1}: ${line("first", r.first)}; ${line("second", r.second)}; offline: title ${r.offline.title_ms ?? "never"} ms`);
  if (i === 0) console.log(`  first load's requests: ${r.first.paths.join(" ")}`);
  for (const which of ["first", "second"])
    if (Object.keys(r[which].marks).length) console.log(`  ${which} load's steps (ms): ${JSON.stringify(r[which].marks)}`);
}
const median = (xs) => {
  if (xs.some((x) => x === null)) return "never";
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};
console.log(`${plain ? "plain static server" : "scripts/web/serve.mjs"}, ${throttled ? "1.6 Mbit/s, 150 ms, CPU 4x" : "no throttling"}, phone ${phone.width}x${phone.height}@${phone.deviceScaleFactor}, median of ${runs}:`);
for (const which of ["first", "second", "offline"]) {
  const ls = results.map((r) => r[which]);
  const picture = which === "offline" ? "" : `picture ${median(ls.map((l) => l.picture_ms))} ms, `;
  console.log(`  ${which.padEnd(7)} bytes ${median(ls.map((l) => l.bytes))}, requests ${median(ls.map((l) => l.requests))}, ` +
              `${picture}title ${median(ls.map((l) => l.title_ms))} ms` +
              (which === "offline" ? "" : `, bar still at most ${Math.max(...ls.map((l) => l.bar_still_ms))} ms, wasm memory at rest on the title ${mb(median(ls.map((l) => l.memory)))}`));
}
