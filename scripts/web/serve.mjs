// Serves the page on 127.0.0.1 only, the way a good static host would: the
// cross-origin isolation headers a page with threads needs, the build's
// pre-compressed files (.br, .gz) to a browser that takes them and to no other,
// and validators so a browser that asks again gets a 304. Files are streamed,
// a few at a time, and connections are capped: memory stays small however many
// requests come at once. usage: node scripts/web/serve.mjs DIR [PORT]
import { open } from "node:fs/promises";
import { createServer } from "node:http";
import { extname, join, normalize, resolve, sep } from "node:path";
import { pipeline } from "node:stream/promises";

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".png": "image/png", ".svg": "image/svg+xml",
  ".webmanifest": "application/manifest+json",
};
// Best first: what the build pre-compressed, by the name a browser offers it under.
const encodings = [["br", ".br"], ["gzip", ".gz"]];
export const limits = { connections: 2048, streams: 32 };

// The file a request path names inside `root`, or null when it names none.
function fileFor(root, url) {
  let path;
  try {
    path = decodeURIComponent(new URL(url, "http://127.0.0.1").pathname);
  } catch {
    return null;  // "%" alone, "%E0%A4%A", a host that is no host
  }
  if (path.includes("\0")) return null;
  const file = normalize(join(root, path.endsWith("/") ? path + "index.html" : path));
  // Nothing outside the page's folder is ever served.
  return file.startsWith(root + sep) ? file : null;
}

// Whether an Accept-Encoding header takes `name`: listed, or under "*", with a
// weight above zero ("gzip;q=0" refuses it). No header takes nothing but identity.
export function accepts(header, name) {
  let star = null;
  for (const part of String(header || "").split(",")) {
    const [token, ...params] = part.trim().toLowerCase().split(";");
    const q = params.map((p) => p.trim()).find((p) => p.startsWith("q="));
    const weight = q ? Number(q.slice(2)) : 1;
    const ok = Number.isFinite(weight) && weight > 0;
    if (token === name || (name === "gzip" && token === "x-gzip")) return ok;
    if (token === "*") star = ok;
  }
  return star === true;
}

// At most `limits.streams` files open at once; the rest wait their turn in order.
function gate(limit) {
  let running = 0;
  const waiting = [];
  return async (work) => {
    if (running >= limit) await new Promise((go) => waiting.push(go));
    running++;
    try {
      return await work();
    } finally {
      running--;
      waiting.shift()?.();
    }
  };
}

// `options.hold(path)` may return a promise the response waits for (the tests
// hold a file back to see the page while it loads); `options.sent(path, status, bytes)`
// hears every answer.
export function serve(dir, port = 0, options = {}) {
  const root = resolve(dir);
  const turn = gate(limits.streams);
  const server = createServer(async (req, res) => {
    let status = 500, bytes = 0;
    try {
      [status, bytes] = await answer(root, req, res, options, turn);
    } catch {
      if (!res.headersSent) res.writeHead(status = 500);
      res.destroy();
    }
    options.sent?.(req.url, status, bytes);
  });
  server.maxConnections = limits.connections;
  return new Promise((ok) => server.listen(port, "127.0.0.1", () => ok(server)));
}

// The plain file or its pre-compressed copy the request takes, opened.
async function choose(file, accepted) {
  for (const [name, suffix] of encodings) {
    if (!accepts(accepted, name)) continue;
    try {
      return { handle: await open(file + suffix), encoding: name };
    } catch { /* not pre-compressed: the next, or the plain file */ }
  }
  return { handle: await open(file), encoding: null };
}

async function answer(root, req, res, options, turn) {
  if (req.method !== "GET" && req.method !== "HEAD") {
    res.writeHead(405, { Allow: "GET, HEAD" }).end();
    return [405, 0];
  }
  const file = fileFor(root, req.url);
  if (!file) {
    res.writeHead(400).end();
    return [400, 0];
  }
  await options.hold?.(new URL(req.url, "http://127.0.0.1").pathname);
  return turn(async () => {
    let handle, encoding, info;
    try {
      ({ handle, encoding } = await choose(file, req.headers["accept-encoding"]));
      info = await handle.stat();
      if (!info.isFile()) throw new Error("not a file");
    } catch {
      await handle?.close();
      res.writeHead(404).end();
      return [404, 0];
    }
    const etag = `"${info.size.toString(36)}-${Math.floor(info.mtimeMs).toString(36)}${encoding ? "-" + encoding : ""}"`;
    const headers = {
      "Content-Type": types[extname(file)] || "application/octet-stream",
      "Cross-Origin-Opener-Policy": "same-origin",
      "Cross-Origin-Embedder-Policy": "require-corp",
      "Cross-Origin-Resource-Policy": "same-origin",
      // Names carry no version: a browser asks again each time and mostly hears 304.
      "Cache-Control": "no-cache",
      ETag: etag,
      Vary: "Accept-Encoding",
    };
    if (req.headers["if-none-match"] === etag || req.method === "HEAD") {
      await handle.close();
      const status = req.method === "HEAD" ? 200 : 304;
      if (status === 200) {
        if (encoding) headers["Content-Encoding"] = encoding;
        headers["Content-Length"] = info.size;
      }
      res.writeHead(status, headers).end();
      return [status, 0];
    }
    if (encoding) headers["Content-Encoding"] = encoding;
    headers["Content-Length"] = info.size;
    res.writeHead(200, headers);
    // The stream closes the file, also when the client goes away mid-way.
    await pipeline(handle.createReadStream(), res);
    return [200, info.size];
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const server = await serve(process.argv[2] || "build/web/page", Number(process.argv[3] || 8080));
  console.log(`popjoy page on http://127.0.0.1:${server.address().port}/`);
}
