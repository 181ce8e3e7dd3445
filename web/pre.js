// Start-up of the browser build, run before the game's main(): where the game finds its files,
// where it keeps its progress (an IndexedDB-backed folder), and the page events it answers.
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

Module.preRun.push(function () {
  // The scene files are preloaded under /assets; the font sits where the desktop reads it.
  ENV.BUSLINE_ASSETS = "/assets";
  // The game's texts follow the browser's languages, most wanted first (as LANGUAGE on a desktop).
  if (typeof navigator !== "undefined" && navigator.languages)
    ENV.LANGUAGE = navigator.languages.map(function (l) { return String(l).replace("-", "_"); }).join(":");
  // Progress goes to $XDG_DATA_HOME/busline/prefs.txt, so /data/busline/prefs.txt here.
  ENV.XDG_DATA_HOME = "/data";
  FS.mkdir("/data");
  FS.mount(IDBFS, {}, "/data");
  // The game must not start before the saved progress is back from IndexedDB.
  addRunDependency("busline-saved-progress");
  FS.syncfs(true, function (err) {
    if (err) console.warn("busline: saved progress could not be read: " + err);
    removeRunDependency("busline-saved-progress");
  });
});

// Copies the data folder to IndexedDB. IndexedDB sees a write only after this copy, and two
// copies in flight at once get in each other's way, so one runs at a time and a request made
// meanwhile runs once after it.
(function () {
  var running = false;
  var again = false;
  Module.buslineSyncsDone = 0;
  Module.buslineSyncIdle = function () { return !running && !again; };
  Module.buslineSyncData = function () {
    if (running) {
      again = true;
      return;
    }
    running = true;
    FS.syncfs(false, function (err) {
      running = false;
      if (err) console.warn("busline: progress could not be stored: " + err);
      else Module.buslineSyncsDone++;
      if (again) {
        again = false;
        Module.buslineSyncData();
      }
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

// Leaving or hiding the page may be the end: write pending progress now.
(function () {
  function suspend() {
    if (Module._busline_web_suspend) Module._busline_web_suspend();
  }
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "hidden") suspend();
  });
  window.addEventListener("pagehide", suspend);

  // Browsers keep audio suspended until the player touches the page.
  function resume_audio() {
    var sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === "suspended") sdl.audioContext.resume();
  }
  ["pointerdown", "touchstart", "keydown"].forEach(function (name) {
    window.addEventListener(name, resume_audio, { capture: true, passive: true });
  });
})();
