// Finishes the page in build/web/page after emcc has written the game
// (index.js, index.wasm, index.worker.js): the assets packed into index.data and sounds.data,
// the HTML with the game's art inline and each file's size and content hash
// (its progress bar counts the bytes, and nothing runs that is not this
// build's), the service worker that keeps this build for offline play and
// checks every file it keeps against the same hashes, the web app manifest with
// its icons, and every text or binary file pre-compressed (.br, .gz) for hosts
// that serve those.
// usage: node scripts/web/finish_page.mjs PAGE_DIR SOURCE_DIR CHECKED_ART_LIST [AD_SETTINGS_JSON]
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join, relative } from "node:path";
import { brotliCompressSync, gzipSync, constants } from "node:zlib";

const game = ["index.js", "index.wasm", "index.data", "index.worker.js", "sounds.data"];
const icons = { "icon-192.png": 192, "icon-512.png": 512, "icon-maskable-512.png": 512 };
// What the service worker keeps: the page, its manifest and small icon, the game.
// The large icons are for installing, which needs the network anyway.
const kept = ["./", "manifest.webmanifest", "icon-192.png", ...game];
// Sky behind the icon, edge to edge, for launchers that cut icons to their own shape.
const sky = "#4FB6EE";

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

function rasterise(svg, size, out) {
  const run = spawnSync("rsvg-convert", ["-w", String(size), "-h", String(size), "-o", out], { input: svg });
  if (run.status !== 0) throw new Error(`rsvg-convert for ${out}: ${run.error || run.stderr}`);
}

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

// The assets as the game reads them under /assets, with the build's list of the
// pictures it checked, in two packages: index.data holds what the game starts
// with, sounds.data the sounds, which are heard only after the title and come
// after the rest (index.data lists them empty, as files still on their way).
// Each is a 32-bit little-endian length, a JSON list of [path, size], then the
// bytes in that order (page.js lays them out).
function pack(parts) {
  const list = Buffer.from(JSON.stringify(parts.map(([path, bytes]) => [path, bytes.length])));
  const length = Buffer.alloc(4);
  length.writeUInt32LE(list.length);
  return Buffer.concat([length, list, ...parts.map(([, bytes]) => bytes)]);
}
function packAssets(sourceDir, checkedArt) {
  const root = join(sourceDir, "assets");
  const found = [];
  (function walk(dir) {
    for (const entry of readdirSync(dir, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) {
        if (path !== join(root, "demo")) walk(path);
      } else {
        found.push(path);
      }
    }
  })(root);
  const parts = found.map((path) => ["/assets/" + relative(root, path), readFileSync(path)]);
  parts.push(["/assets/checked-art.list", readFileSync(checkedArt)]);
  const sound = ([path]) => path.startsWith("/assets/sounds/") && path.endsWith(".wav");
  return {
    "index.data": pack(parts.map((part) => (sound(part) ? [part[0], Buffer.alloc(0)] : part))),
    "sounds.data": pack(parts.filter(sound)),
  };
}

