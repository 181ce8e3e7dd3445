// The page's service worker: keeps this version's files, so the game starts with no network, and
// installs to a home screen. web/package.py fills in the version and the file list.
"use strict";
var VERSION = "@VERSION@";
var FILES = @FILES@;
var CACHE = "busline-" + VERSION;

self.addEventListener("install", function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    // A fresh copy of every file, not one a HTTP cache may still hold from before.
    return cache.addAll(FILES.map(function (f) { return new Request(f, {cache: "reload"}); }));
  }).then(function () { return self.skipWaiting(); }));
});

// A new version replaces the old one whole: its caches go once it is active.
self.addEventListener("activate", function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf("busline-") === 0 && n !== CACHE; })
                            .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener("fetch", function (event) {
  var request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === "navigate") {
    // The page itself from the network when there is one (it names the newest files), else kept.
    event.respondWith(fetch(request).catch(function () {
      return caches.open(CACHE).then(function (cache) { return cache.match("index.html"); });
    }));
    return;
  }
  // Everything else carries its version in its name: kept files never change.
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(request, {ignoreSearch: true}).then(function (hit) { return hit || fetch(request); });
  }));
});
