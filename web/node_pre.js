// The node build: the few environment variables the game reads come from the real process
// (node runs see the default emscripten environment otherwise).
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  ["BUSLINE_ASSETS", "XDG_DATA_HOME", "HOME"].forEach(function (name) {
    if (process.env[name]) ENV[name] = process.env[name];
  });
});