// Writes the page around the game files in `pageDir`; returns the build's id.
// `assets: false` keeps the index.data that is there (a test making a new build
// of a copied page), `compress: false` leaves out the .br and .gz files, `ads`
// are the publisher's web ad settings (none: a page without ads).
export const noAds = { client: "", bannerUnit: "", admobInterstitialUnit: "", test: true, script: "" };
export function finishPage(pageDir, sourceDir, checkedArt, { assets = true, compress = true, ads = noAds } = {}) {
  const web = join(sourceDir, "src/platform/web");
  const iconSvg = readFileSync(join(sourceDir, "packaging/com.popjoy.popjoy.svg"), "utf8");
  const iconBody = iconSvg.replace(/^[\s\S]*?<svg[^>]*>/, "").replace(/<\/svg>\s*$/, "");
  // Launchers keep the circle of 80 % of the width: the icon's rounded square fits inside at 0.7.
  const maskable = `<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">` +
    `<rect width="256" height="256" fill="${sky}"/><g transform="translate(38.4 38.4) scale(.7)">${iconBody}</g></svg>`;
  for (const [name, size] of Object.entries(icons))
    rasterise(name.includes("maskable") ? maskable : iconSvg, size, join(pageDir, name));
  if (assets) for (const [name, bytes] of Object.entries(packAssets(sourceDir, checkedArt))) writeFileSync(join(pageDir, name), bytes);

  const manifest = JSON.parse(readFileSync(join(web, "manifest.webmanifest"), "utf8"));
  manifest.icons = Object.entries(icons).map(([src, size]) => ({
    src, sizes: `${size}x${size}`, type: "image/png", purpose: src.includes("maskable") ? "maskable" : "any",
  }));
  writeFileSync(join(pageDir, "manifest.webmanifest"), JSON.stringify(manifest, null, 2) + "\n");

  const files = Object.fromEntries(game.map((f) => {
    const bytes = readFileSync(join(pageDir, f));
    return [f, { size: bytes.length, sha256: sha256(bytes) }];
  }));
  // The build is named by everything it is made of.
  const version = createHash("sha256");
  for (const f of [...game, "manifest.webmanifest", ...Object.keys(icons)]) version.update(f).update(sha256(readFileSync(join(pageDir, f))));
  for (const f of ["shell.html", "storage.js", "ads.js", "sw.js"]) version.update(f).update(readFileSync(join(web, f)));
  version.update(JSON.stringify(ads));
  const build = version.digest("hex").slice(0, 12);

  let icon = 0;
  const logo = readFileSync(join(sourceDir, "assets/art/logo_popjoy.svg"), "utf8");
  const html = readFileSync(join(web, "shell.html"), "utf8")
    .replace(/<!-- popjoy:icon -->/g, () => inline(iconSvg, `i${icon++}_`, "icon"))
    .replace("<!-- popjoy:logo -->", () => inline(logo, "l_", "logo"))
    .replace("<!-- popjoy:storage -->", () => `<script>\n${readFileSync(join(web, "storage.js"), "utf8")}</script>`)
    .replace("<!-- popjoy:ads -->", () => `<script>\n${readFileSync(join(web, "ads.js"), "utf8")
      .replace("/* popjoy:ads */ null", () => JSON.stringify(ads).replace(/</g, "\\u003c"))}</script>`)
    .replace(/\/\* popjoy:files \*\/ \{[^;]*\}\};/, () => JSON.stringify(files) + ";")
    .replace('/* popjoy:build */ ""', JSON.stringify(build));
  writeFileSync(join(pageDir, "index.html"), html);

  const hashes = Object.fromEntries(kept.map((f) => [f, sha256(readFileSync(join(pageDir, f === "./" ? "index.html" : f)))]));
  const worker = readFileSync(join(web, "sw.js"), "utf8")
    .replace('"popjoy:version"', JSON.stringify(`popjoy-${build}`))
    .replace('{ "popjoy:files": "" }', JSON.stringify(hashes));
  writeFileSync(join(pageDir, "sw.js"), worker);

  for (const f of ["index.html", "sw.js", "manifest.webmanifest", ...game]) {
    for (const suffix of ["br", "gz"]) rmSync(join(pageDir, `${f}.${suffix}`), { force: true });
    if (!compress) continue;
    const raw = readFileSync(join(pageDir, f));
    const packed = {
      br: brotliCompressSync(raw, { params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: raw.length } }),
      gz: gzipSync(raw, { level: 9 }),
    };
    // Kept only where they save a tenth or more.
    for (const [suffix, bytes] of Object.entries(packed))
      if (bytes.length < raw.length * 0.9) writeFileSync(join(pageDir, `${f}.${suffix}`), bytes);
  }
  console.log(`page ${build}: ${Object.entries(files).map(([f, { size }]) => `${f} ${size}`).join(", ")}`);
  return build;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [pageDir, sourceDir, checkedArt, adSettings] = process.argv.slice(2);
  if (!pageDir || !sourceDir || !checkedArt) throw new Error("usage: finish_page.mjs PAGE_DIR SOURCE_DIR CHECKED_ART_LIST [AD_SETTINGS_JSON]");
  finishPage(pageDir, sourceDir, checkedArt, adSettings ? { ads: JSON.parse(readFileSync(adSettings, "utf8")) } : {});
}
