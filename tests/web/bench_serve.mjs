// The page server under many requests at once: N parallel requests for the
// largest file (a third of them taking gzip, a third brotli, a third nothing),
// each on its own connection and read to its end. Reports the server's resident
// memory at rest and at its peak (VmHWM), and whether every answer came whole.
// usage: node tests/web/bench_serve.mjs PAGE_DIR [--requests N] [--server FILE]
//   --server  another copy of serve.mjs, to measure an older one beside this
import { spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { get } from "node:http";
import { fileURLToPath } from "node:url";

const argv = process.argv.slice(2);
const pageDir = argv.find((a, i) => !a.startsWith("--") && !argv[i - 1]?.startsWith("--")) || "build/web/page";
const option = (name, fallback) => (argv.includes(name) ? argv[argv.indexOf(name) + 1] : fallback);
const requests = Number(option("--requests", 1000));
const serverFile = option("--server", fileURLToPath(new URL("../../scripts/web/serve.mjs", import.meta.url)));

const memory = (pid) => {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const kb = (key) => Number(status.match(new RegExp(`^${key}:\\s+(\\d+)`, "m"))[1]);
  return { rss: kb("VmRSS") / 1024, peak: kb("VmHWM") / 1024 };
};

const server = spawn(process.execPath, [serverFile, pageDir, "0"], { stdio: ["ignore", "pipe", "inherit"] });
const port = await new Promise((resolve, reject) => {
  server.stdout.on("data", (d) => { const m = String(d).match(/127\.0\.0\.1:(\d+)/); if (m) resolve(Number(m[1])); });
  server.on("exit", (code) => reject(new Error(`the server exited ${code}`)));
});
// Its own start settles before the rest is taken: one request, answered whole.
const ask = (encoding) => new Promise((resolve) => {
  const headers = encoding ? { "Accept-Encoding": encoding } : {};
  get({ host: "127.0.0.1", port, path: "/index.wasm", headers, agent: false }, (res) => {
    let bytes = 0;
    res.on("data", (d) => { bytes += d.length; });
    res.on("end", () => resolve({ ok: res.statusCode === 200 && bytes === Number(res.headers["content-length"]), bytes }));
    res.on("error", () => resolve({ ok: false, bytes }));
  }).on("error", () => resolve({ ok: false, bytes: 0 }));
});
await ask("gzip");
const rest = memory(server.pid);
const started = Date.now();
const answers = await Promise.all(Array.from({ length: requests }, (_, i) => ask(["gzip", "br", null][i % 3])));
const seconds = (Date.now() - started) / 1000;
const after = memory(server.pid);
server.kill();
const whole = answers.filter((a) => a.ok).length;
const megabytes = answers.reduce((n, a) => n + a.bytes, 0) / 1e6;
console.log(`${serverFile}: ${requests} parallel requests for index.wasm, ${whole} answered whole, ` +
            `${megabytes.toFixed(0)} MB in ${seconds.toFixed(1)} s`);
console.log(`  server memory: ${rest.rss.toFixed(0)} MB at rest, peak ${after.peak.toFixed(0)} MB, ${after.rss.toFixed(0)} MB after`);
process.exit(whole === requests ? 0 : 1);
