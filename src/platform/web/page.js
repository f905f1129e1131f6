// The page's side of the web platform, run inside the module (emcc --pre-js).

// The game's assets, fetched by the page while the module starts its threads
// and packed by scripts/web/finish_page.mjs: index.data before main runs,
// sounds.data whenever it comes (index.data lists each sound empty until then).
// Each is a little-endian 32-bit length, a JSON list of [path, size], then the
// files' bytes in that order, laid out in the module's file system.
function popjoyUnpack(buffer) {
  var length = new DataView(buffer).getUint32(0, true);
  var list = JSON.parse(new TextDecoder().decode(new Uint8Array(buffer, 4, length)));
  var at = 4 + length;
  list.forEach(function(entry) {
    FS.mkdirTree(entry[0].slice(0, entry[0].lastIndexOf("/")));
    FS.writeFile(entry[0], new Uint8Array(buffer, at, entry[1]), { canOwn: true });
    at += entry[1];
  });
}
if (typeof window === "object" && Module.popjoyAssets) {
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function() {
    addRunDependency("popjoy-assets");
    var assets = Module.popjoyAssets.then(function(buffer) {
      popjoyUnpack(buffer);
      Module.popjoyAssets = null;
      removeRunDependency("popjoy-assets");
    });
    assets.catch(function() { /* the page says what went wrong */ });
    // The platform loads the sounds it was given empty once this is set.
    assets.then(function() { return Module.popjoySounds; }).then(function(buffer) {
      popjoyUnpack(buffer);
      Module.popjoySounds = null;
      Module.popjoySoundsIn = true;
    }).catch(function(e) { console.warn("popjoy: no sound: " + (e && e.message || e)); });
  });
}

// The browser's back navigation is the back key: our own history entry is
// pushed again at every back, so the page is never left.
Module.popjoyBacks = 0;
Module.popjoyTrapBack = function() {
  history.pushState({ popjoy: true }, "");
  window.addEventListener("popstate", function() {
    history.pushState({ popjoy: true }, "");
    Module.popjoyBacks++;
  });
};
Module.popjoyTakeBacks = function() {
  var n = Module.popjoyBacks;
  Module.popjoyBacks = 0;
  return n;
};

// A pop a finger can feel, on a phone or tablet that has a vibrator.
Module.popjoyVibrate = function(ms) {
  if (typeof navigator === "object" && navigator.vibrate) navigator.vibrate(ms);
};

// Browsers start sound only after a user activation, and on a touch screen the
// touch's start is none (nor does a click follow: the game takes the touch's end).
// So each event that is one resumes the sound: a child's first tap starts it, and
// a later one brings it back if the browser stopped it meanwhile.
if (typeof window === "object") {
  (function() {
    function resumeSound() {
      if (window.popjoyAds && popjoyAds.breakOn()) return;  // an ad break keeps the game silent
      var context = Module.SDL2 && Module.SDL2.audioContext;
      if (context && context.state === "suspended") context.resume();
    }
    ["touchend", "pointerup", "keydown"].forEach(function(type) {
      window.addEventListener(type, resumeSound, { capture: true, passive: true });
    });
  })();
}

// The wasm memory the page holds now, in bytes: it starts small and grows as
// the game needs (the load bench reads it at rest on the title).
Module.popjoyMemory = function() {
  return wasmMemory.buffer.byteLength;
};
