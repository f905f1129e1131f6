// Finishes the page in build/web/page after emcc has written the game
// (index.js, index.wasm, index.data, index.worker.js): the HTML with the game's
// art inline and each file's size for its progress bar, the service worker
// that keeps this build for offline play, the web app manifest with its icons,
// and every text or binary file pre-compressed (.br, .gz) for hosts that serve those.
// usage: node scripts/web/finish_page.mjs PAGE_DIR SOURCE_DIR
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, gzipSync, constants } from "node:zlib";

const [pageDir, sourceDir] = process.argv.slice(2);
if (!pageDir || !sourceDir) throw new Error("usage: finish_page.mjs PAGE_DIR SOURCE_DIR");
const web = join(sourceDir, "src/platform/web");
const game = ["index.js", "index.wasm", "index.data", "index.worker.js"];
const icons = { "icon-192.png": 192, "icon-512.png": 512, "icon-maskable-512.png": 512 };

// Sky behind the icon, edge to edge, for launchers that cut icons to their own shape.
const sky = "#4FB6EE";
const iconSvg = readFileSync(join(sourceDir, "packaging/com.popjoy.popjoy.svg"), "utf8");
const iconBody = iconSvg.replace(/^[\s\S]*?<svg[^>]*>/, "").replace(/<\/svg>\s*$/, "");
// Launchers keep the circle of 80 % of the width: the icon's rounded square fits inside at 0.7.
const maskable = `<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">` +
  `<rect width="256" height="256" fill="${sky}"/><g transform="translate(38.4 38.4) scale(.7)">${iconBody}</g></svg>`;

function rasterise(svg, size, out) {
  const run = spawnSync("rsvg-convert", ["-w", String(size), "-h", String(size), "-o", out], { input: svg });
  if (run.status !== 0) throw new Error(`rsvg-convert for ${out}: ${run.error || run.stderr}`);
}
for (const [name, size] of Object.entries(icons))
  rasterise(name.includes("maskable") ? maskable : iconSvg, size, join(pageDir, name));

// One SVG inline, its ids given a prefix so that two copies in one page keep their own gradients.
function inline(svg, prefix, className) {
  return svg.replace(/<\?xml[^>]*>\s*/, "")
    .replace(/\bid="([^"]+)"/g, `id="${prefix}$1"`)
    .replace(/url\(#([^)]+)\)/g, `url(#${prefix}$1)`)
    // Sized by the page's style; the view box keeps the shape.
    .replace(/<svg\b[^>]*>/, (tag) => tag.replace(/\s(width|height)="[^"]*"/g, "")
      .replace("<svg", `<svg class="${className}" aria-hidden="true"`))
    .trim();
}
const sizes = Object.fromEntries(game.map((f) => [f, statSync(join(pageDir, f)).size]));
const version = createHash("sha256");
for (const f of [...game, ...Object.keys(icons)]) version.update(readFileSync(join(pageDir, f)));
version.update(readFileSync(join(web, "shell.html"))).update(readFileSync(join(web, "sw.js")));
const build = version.digest("hex").slice(0, 12);

let icon = 0;
const logo = readFileSync(join(sourceDir, "assets/art/logo_popjoy.svg"), "utf8");
const html = readFileSync(join(web, "shell.html"), "utf8")
  .replace(/<!-- popjoy:icon -->/g, () => inline(iconSvg, `i${icon++}_`, "icon"))
  .replace("<!-- popjoy:logo -->", () => inline(logo, "l_", "logo"))
  .replace(/\/\* popjoy:files \*\/ \{[^}]*\}/, JSON.stringify(sizes))
  .replace('/* popjoy:build */ ""', JSON.stringify(build));
writeFileSync(join(pageDir, "index.html"), html);

const worker = readFileSync(join(web, "sw.js"), "utf8")
  .replace('"popjoy:version"', JSON.stringify(`popjoy-${build}`))
  // The large icons are for installing, which needs the network anyway: not kept ahead.
  .replace('["popjoy:shell"]', JSON.stringify(["./", "manifest.webmanifest", "icon-192.png"]))
  .replace('["popjoy:game"]', JSON.stringify(game));
writeFileSync(join(pageDir, "sw.js"), worker);

const manifest = JSON.parse(readFileSync(join(web, "manifest.webmanifest"), "utf8"));
manifest.icons = Object.entries(icons).map(([src, size]) => ({
  src, sizes: `${size}x${size}`, type: "image/png", purpose: src.includes("maskable") ? "maskable" : "any",
}));
writeFileSync(join(pageDir, "manifest.webmanifest"), JSON.stringify(manifest, null, 2) + "\n");

// Kept only where they save a tenth or more.
for (const f of ["index.html", "sw.js", "manifest.webmanifest", ...game]) {
  const raw = readFileSync(join(pageDir, f));
  const packed = {
    br: brotliCompressSync(raw, { params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: raw.length } }),
    gz: gzipSync(raw, { level: 9 }),
  };
  for (const [suffix, bytes] of Object.entries(packed)) {
    rmSync(join(pageDir, `${f}.${suffix}`), { force: true });
    if (bytes.length < raw.length * 0.9) writeFileSync(join(pageDir, `${f}.${suffix}`), bytes);
  }
}
console.log(`page ${build}: ${Object.entries(sizes).map(([f, n]) => `${f} ${n}`).join(", ")}`);
