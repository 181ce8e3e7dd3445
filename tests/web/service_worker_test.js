// The page's service worker under node, with the browser's cache, fetch and events stood in for:
// a first version keeps its files; an update installs the new files and drops the old version's
// cache whole; offline, both the page and a versioned file come from the kept copy.
//   node tests/web/service_worker_test.js web/sw.js
"use strict";
const fs = require("fs");
const vm = require("vm");
const assert = require("assert");

const source = fs.readFileSync(process.argv[2] || "web/sw.js", "utf8");
const ORIGIN = "https://game.example";

// The browser's Cache Storage: named caches of url -> body.
const storage = new Map();
function cache_of(name) {
  if (!storage.has(name)) storage.set(name, new Map());
  const files = storage.get(name);
  const key = (r) => new URL(typeof r === "string" ? r : r.url, ORIGIN + "/").pathname;
  return {
    addAll: async (requests) => {
      for (const r of requests) files.set(key(r), await network.fetch(r));
    },
    match: async (r) => files.get(key(r)),
  };
}
const caches = {
  open: async (name) => cache_of(name),
  keys: async () => [...storage.keys()],
  delete: async (name) => storage.delete(name),
};

// The server: each version's files, or nothing when the network is cut.
const network = {
  online: true,
  files: {},
  fetch: async (r) => {
    const path = new URL(typeof r === "string" ? r : r.url, ORIGIN + "/").pathname;
    if (!network.online) throw new TypeError("network error");
    if (!(path in network.files)) return "404 " + path;
    return network.files[path];
  },
};

class Request {
  constructor(url, init) {
    this.url = new URL(url, ORIGIN + "/").href;
    this.method = "GET";
    this.mode = (init && init.mode) || "no-cors";
  }
}

// Loads one version of the worker and runs its install and activate, as the browser does.
async function install(version, files) {
  const handlers = {};
  const self = {
    location: new URL(ORIGIN + "/sw.js"),
    addEventListener: (type, f) => { handlers[type] = f; },
    skipWaiting: async () => {},
    clients: {claim: async () => {}},
  };
  const code = source.replace("@VERSION@", version).replace("@FILES@", JSON.stringify(files));
  vm.runInNewContext(code, {self, caches, Request, URL, Promise, fetch: network.fetch});
  for (const type of ["install", "activate"]) {
    let done = Promise.resolve();
    handlers[type]({waitUntil: (p) => { done = p; }});
    await done;
  }
  return async (url, mode) => {
    let answer;
    handlers.fetch({request: new Request(url, {mode}), respondWith: (p) => { answer = p; }});
    return answer === undefined ? "(not handled)" : answer;
  };
}

(async () => {
  const v1 = ["index.html", "busline.aaa.js", "busline.aaa.wasm"];
  network.files = {"/index.html": "page 1", "/busline.aaa.js": "js 1", "/busline.aaa.wasm": "wasm 1"};
  await install("1", v1);
  assert.deepStrictEqual([...storage.keys()], ["busline-1"]);
  assert.strictEqual(storage.get("busline-1").size, 3);

  // An update: new names for changed files; the old version's cache goes once the new is active.
  const v2 = ["index.html", "busline.bbb.js", "busline.bbb.wasm"];
  network.files = {"/index.html": "page 2", "/busline.bbb.js": "js 2", "/busline.bbb.wasm": "wasm 2"};
  const fetch2 = await install("2", v2);
  assert.deepStrictEqual([...storage.keys()], ["busline-2"], "the old version's cache is dropped");
  assert.strictEqual(await storage.get("busline-2").get("/index.html"), "page 2", "the page is fetched afresh");

  // Offline: the page and its files come from the kept copy of the newest version.
  network.online = false;
  assert.strictEqual(await fetch2(ORIGIN + "/", "navigate"), "page 2");
  assert.strictEqual(await fetch2(ORIGIN + "/busline.bbb.wasm?x=1", "no-cors"), "wasm 2");
  // Other sites' requests are the browser's own business.
  assert.strictEqual(await fetch2("https://elsewhere.example/a.js", "no-cors"), "(not handled)");
  console.log("ok - an update replaces the kept files whole; offline the newest copy answers");
})().catch((e) => {
  console.error("not ok - " + (e && e.message));
  process.exit(1);
});
