// The page's side of the web platform, run inside the module (emcc --pre-js).

// Mounts the browser's persistent storage on `dir`, loads what it kept, then calls back.
Module.popjoyMount = function(dir) {
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  FS.syncfs(true, function(err) {
    if (err) console.warn("popjoy: stored progress not read: " + err);
    Module._popjoy_storage_ready();
  });
};

// Every save is written through at once: a page can be closed at any moment.
// One write-through at a time; a save that lands meanwhile is carried by the next.
Module.popjoySaved = 0;
(function() {
  var syncing = false;
  var again = false;
  Module.popjoySync = function() {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function(err) {
      syncing = false;
      if (err) console.warn("popjoy: progress not stored: " + err);
      Module.popjoySaved++;
      if (again) { again = false; Module.popjoySync(); }
    });
  };
})();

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
      var context = Module.SDL2 && Module.SDL2.audioContext;
      if (context && context.state === "suspended") context.resume();
    }
    ["touchend", "pointerup", "keydown"].forEach(function(type) {
      window.addEventListener(type, resumeSound, { capture: true, passive: true });
    });
  })();
}
