// The game's files in the browser. Each file is one IndexedDB record, written
// on its own the moment the game saves it (never the whole set), so a page
// closed just after a win keeps it and two tabs never write over each other's
// files. The page opens it while the game downloads; the module reads and
// writes it synchronously from memory, which mirrors the records.
var popjoyStorage = (function() {
  "use strict";
  var databaseName = "popjoy", storeName = "files";
  // What earlier builds kept: Emscripten's IDBFS, the folder /storage as one database.
  var legacy = { name: "/storage", store: "FILE_DATA", prefix: "/storage/" };
  var probeKey = "/probe";  // no file of the game's can be called that
  // The game starts after this long without the storage: "not kept" until it answers.
  var openLimitMs = 10000;

  var files = new Map();   // name -> bytes the game reads
  var stamps = new Map();  // name -> when the write it holds was made
  var jobs = new Map();    // name -> the newest write not yet confirmed
  var changed = new Set(); // names another tab wrote since the game last asked
  var db = null;
  var late = false;        // the game started before the database opened
  var refused = null;      // why nothing can be kept at all, for this page's life
  var lastError = "";
  var probeFailed = false; // the opening's test write was refused (a full or tiny quota)
  var shownKept = null;
  var waiters = [];
  var opening = null;
  var channel = typeof BroadcastChannel === "function" ? new BroadcastChannel("popjoy-files") : null;

  // The game's own rule for names: bare, short, nothing that could be a path.
  function safe(name) { return typeof name === "string" && /^[A-Za-z0-9_.-]{1,128}$/.test(name) && name !== "." && name !== ".."; }
  // IDBFS kept a file's bytes as whatever view MEMFS held them in (an Int8Array, often).
  function bytesOf(value) {
    if (value instanceof Uint8Array) return value;
    if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    if (value instanceof ArrayBuffer) return new Uint8Array(value);
    if (typeof value === "string") return new TextEncoder().encode(value);
    return null;
  }
  function same(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (var i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }
  function describe(e) {
    if (!e) return "unknown error";
    return (e.name || "Error") + (e.message ? ": " + e.message : "");
  }

  function kept() {
    if (refused || probeFailed || late) return false;
    for (var job of jobs.values()) if (job.failed) return false;
    return true;
  }
  function settle() {
    var busy = false;
    for (var job of jobs.values()) if (!job.failed) busy = true;
    if (busy) return;
    var ready = waiters;
    waiters = [];
    ready.forEach(function(done) { done(); });
  }

  function request(r) {
    return new Promise(function(done, fail) {
      r.onsuccess = function() { done(r.result); };
      r.onerror = function(e) { e.preventDefault(); fail(r.error); };
    });
  }

  function openDatabase() {
    return new Promise(function(done, fail) {
      var r = indexedDB.open(databaseName);
      r.onupgradeneeded = function() {
        if (!r.result.objectStoreNames.contains(storeName)) r.result.createObjectStore(storeName);
      };
      r.onsuccess = function() {
        var database = r.result;
        if (!database.objectStoreNames.contains(storeName)) {
          // Another script's database by our name: never changed by us.
          database.close();
          fail(new Error("the database '" + databaseName + "' (version " + database.version + ") belongs to something else"));
          return;
        }
        done(database);
      };
      r.onerror = function(e) { e.preventDefault(); fail(r.error); };
    });
  }

  // Another page wants a newer version, or the site's data was cleared: let go,
  // then open again; writes made meanwhile wait in `jobs`.
  function use(database) {
    db = database;
    db.onversionchange = function() { db.close(); db = null; reopen(); };
    db.onclose = function() { db = null; reopen(); };
  }
  function reopen() {
    openDatabase().then(function(database) {
      use(database);
      for (var [name, job] of jobs) send(name, job);
    }, function(e) { refuse(describe(e)); });
  }

  function refuse(why) {
    if (refused) return;
    refused = why;
    lastError = why;
    console.warn("popjoy: progress will not be kept here: " + why);
    for (var job of jobs.values()) job.failed = true;
    settle();
  }

  function readAll() {
    var tx = db.transaction(storeName, "readonly");
    var store = tx.objectStore(storeName);
    return Promise.all([request(store.getAllKeys()), request(store.getAll())]).then(function(got) {
      var records = new Map();
      got[0].forEach(function(name, i) {
        var bytes = got[1][i] && bytesOf(got[1][i].bytes);
        if (safe(name) && bytes) records.set(name, { bytes: bytes, at: got[1][i].at || 0, rule: got[1][i].rule });
      });
      return records;
    });
  }

  // A record another tab wrote, taken in unless this tab holds a newer one
  // (`stored`: it is what the database holds, whatever this tab had).
  function adopt(name, record, stored) {
    if (!stored) {
      // A file another tab made at its start-up never beats a save of this one.
      if (jobs.has(name) && (jobs.get(name).at >= record.at || (record.rule === "absent" && jobs.get(name).rule !== "absent"))) return;
      if (files.has(name) && stamps.get(name) >= record.at) return;
    }
    jobs.delete(name);
    var before = files.get(name);
    files.set(name, record.bytes);
    stamps.set(name, record.at);
    if (!same(before, record.bytes)) changed.add(name);
  }

  // The earlier build's files, carried over on the first visit of this one, and
  // again whenever a tab of that build wrote one since (its write is newer).
  function legacyRecords() {
    return new Promise(function(done) {
      var r;
      try { r = indexedDB.open(legacy.name); } catch (e) { done([]); return; }
      // No such database: opening would make an empty one. Left as it was.
      r.onupgradeneeded = function() { r.transaction.abort(); };
      r.onerror = function(e) { e.preventDefault(); done([]); };
      r.onsuccess = function() {
        var old = r.result, found = [];
        if (!old.objectStoreNames.contains(legacy.store)) { old.close(); done([]); return; }
        var cursor = old.transaction(legacy.store, "readonly").objectStore(legacy.store).openCursor();
        cursor.onsuccess = function() {
          var c = cursor.result;
          if (!c) { old.close(); done(found); return; }
          var key = String(c.key), entry = c.value || {};
          var name = key.slice(legacy.prefix.length);
          var file = (entry.mode & 0xF000) === 0x8000;
          var bytes = bytesOf(entry.contents);
          var at = entry.timestamp instanceof Date ? entry.timestamp.getTime() : Number(entry.timestamp) || 0;
          if (key.startsWith(legacy.prefix) && safe(name) && file && bytes) found.push({ name: name, bytes: bytes.slice(), at: at });
          c.continue();
        };
        cursor.onerror = function(e) { e.preventDefault(); old.close(); done(found); };
      };
    });
  }

  function carryOver(records, found) {
    var newer = found.filter(function(f) { return !records.has(f.name) || records.get(f.name).at < f.at; });
    newer.forEach(function(f) {
      records.set(f.name, { bytes: f.bytes, at: f.at });
    });
    return newer;
  }

  // Opens the database, reads every file, carries over an earlier build's.
  // Resolves when the game may start (with nothing kept, if it must).
  function open() {
    if (opening) return opening;
    opening = new Promise(function(done) {
      var finished = false;
      function finish(why) {
        if (finished) return;
        finished = true;
        clearTimeout(timer);
        if (why) refuse(why);
        shownKept = kept();
        done();
      }
      var timer = setTimeout(function() {
        late = true;
        lastError = "the browser's storage has not answered yet";
        finish(null);
      }, openLimitMs);
      if (typeof indexedDB !== "object" || !indexedDB) return finish("this browser has no IndexedDB");
      var started;
      try { started = openDatabase(); } catch (e) { return finish(describe(e)); }
      started.then(function(database) {
        if (finished) {
          // Late: what the game saved meanwhile is written now (a file made at its
          // start leaves one stored before), and what was stored is taken in.
          late = false;
          use(database);
          for (var [name, job] of jobs) send(name, job);
          refresh();
          return;
        }
        use(database);
        return Promise.all([readAll(), legacyRecords()]).then(function(got) {
          var records = got[0];
          var carried = carryOver(records, got[1]);
          records.forEach(function(record, name) { files.set(name, record.bytes); stamps.set(name, record.at); });
          carried.forEach(function(f) { queue(f.name, f.bytes, f.at, "newer"); });
          return probe();
        });
      }).then(function() { finish(null); }, function(e) { finish(describe(e)); });
    });
    return opening;
  }

  // One small write at opening tells whether writes are taken at all (a full
  // or tiny quota refuses them) before the child wins anything.
  function probe() {
    return new Promise(function(done) {
      var tx = db.transaction(storeName, "readwrite", { durability: "strict" });
      tx.objectStore(storeName).put({ at: Date.now() }, probeKey);
      tx.oncomplete = function() { done(); };
      tx.onabort = function() { lastError = describe(tx.error); probeFailed = true; done(); };
    });
  }
  // How a write meets a record already stored by another tab or build:
  //   "always"  replaces it (a save: the newest thing the child did)
  //   "absent"  leaves it (a file this tab never saw, made here at start-up)
  //   "newer"   replaces it only when older (an earlier build's file, carried over)
  function queue(name, bytes, at, rule) {
    var job = { bytes: bytes, at: at, rule: rule, failed: false };
    jobs.set(name, job);
    send(name, job);
  }

  // One transaction per write, sent at once: the database keeps them in order.
  function send(name, job) {
    if (!db) return;  // opening again: sent once it is open
    var tx, theirs = null;
    try {
      tx = db.transaction(storeName, "readwrite", { durability: "strict" });
    } catch (e) {
      job.failed = true;
      lastError = describe(e);
      return;
    }
    var store = tx.objectStore(storeName);
    var record = { bytes: job.bytes, at: job.at, rule: job.rule };
    if (job.rule !== "always") {
      var got = store.get(name);
      got.onsuccess = function() {
        var stored = got.result && bytesOf(got.result.bytes);
        if (stored && (job.rule === "absent" || (got.result.at || 0) >= job.at)) theirs = { bytes: stored, at: got.result.at || 0 };
        else store.put(record, name);
        if (tx.commit) tx.commit();
      };
    } else {
      store.put(record, name);
      if (tx.commit) tx.commit();
    }
    tx.oncomplete = function() {
      probeFailed = false;
      if (jobs.get(name) !== job) return;
      jobs.delete(name);
      if (theirs) {
        adopt(name, theirs, true);
      } else if (channel) {
        channel.postMessage({ name: name, bytes: job.bytes, at: job.at, rule: job.rule });
      }
      settle();
    };
    tx.onabort = function() {
      if (jobs.get(name) !== job) return;
      var first = kept();
      job.failed = true;
      lastError = describe(tx.error);
      if (first) console.warn("popjoy: progress not stored yet (" + name + "): " + lastError);
      settle();
    };
  }

  // Writes that failed are tried again when the page is hidden or left, and
  // at the next write.
  function retry() {
    for (var [name, job] of jobs) if (job.failed && !refused) { job.failed = false; send(name, job); }
  }

  // What other tabs wrote while this one was hidden or frozen (no message
  // reaches a frozen page).
  function refresh() {
    if (!db) return;
    readAll().then(function(records) { records.forEach(function(record, name) { adopt(name, record); }); })
      .catch(function() { /* the next visibility change tries again */ });
  }

  if (typeof window === "object") {
    if (channel) channel.onmessage = function(e) {
      var m = e.data || {};
      var bytes = bytesOf(m.bytes);
      if (safe(m.name) && bytes) adopt(m.name, { bytes: bytes, at: Number(m.at) || 0, rule: m.rule });
    };
    document.addEventListener("visibilitychange", function() {
      if (document.visibilityState === "hidden") retry(); else refresh();
    });
    window.addEventListener("pagehide", retry);
    document.addEventListener("freeze", retry);
    document.addEventListener("resume", refresh);
    window.addEventListener("pageshow", function(e) { if (e.persisted) refresh(); });
  }

  return {
    open: open,
    has: function(name) { return files.has(name); },
    get: function(name) { return files.get(name) || null; },
    // Keeps `bytes` as the file `name`: "" once the write is on its way to the
    // browser's durable storage (confirmed moments later), else why it cannot be kept.
    put: function(name, bytes) {
      if (!safe(name)) return "refused file name";
      var rule = files.has(name) ? "always" : "absent";
      var at = Math.max(Date.now(), (stamps.get(name) || 0) + 1);
      files.set(name, bytes);
      stamps.set(name, at);
      changed.delete(name);
      if (refused) return "the browser keeps nothing here: " + refused;
      retry();
      queue(name, bytes, at, rule);
      return "";
    },
    kept: kept,
    why: function() { return refused || lastError; },
    // The names other tabs changed since the last call.
    takeChanged: function() {
      var names = Array.from(changed);
      changed.clear();
      return names;
    },
    // True once each time whether the storage keeps things has changed.
    takeStateChange: function() {
      var now = kept();
      if (now === shownKept) return false;
      shownKept = now;
      return true;
    },
    pending: function() { return jobs.size; },
    // Resolves once every write made so far is confirmed (or has failed).
    settled: function() { return new Promise(function(done) { waiters.push(done); settle(); }); },
  };
})();
