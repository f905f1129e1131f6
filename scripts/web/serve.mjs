// Serves the page on 127.0.0.1 only, the way a good static host would: the
// cross-origin isolation headers a page with threads needs, the build's
// pre-compressed files (.br, .gz) where the browser takes them, and validators
// so a browser that asks again gets a 304. usage: node scripts/web/serve.mjs DIR [PORT]
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize, resolve, sep } from "node:path";

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".png": "image/png", ".svg": "image/svg+xml",
  ".webmanifest": "application/manifest+json",
};
const encodings = [["br", ".br"], ["gzip", ".gz"]];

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

// `options.hold(path)` may return a promise the response waits for (the tests
// hold a file back to see the page while it loads); `options.sent(path, status, bytes)`
// hears every answer.
export function serve(dir, port = 0, options = {}) {
  const root = resolve(dir);
  const server = createServer(async (req, res) => {
    let status = 500, bytes = 0;
    try {
      [status, bytes] = await answer(root, req, res, options);
    } catch {
      if (!res.headersSent) res.writeHead(status = 500);
      res.end();
    }
    options.sent?.(req.url, status, bytes);
  });
  return new Promise((ok) => server.listen(port, "127.0.0.1", () => ok(server)));
}

async function answer(root, req, res, options) {
  if (req.method !== "GET" && req.method !== "HEAD") {
    res.writeHead(405, { Allow: "GET, HEAD" }).end();
    return [405, 0];
  }
  const file = fileFor(root, req.url);
  if (!file) {
    res.writeHead(400).end();
    return [400, 0];
  }
  const accepted = String(req.headers["accept-encoding"] || "");
  let body = null, info = null, encoding = null;
  for (const [name, suffix] of encodings) {
    if (!new RegExp(`\\b${name}\\b`).test(accepted)) continue;
    try {
      info = await stat(file + suffix);
      body = await readFile(file + suffix);
      encoding = name;
      break;
    } catch { /* not pre-compressed: the plain file below */ }
  }
  try {
    if (!body) {
      info = await stat(file);
      body = await readFile(file);
    }
  } catch {
    res.writeHead(404).end();
    return [404, 0];
  }
  await options.hold?.(new URL(req.url, "http://127.0.0.1").pathname);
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
  if (req.headers["if-none-match"] === etag) {
    res.writeHead(304, headers).end();
    return [304, 0];
  }
  if (encoding) headers["Content-Encoding"] = encoding;
  headers["Content-Length"] = body.length;
  res.writeHead(200, headers);
  res.end(req.method === "HEAD" ? undefined : body);
  return [200, req.method === "HEAD" ? 0 : body.length];
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const server = await serve(process.argv[2] || "build/web/page", Number(process.argv[3] || 8080));
  console.log(`popjoy page on http://127.0.0.1:${server.address().port}/`);
}
