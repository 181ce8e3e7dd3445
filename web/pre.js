// Start-up of the browser build, run before the game's main(): where the game finds its files,
// who owns the saved progress, where it is kept (IndexedDB) and the page events it answers.
Module.preRun = Module.preRun || [];
Module.postRun = Module.postRun || [];

// Page address parameters: ?autopilot=N plays level N by itself (a demo, and the browser tests).
(function () {
  var args = [];
  var params = new URLSearchParams(typeof location !== "undefined" ? location.search : "");
  var level = params.get("autopilot");
  if (level !== null && /^[0-9]{1,2}$/.test(level)) args.push("--autopilot", level);
  Module.arguments = args;
})();

// The progress and settings files live in memory while the game runs (the game writes them as on
// the desktop: temporary file, rename) and are copied to IndexedDB after each write. The copy is
// our own small store rather than IDBFS: every failure reaches us (to tell the player and try
// again with a fresh connection), and each copy carries a generation number checked in the same
// transaction that writes it, so a copy older than the stored one can never replace it.
var BuslineStore = (function () {
  var DB_NAME = "busline", FILES = "files", META = "meta", GENERATION = "generation";
  var FOLDERS = ["/data", "/config"];
  var store = {
    db: null,
    generation: 0,   // of the copy this page loaded or last wrote
    available: true  // false: this browser keeps nothing (IndexedDB missing or refused)
  };

  function idb() {
    try {
      return typeof indexedDB !== "undefined" && indexedDB ? indexedDB : null;
    } catch (e) {
      return null;  // some browsers throw on the very access when storage is blocked
    }
  }

  function describe(err) {
    if (!err) return "unknown error";
    return (err.name ? err.name + ": " : "") + (err.message || String(err));
  }

  store.open = function (done) {
    if (store.db) return done(null, store.db);
    var factory = idb();
    if (!factory) return done(new Error("this browser has no IndexedDB"));
    var req;
    try {
      req = factory.open(DB_NAME, 1);
    } catch (e) {
      return done(e);
    }
    req.onupgradeneeded = function () {
      var db = req.result;
      if (!db.objectStoreNames.contains(FILES)) db.createObjectStore(FILES);
      if (!db.objectStoreNames.contains(META)) db.createObjectStore(META);
    };
    req.onsuccess = function () {
      var db = req.result;
      // Site data cleared, or another version of the page upgrading: this connection is done
      // for; the next copy opens a new one.
      db.onclose = function () { if (store.db === db) store.db = null; };
      db.onversionchange = function () { db.close(); if (store.db === db) store.db = null; };
      store.db = db;
      done(null, db);
    };
    req.onerror = function (e) {
      e.preventDefault();
      done(req.error || new Error("IndexedDB refused to open"));
    };
    req.onblocked = function () { done(new Error("IndexedDB is blocked by another tab of an older version")); };
  };

  // The files of the folders as {path: Uint8Array}. Lock and temporary files are the running
  // game's own business and are not kept.
  function local_files() {
    var out = {};
    FOLDERS.forEach(function walk(dir) {
      var names;
      try {
        names = FS.readdir(dir);
      } catch (e) {
        return;
      }
      names.forEach(function (name) {
        if (name === "." || name === "..") return;
        var path = dir + "/" + name, st = FS.stat(path);
        if (FS.isDir(st.mode)) return walk(path);
        if (!FS.isFile(st.mode) || /\.lock$|\.tmp\./.test(name)) return;
        out[path] = FS.readFile(path);
      });
    });
    return out;
  }

  function make_parents(path) {
    var parts = path.split("/").slice(1, -1), dir = "";
    parts.forEach(function (p) {
      dir += "/" + p;
      try { FS.mkdir(dir); } catch (e) { /* already there */ }
    });
  }

  // The previous build kept the data folder through IDBFS (database "/data"): its files are read
  // once, when our own store is still empty, so an update keeps the player's progress.
  function read_old_idbfs(done) {
    var factory = idb(), req;
    try {
      req = factory.open("/data");
    } catch (e) {
      return done({});
    }
    var fresh = false;
    req.onupgradeneeded = function () {
      fresh = true;  // there was none: do not leave an empty one behind
      req.transaction.abort();
    };
    req.onerror = function (e) { e.preventDefault(); done({}); };
    req.onsuccess = function () {
      var db = req.result, files = {};
      if (fresh || !db.objectStoreNames.contains("FILE_DATA")) { db.close(); return done({}); }
      try {
        var cursor_req = db.transaction(["FILE_DATA"], "readonly").objectStore("FILE_DATA").openCursor();
        cursor_req.onsuccess = function () {
          var c = cursor_req.result;
          if (!c) { db.close(); return done(files); }
          var v = c.value;
          if (v && v.contents && /^\/data\/busline\/[^/]+$/.test(c.key) && !/\.lock$|\.tmp\./.test(c.key))
            files[c.key] = new Uint8Array(v.contents);
          c.continue();
        };
        cursor_req.onerror = function (e) { e.preventDefault(); db.close(); done({}); };
      } catch (e) {
        db.close();
        done({});
      }
    };
  }

  // Reads the kept files into the folders. `done(err)`: err set when nothing could be read.
  store.load = function (done) {
    store.open(function (err, db) {
      if (err) return done(err);
      var files = {}, generation = 0;
      try {
        var tx = db.transaction([FILES, META], "readonly");
        var cursor_req = tx.objectStore(FILES).openCursor();
        cursor_req.onsuccess = function () {
          var c = cursor_req.result;
          if (!c) return;
          files[c.key] = c.value;
          c.continue();
        };
        var gen_req = tx.objectStore(META).get(GENERATION);
        gen_req.onsuccess = function () { generation = gen_req.result || 0; };
        tx.oncomplete = function () {
          function put(set) {
            Object.keys(set).forEach(function (path) {
              if (!/^\/(data|config)\//.test(path)) return;
              make_parents(path);
              FS.writeFile(path, set[path]);
            });
            store.generation = generation;
            done(null);
          }
          if (generation === 0 && Object.keys(files).length === 0) read_old_idbfs(put);
          else put(files);
        };
        // A failed request aborts the transaction: reported once, by onabort.
        tx.onabort = function () { done(tx.error || new Error("reading was aborted")); };
      } catch (e) {
        store.db = null;
        done(e);
      }
    });
  };

  // Writes the folders' files as one copy. `done(err, stale)`: stale when a newer copy (another
  // tab's) is stored, which this one must not replace.
  store.save = function (done) {
    var files = local_files();
    store.open(function (err, db) {
      if (err) return done(err, false);
      var stale = false, finished = false;
      function finish(e, s) {
        if (finished) return;
        finished = true;
        done(e, s);
      }
      try {
        var tx = db.transaction([FILES, META], "readwrite");
        var meta = tx.objectStore(META), kept = tx.objectStore(FILES);
        var gen_req = meta.get(GENERATION);
        gen_req.onsuccess = function () {
          var stored = gen_req.result || 0;
          if (stored > store.generation) {
            stale = true;
            tx.abort();
            return;
          }
          var keys_req = kept.getAllKeys();
          keys_req.onsuccess = function () {
            keys_req.result.forEach(function (path) { if (!(path in files)) kept.delete(path); });
            Object.keys(files).forEach(function (path) { kept.put(files[path], path); });
            meta.put(stored + 1, GENERATION);
          };
          tx.oncomplete = function () {
            store.generation = stored + 1;
            finish(null, false);
          };
        };
        // A failed write (storage full) aborts the whole copy, reported by onabort: never a copy
        // with some files missing counted as stored.
        tx.onabort = function () { finish(stale ? null : tx.error || new Error("the copy was aborted"), stale); };
      } catch (e) {
        // A closed connection throws here: forget it, so the next try opens a new one.
        store.db = null;
        finish(e, false);
      }
    });
  };

  store.describe = describe;
  return store;
})();
Module.buslineStore = BuslineStore;

// One tab owns the progress at a time (a Web Lock, held while the page lives). Another tab says
// so and waits: it starts when the owner closes, or when the player asks to play there, after
// the owner has stored its progress and let go.
var BuslineOwner = (function () {
  var LOCK = "busline-progress", CHANNEL = "busline-progress";
  var owner = {owned: false, handed_over: false};
  var channel = null;
  try {
    if (typeof BroadcastChannel !== "undefined") channel = new BroadcastChannel(CHANNEL);
  } catch (e) {
    channel = null;
  }
  var release = null;

  // The page's own texts in the player's language (shell.html's lookup, from page_texts.js).
  function tr(text) { return window.busline_page_tr ? window.busline_page_tr(text) : text; }
  function screen(text, button) {
    var el = document.getElementById("other-tab");
    if (!el) return;
    document.getElementById("other-tab-text").textContent = text;
    var b = document.getElementById("other-tab-play");
    b.style.display = button ? "" : "none";
    el.style.display = "flex";
  }
  function hide_screen() {
    var el = document.getElementById("other-tab");
    if (el) el.style.display = "none";
  }
  owner.show_elsewhere = function () {
    screen(tr("The game is open in another tab. Play there, or play here: the other tab saves and stops first."), true);
  };
  // This tab's copy is older than the stored one (saved from another tab meanwhile).
  owner.show_outdated = function () {
    screen(tr("The game was saved from another tab meanwhile. Reload this page to play on here."), false);
  };

  // This tab gives the progress to another: store it, stop the game, then let go.
  function hand_over() {
    if (!owner.owned || owner.handed_over) return;
    owner.handed_over = true;
    if (Module._busline_web_suspend) Module._busline_web_suspend();
    Module.buslineSyncData();
    Module.buslineWhenStored(function () {
      owner.owned = false;
      if (Module._busline_web_set_paused) Module._busline_web_set_paused(1);
      var sdl = Module.SDL2;
      if (sdl && sdl.audioContext && sdl.audioContext.suspend) sdl.audioContext.suspend();
      screen(tr("The game is now open in another tab. Reload this page to play here."), false);
      if (release) release();
      release = null;
    });
  }

  if (channel) {
    channel.onmessage = function (e) {
      if (!e.data) return;
      if (e.data.type === "take-over") hand_over();
      // Without Web Locks: a starting tab asks whether the game runs elsewhere.
      if (e.data.type === "anyone" && owner.owned && !owner.handed_over) channel.postMessage({type: "owned"});
    };
  }

  // Calls `start` once this tab owns the progress.
  owner.acquire = function (start) {
    function granted() {
      owner.owned = true;
      hide_screen();
      start();
    }
    var locks = typeof navigator !== "undefined" && navigator.locks;
    if (locks && locks.request) {
      var hold = function () { return new Promise(function (resolve) { release = resolve; }); };
      locks.request(LOCK, {ifAvailable: true}, function (lock) {
        if (lock) {
          granted();
          return hold();
        }
        owner.show_elsewhere();
        // Queued: granted when the owner closes or hands over.
        locks.request(LOCK, function () {
          granted();
          return hold();
        });
        return undefined;
      }).catch(function () { granted(); });
      return;
    }
    // No Web Locks (an address that is not https): ask the other tabs instead. The generation
    // check of every copy still keeps an older copy from replacing a newer one.
    if (!channel) return granted();
    var answered = false;
    var listen = function (e) {
      if (e.data && e.data.type === "owned") answered = true;
    };
    channel.addEventListener("message", listen);
    channel.postMessage({type: "anyone"});
    setTimeout(function () {
      channel.removeEventListener("message", listen);
      if (!answered) return granted();
      owner.show_elsewhere();
      owner.waiting = granted;
    }, 300);
  };

  owner.ask_to_play_here = function () {
    if (channel) channel.postMessage({type: "take-over"});
    var locks = typeof navigator !== "undefined" && navigator.locks;
    if (!(locks && locks.request) && owner.waiting) {
      // Give the other tab a moment to store its progress and stop.
      var go = owner.waiting;
      owner.waiting = null;
      setTimeout(function () { go(); }, 1500);
    }
    screen(tr("Waiting for the other tab to save and stop…"), false);
  };
  return owner;
})();
Module.buslineOwner = BuslineOwner;

Module.preRun.push(function () {
  // The scene files are preloaded under /assets; the font sits where the desktop reads it.
  ENV.BUSLINE_ASSETS = "/assets";
  // The game's texts follow the browser's languages, most wanted first (as LANGUAGE on a desktop).
  if (typeof navigator !== "undefined" && navigator.languages)
    ENV.LANGUAGE = navigator.languages.map(function (l) { return String(l).replace("-", "_"); }).join(":");
  // Progress goes to $XDG_DATA_HOME/busline/prefs.txt, settings to $XDG_CONFIG_HOME/busline/.
  ENV.XDG_DATA_HOME = "/data";
  ENV.XDG_CONFIG_HOME = "/config";
  FS.mkdir("/data");
  FS.mkdir("/config");
  // The game must not start before this tab owns the progress and has it back from IndexedDB.
  addRunDependency("busline-saved-progress");
  BuslineOwner.acquire(function () {
    BuslineStore.load(function (err) {
      if (err) {
        BuslineStore.available = false;
        console.warn("busline: this browser keeps no progress: " + BuslineStore.describe(err));
        if (Module.buslineStorageMissing) Module.buslineStorageMissing();
      }
      // A phone-shaped screen: the scene starts small, and a first visit plays at Low quality.
      var coarse = typeof matchMedia === "function" && matchMedia("(pointer: coarse)").matches;
      if (coarse) ENV.BUSLINE_TOUCH_FIRST = "1";
      if (coarse && Math.min(screen.width, screen.height) <= 600) {
        ENV.BUSLINE_SMALL_SCREEN = "1";
        if (!FS.analyzePath("/config/busline/settings.txt").exists) ENV.BUSLINE_START_LOW = "1";
      }
      // ?render_scale=S fixes the scene's share (0.1 .. 1), for comparing frame rates.
      var scale = new URLSearchParams(location.search).get("render_scale");
      if (scale !== null && /^[0-9.]{1,5}$/.test(scale)) ENV.BUSLINE_RENDER_SCALE = scale;
      removeRunDependency("busline-saved-progress");
    });
  });
});

// Copies the folders to IndexedDB. One copy runs at a time; a request made meanwhile runs once
// after it. A failed copy is told to the game (its save-failure notice) and tried again each
// second on a new connection, until one goes through.
(function () {
  var running = false, again = false, retry = null, waiting = [];
  Module.buslineSyncsDone = 0;
  Module.buslineStoreError = "";
  Module.buslineSyncIdle = function () { return !running && !again && !retry; };
  // `done` runs once the progress as it is now is stored (or cannot be: no store, failing).
  Module.buslineWhenStored = function (done) {
    if (Module.buslineSyncIdle()) return done();
    waiting.push(done);
  };
  function settle() {
    if (!Module.buslineSyncIdle() && !Module.buslineStoreError) return;
    var w = waiting;
    waiting = [];
    w.forEach(function (f) { f(); });
  }
  Module.buslineSyncData = function () {
    if (!BuslineStore.available || !BuslineOwner.owned && !BuslineOwner.handed_over) return;
    if (running) {
      again = true;
      return;
    }
    if (retry) {
      clearTimeout(retry);
      retry = null;
    }
    running = true;
    BuslineStore.save(function (err, stale) {
      running = false;
      if (stale) {
        // Another tab stored a newer copy: this one is out of date and stops before it loses
        // anything more.
        again = false;
        BuslineOwner.owned = false;
        if (Module._busline_web_set_paused) Module._busline_web_set_paused(1);
        BuslineOwner.show_outdated();
        settle();
        return;
      }
      if (err) {
        var text = BuslineStore.describe(err);
        if (Module.buslineStoreError !== text) console.warn("busline: progress could not be stored: " + text);
        Module.buslineStoreError = text;
        again = false;
        retry = setTimeout(function () {
          retry = null;
          Module.buslineSyncData();
        }, 1000);
        settle();
        return;
      }
      Module.buslineStoreError = "";
      Module.buslineSyncsDone++;
      if (again) {
        again = false;
        Module.buslineSyncData();
        return;
      }
      settle();
    });
  };
})();

// The main loop keeps its caller's stack frames in use (main_loop_web.cpp): once main has been
// left, the stack pointer goes back below them, so no later call writes over them.
Module.postRun.unshift(function () {
  if (Module.buslineLoopStack) stackRestore(Module.buslineLoopStack);
});

// A run that ends by itself (the autopilot) leaves its progress in the folder: store it.
Module.postRun.push(function () { Module.buslineSyncData(); });

(function () {
  // Leaving or hiding the page may be the end: write pending progress now.
  function suspend() {
    if (Module._busline_web_suspend) Module._busline_web_suspend();
  }
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "hidden") suspend();
  });
  window.addEventListener("pagehide", suspend);

  // Browsers keep audio suspended until the player touches the page, and phones grant that at
  // the end of a touch (touchend, pointerup, click), not at its start: try at each.
  function resume_audio() {
    var sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === "suspended" && !BuslineOwner.handed_over)
      sdl.audioContext.resume();
  }
  ["pointerdown", "touchstart", "pointerup", "touchend", "mouseup", "click", "keydown", "keyup"].forEach(function (name) {
    window.addEventListener(name, resume_audio, {capture: true, passive: true});
  });

  // A phone held upright mid-game: the page asks to turn it (shell.html); the game pauses (as when
  // its window loses focus) and stops drawing until it is turned back.
  if (typeof matchMedia === "function") {
    var upright = matchMedia("(orientation: portrait) and (pointer: coarse)");
    var apply = function () {
      if (Module._busline_web_set_portrait) Module._busline_web_set_portrait(upright.matches ? 1 : 0);
    };
    if (upright.addEventListener) upright.addEventListener("change", apply);
    else if (upright.addListener) upright.addListener(apply);
    Module.postRun.push(apply);
  }
})();
