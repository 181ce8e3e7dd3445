#!/usr/bin/env python3
"""The browser build in a real, headless chromium: the page is served on 127.0.0.1 and driven
through chromedriver as a player would (taps, held keys, several fingers).

    browser_test.py BUILD_WEB_FOLDER [SESSION...]   (main, tabs, store, dpi, ...; default all)

Checks, in one browser session: the start-up and main menu draw (pixels, not only "no error");
web links keep the desktop's allow-list; a tap on PLAY reaches the garage and taps reach a level;
held keys drive the bus; two fingers hold a pedal and the wheel together; a finger sliding off a
pedal lets go of it; the page takes no scroll, zoom or long-press menu; a level completed by the
autopilot writes "l1" = 1, which is still there after a reload; the exit button ends the game
with a notice; and the console shows no error.
A second, short session checks that a high-DPI screen gets a full-resolution canvas.
Prints the goals it sees: download size and the first frames' times.
"""
import json
import os
import re
import shutil
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve  # noqa: E402
import webdriver  # noqa: E402

# What a first visit may download, gzipped: a phone on a slow network starts in seconds.
MAX_DOWNLOAD = 1_500_000

# Page-side helpers, prepended to every script run in the page.
HELPERS = r"""
function bl_check(text) { return Module.ccall('busline_web_check', 'string', ['string'], [text]); }
function bl_vehicle() {
  var v = Module.ccall('busline_web_vehicle', 'string', [], []);
  return v ? JSON.parse(v) : null;
}
// Records, every displayed frame, the driven bus's on-screen input and how many touch moves and
// fingers the canvas has seen, for checks made while a gesture is still going on.
function bl_record() {
  var c = Module.canvas, rec = {frames: [], moves: 0, fingers: 0, on: true};
  c.addEventListener('touchmove', function () { rec.moves++; }, true);
  c.addEventListener('touchstart', function (e) { rec.fingers = e.touches.length; }, true);
  c.addEventListener('touchend', function (e) { rec.fingers = e.touches.length; }, true);
  (function frame() {
    if (!rec.on) return;
    var v = bl_vehicle();
    rec.frames.push({moves: rec.moves, fingers: rec.fingers, brake: v ? v.screen_brake : null});
    requestAnimationFrame(frame);
  })();
  window.bl_recording = rec;
}
function bl_rect(path) {
  var c = Module.canvas;
  var r = Module.ccall('busline_web_rect', 'string', ['string', 'number', 'number'], [path, c.width, c.height]);
  if (!r) return null;
  var v = r.split(' ').map(Number), b = c.getBoundingClientRect(), k = c.clientWidth / c.width;
  return {x: b.left + v[0] * k, y: b.top + v[1] * k, w: v[2] * k, h: v[3] * k};
}
"""


class Failure(Exception):
    pass


class Test:
    def __init__(self, browser, base):
        self.b = browser
        self.base = base
        self.console = []

    def page(self, script, *args):
        return self.b.run(HELPERS + script, *args)

    def wait(self, script, what, timeout=60):
        return self.b.wait_for(HELPERS + script, timeout, what)

    def collect_console(self):
        self.console += self.b.console()

    def refuse_console_errors(self, when=""):
        """Collects the console so far and fails on any error in it (`when`: " with two tabs")."""
        self.collect_console()
        errors = [m for level, m in self.console if level == "SEVERE"]
        if errors:
            raise Failure(f"console errors{when}:\n  " + "\n  ".join(errors))

    def check(self, text):
        """Waits (a few seconds at most) until the `expect` lines hold in the running game."""
        deadline = time.monotonic() + 10
        while True:
            why = self.page("return typeof Module !== 'undefined' && Module.calledRun ? bl_check(arguments[0]) : 'not running';", text)
            if why == "":
                return
            if time.monotonic() > deadline:
                raise Failure(f"{text!r}: {why}")
            time.sleep(0.05)

    def centre(self, path):
        self.check(f"expect shown {path}")
        r = self.page("return bl_rect(arguments[0]);", path)
        if not r or r["w"] <= 0 or r["h"] <= 0:
            raise Failure(f"{path} has no place on the screen: {r}")
        return r["x"] + r["w"] / 2, r["y"] + r["h"] / 2, r

    def tap(self, path):
        x, y, _ = self.centre(path)
        self.b.actions([webdriver.touch("finger", [("down", x, y), ("pause", 80), ("up",)])])
        self.b.release()

    def load_page(self, query=""):
        self.b.open(f"{self.base}/index.html{query}")


def pixel(shot, x, y):
    width, height, rows = shot
    x, y = min(max(int(x), 0), width - 1), min(max(int(y), 0), height - 1)
    return tuple(rows[y][3 * x:3 * x + 3])


def colour_distance(a, b):
    return sum(abs(p - q) for p, q in zip(a, b))


def run(t):
    steps = []

    def ok(what):
        steps.append(what)
        print(f"ok {len(steps)} - {what}", flush=True)

    # Start-up: the first frame, then the main menu after its loading screen.
    t.load_page()
    t.wait("return Module.buslineScenes && Module.buslineScenes.startup;", "the first frame")
    t.wait("return Module.buslineScenes && Module.buslineScenes.mainmenu;", "the main menu")
    times = t.page("return Module.buslineScenes;")
    t.check("expect scene mainmenu")
    loading = t.page("""return {bar: document.getElementById('fill').style.width,
                                 shown: getComputedStyle(document.getElementById('loading')).display};""")
    if loading != {"bar": "100%", "shown": "none"}:
        raise Failure(f"the loading screen should have filled its bar and gone: {loading}")
    ok(f"the progress bar filled; start-up drew its first frame {times['startup']:.0f} ms after navigation, "
       f"the main menu at {times['mainmenu']:.0f} ms")

    # The menu is really drawn: many colours, and the PLAY button stands out from what surrounds it.
    px, py, play = t.centre("/Canvas/menupanel/Play")
    time.sleep(0.3)
    shot = t.b.screenshot()
    width, height, rows = shot
    colours = set()
    dark = 0
    for y in range(0, height, 8):
        for x in range(0, width, 8):
            c = pixel(shot, x, y)
            colours.add((c[0] >> 4, c[1] >> 4, c[2] >> 4))
            dark += sum(c) < 30
    samples = ((height + 7) // 8) * ((width + 7) // 8)
    button = pixel(shot, play["x"] + 0.1 * play["w"], py)
    outside = pixel(shot, play["x"] - 0.05 * play["w"] - 4, py)
    if len(colours) < 8 or dark > 0.9 * samples or colour_distance(button, outside) < 40:
        raise Failure(f"the main menu does not look drawn: {len(colours)} colours, {dark}/{samples} dark samples, "
                      f"PLAY {button} beside {outside}")
    ok(f"the main menu is drawn ({len(colours)} colours; PLAY {button} on {outside})")

    # Web links: the desktop's allow-list holds in the browser. The link table is read on first use,
    # so a refused address put in now is what the Rate button will try.
    t.page("""
      var table = JSON.parse(FS.readFile('/assets/config/web_links.json', {encoding: 'utf8'}));
      table.links.rate_us = 'javascript:alert(1)';
      table.links.more_us = 'https://example.org/busline/more\u0007games';
      FS.writeFile('/assets/config/web_links.json', JSON.stringify(table));
      window.bl_opened = [];
      window.open = function (url, target, features) { window.bl_opened.push([url, target, features]); return null; };
    """)
    t.tap("/Canvas/menupanel/Rate")
    t.tap("/Canvas/menupanel/More")
    t.tap("/Canvas/menupanel/Privacy")
    opened = t.wait("return window.bl_opened.length ? window.bl_opened : null;", "the privacy page to open", 10)
    time.sleep(0.2)
    opened = t.page("return window.bl_opened;")
    if opened != [["https://example.org/busline/privacy", "_blank", "noopener,noreferrer"]]:
        raise Failure(f"web links: expected only the privacy page in a new tab without opener, got {opened}")
    ok("javascript: and control-character addresses are refused; the privacy page opens in a new tab without opener")

    # Menus by touch, as a player: PLAY, select the bus, mode 1, level 1.
    t.tap("/Canvas/menupanel/Play")
    t.check("expect scene carselection")
    ok("a tap on PLAY reaches the garage")
    t.tap("/Canvas/Select")
    t.check("expect scene modeselection")
    t.tap("/Canvas/Panel/Mode1")
    t.check("expect scene levelselection")
    # Every displayed frame while the level loads: when it came, and whether "Loading…" showed.
    t.page("""window.bl_frames = [];
              (function frame() {
                var shown = getComputedStyle(document.getElementById('scene-loading')).display !== 'none';
                window.bl_frames.push([performance.now(), shown]);
                if (window.bl_frames.length < 5000) requestAnimationFrame(frame);
              })();""")
    t.tap("/Canvas/panel1/Level1")
    t.wait("return bl_check('expect scene gameplay') === '' && bl_vehicle();", "level 1 to load", 30)
    t.check("expect shown @gameplay.level1")
    time.sleep(1.0)  # let the bus settle on its wheels
    frames = t.page("var f = window.bl_frames; window.bl_frames = []; return f;")
    gaps = [(frames[i + 1][0] - frames[i][0], frames[i][1]) for i in range(len(frames) - 1)]
    longest, told = max(gaps) if gaps else (0, False)
    if not told:
        raise Failure(f"the page froze {longest:.0f} ms loading the level without saying it was loading")
    ok(f"taps through the garage, mode and level selection load level 1 (the load holds the page {longest:.0f} ms, "
       f"with \"Loading…\" on screen)")

    # Held keys drive the bus. A loaded machine draws few frames a second, so the key stays down
    # until the bus has gone a few metres (or long enough to be sure it does not move).
    before = t.page("return bl_vehicle();")
    t.b.actions([{"type": "key", "id": "keys", "actions": [{"type": "keyDown", "value": "\ue013"}]}])
    deadline = time.monotonic() + 20
    while True:
        time.sleep(0.2)
        during = t.page("return bl_vehicle();")
        moved = ((during["x"] - before["x"]) ** 2 + (during["z"] - before["z"]) ** 2) ** 0.5
        if (moved >= 3 and during["throttle"] >= 0.99) or time.monotonic() > deadline:
            break
    t.b.release()
    t.wait("var v = bl_vehicle(); return v && v.throttle === 0;", "the throttle to close after the key is let go", 10)
    if during["throttle"] < 0.99 or moved < 3:
        raise Failure(f"holding the up arrow: throttle {during['throttle']}, moved {moved:.2f} m")
    ok(f"holding the up arrow drives the bus ({moved:.1f} m, {during['speed']:.0f} km/h), letting go closes the throttle")

    # A finger that slides off a pedal stops pressing it, though it stays on the glass.
    bx, by, pedal = t.centre("/rcc_convas_gp/Brake")
    t.page("bl_record();")
    t.b.actions([webdriver.touch("slide", [("down", bx, by), ("pause", 1000),
                                           ("move", pedal["x"] + pedal["w"] + 150, pedal["y"] - 150, 200), ("pause", 1500)])])
    frames = t.page("bl_recording.on = false; return bl_recording.frames;")
    t.b.release()
    on_pedal = [f["brake"] for f in frames if f["fingers"] == 1 and f["moves"] == 0]
    slid_off = [f["brake"] for f in frames if f["fingers"] == 1 and f["moves"] > 0]
    # The first frame after the move may still show the press it began with.
    if 1 not in on_pedal or len(slid_off) < 3 or any(slid_off[1:]):
        raise Failure(f"sliding off the brake: on the pedal {on_pedal}, slid off (finger still down) {slid_off}")
    ok(f"a finger sliding off the brake pedal no longer presses it ({len(slid_off)} frames with the finger beside it)")

    # Two fingers at once: the accelerator and the right steering button.
    t.check("expect scene gameplay")
    ax, ay, _ = t.centre("/rcc_convas_gp/Accelerator")
    sx, sy, _ = t.centre("/rcc_convas_gp/SteerRight")
    t.b.actions([webdriver.touch("pedal", [("down", ax, ay), ("pause", 600)]),
                 webdriver.touch("wheel", [("pause", 100), ("down", sx, sy), ("pause", 500)])])
    both = t.page("return bl_vehicle();")
    t.b.release()
    time.sleep(0.2)
    let_go = t.page("return bl_vehicle();")
    if not both or not let_go or both["screen_throttle"] != 1 or both["screen_steer"] != 1 or let_go["screen_throttle"] or let_go["screen_steer"]:
        raise Failure(f"two fingers: held {both}, after lifting {let_go}")
    ok("two fingers hold the accelerator and the wheel together, and lifting them lets go")

    # The page takes no gestures of its own.
    gestures = t.page("""
      var c = Module.canvas;
      var menu = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});
      c.dispatchEvent(menu);
      var move = new TouchEvent('touchmove', {bubbles: true, cancelable: true});
      c.dispatchEvent(move);
      var style = getComputedStyle(document.body);
      var meta = document.querySelector('meta[name=viewport]').content;
      return {menu: menu.defaultPrevented, move: move.defaultPrevented, touch_action: style.touchAction,
              scroll: [window.scrollX, window.scrollY], zoomable: !/user-scalable=no/.test(meta),
              scale: window.visualViewport ? window.visualViewport.scale : 1};
    """)
    if not gestures["menu"] or not gestures["move"] or gestures["touch_action"] != "none" or gestures["scroll"] != [0, 0] \
            or gestures["zoomable"] or gestures["scale"] != 1:
        raise Failure(f"page gestures: {gestures}")
    ok("no long-press menu, scrolling or zooming on the page")

    # The autopilot completes level 1; the save survives a reload.
    t.collect_console()
    t.load_page("?autopilot=1")
    t.wait("return Module.calledRun;", "the autopilot page to start")
    deadline = time.monotonic() + 300
    while not any("level 1 completed" in m for _, m in t.console):
        if any("level 1 FAILED" in m for _, m in t.console):
            raise Failure("the autopilot failed level 1: " + " | ".join(m for _, m in t.console[-5:]))
        if time.monotonic() > deadline:
            raise Failure("the autopilot did not finish level 1")
        time.sleep(0.2)
        t.collect_console()
    t.wait("return Module.buslineSyncsDone > 0 && Module.buslineSyncIdle();", "the save to reach IndexedDB", 30)
    ok("the autopilot completes level 1 in the page")
    t.load_page()
    t.wait("return Module.buslineScenes && Module.buslineScenes.startup;", "the page after the reload")
    t.check("expect key l1 1")
    saved = t.page("return FS.readFile('/data/busline/prefs.txt', {encoding: 'utf8'});")
    if '"l1" 1\n' not in saved:
        raise Failure(f"prefs file after the reload: {saved!r}")
    ok('after a reload the saved "l1" is still 1')

    # The game's exit button ends the loop; the page says how to come back.
    t.wait("return Module.buslineScenes.mainmenu;", "the main menu after the reload")
    t.tap("/Canvas/menupanel/Exit")
    t.tap("/Canvas/exitpanel/Box/Yes")
    t.wait("return getComputedStyle(document.getElementById('loading')).display === 'flex' && "
           "/Reload the page/.test(document.getElementById('status').textContent);", "the page's end notice", 10)
    ok("the exit button ends the game and the page says how to play again")

    t.refuse_console_errors()
    ok(f"no console errors ({len(t.console)} console lines)")


# A browser without IndexedDB, and one that refuses it (storage blocked for the site).
NO_INDEXEDDB = "Object.defineProperty(window, 'indexedDB', {value: undefined, configurable: true});"
BLOCKED_INDEXEDDB = """IDBFactory.prototype.open = function () {
  throw new DOMException('The user denied permission to access the database.', 'SecurityError');
};"""

# A phone's audio: the context starts suspended and only a touch's end (or a click or key) may
# resume it; a resume asked at the touch's start is refused, as phones do.
PHONE_AUDIO = """(function () {
  var Real = window.AudioContext || window.webkitAudioContext;
  var resume = Real.prototype.resume;
  function PhoneAudioContext(options) {
    var context = new Real(options);
    context.suspend();
    return context;
  }
  PhoneAudioContext.prototype = Real.prototype;
  window.AudioContext = window.webkitAudioContext = PhoneAudioContext;
  window.bl_resumes = [];
  Real.prototype.resume = function () {
    var type = window.event ? window.event.type : '';
    window.bl_resumes.push(type);
    if (!/^(touchend|pointerup|mouseup|click|keydown|keyup)$/.test(type)) return Promise.resolve();
    return resume.call(this);
  };
  window.bl_locks = [];
  if (screen.orientation) screen.orientation.lock = function (o) {
    window.bl_locks.push([o, !!document.fullscreenElement]);
    return Promise.reject(new DOMException('not supported', 'NotSupportedError'));
  };
})();"""


def tap_element(t, element_id):
    """A finger on an element of the page itself (not the game's canvas)."""
    r = t.page("var e = document.getElementById(arguments[0]); if (!e || !e.offsetParent && "
               "getComputedStyle(e).position !== 'fixed') return null; var r = e.getBoundingClientRect(); "
               "return [r.left + r.width / 2, r.top + r.height / 2, r.width, r.height];", element_id)
    if not r or r[2] <= 0:
        raise Failure(f"#{element_id} is not on the page")
    t.b.actions([webdriver.touch("finger", [("down", r[0], r[1]), ("pause", 80), ("up",)])])
    t.b.release()


def shown_text(t, element_id):
    return t.page("var e = document.getElementById(arguments[0]); return e && getComputedStyle(e).display !== 'none' "
                  "? e.textContent : null;", element_id)


def stored_file(t, path):
    """The copy of a file in the page's IndexedDB store, as text (None when there is none)."""
    return t.b.run_async("""var done = arguments[arguments.length - 1], path = arguments[0];
      var req = indexedDB.open('busline');
      req.onsuccess = function () {
        var db = req.result;
        try {
          var get = db.transaction(['files'], 'readonly').objectStore('files').get(path);
          get.onsuccess = function () { db.close(); done(get.result ? new TextDecoder().decode(get.result) : null); };
          get.onerror = function () { db.close(); done(null); };
        } catch (e) { db.close(); done(null); }
      };
      req.onerror = function () { done(null); };""", path)


def start_page(t, query=""):
    t.load_page(query)
    t.wait("return Module.buslineScenes && Module.buslineScenes.mainmenu;", "the main menu")


def run_two_tabs(base):
    """One owner of the progress: a second tab says the game is open elsewhere and takes over only
    once the first has stored its progress and stopped; a stale copy never replaces a newer one."""
    browser = webdriver.Browser()
    try:
        t = Test(browser, base)
        start_page(t)
        first = browser.window()
        second = browser.new_tab()
        browser.switch_to(second)
        t.load_page()
        text = t.wait("return document.getElementById('other-tab').style.display === 'flex' && "
                      "document.getElementById('other-tab-text').textContent;", "the other-tab screen", 30)
        if "open in another tab" not in text:
            raise Failure(f"second tab: {text!r}")
        time.sleep(1.0)
        if t.page("return !!Module.calledRun;"):
            raise Failure("the second tab started the game while the first owns the progress")
        print("ok - a second tab says the game is open in another tab and does not start", flush=True)

        # Tab 1 has progress of its own in memory that the second tab must see.
        browser.switch_to(first)
        t.page("FS.writeFile('/data/busline/marker.txt', 'from the first tab');")
        browser.switch_to(second)
        tap_element(t, "other-tab-play")
        t.wait("return Module.buslineScenes && Module.buslineScenes.mainmenu;", "the second tab's main menu", 60)
        if t.page("return FS.readFile('/data/busline/marker.txt', {encoding: 'utf8'});") != "from the first tab":
            raise Failure("the second tab did not get the first tab's last progress")
        browser.switch_to(first)
        text = t.wait("return document.getElementById('other-tab').style.display === 'flex' && "
                      "document.getElementById('other-tab-text').textContent;", "the first tab's hand-over screen", 10)
        frames = t.page("return Module._busline_web_frames();")
        time.sleep(0.5)
        if t.page("return Module._busline_web_frames();") != frames:
            raise Failure("the first tab goes on running after handing over")
        print(f"ok - 'Play here' takes over after the first tab saved and stopped ({text!r})", flush=True)

        # The second tab stores a newer copy; the first one's older copy must not replace it.
        browser.switch_to(second)
        t.page("FS.writeFile('/data/busline/marker.txt', 'newer, from the second tab'); Module.buslineSyncData();")
        t.wait("return Module.buslineSyncsDone > 0 && Module.buslineSyncIdle();", "the second tab's copy", 10)
        browser.switch_to(first)
        stale = t.b.run_async("""var done = arguments[arguments.length - 1];
          FS.writeFile('/data/busline/marker.txt', 'stale, from the first tab');
          Module.buslineStore.save(function (err, stale) { done([err ? String(err) : null, stale]); });""")
        kept = stored_file(t, "/data/busline/marker.txt")
        if stale != [None, True] or kept != "newer, from the second tab":
            raise Failure(f"a stale copy: save said {stale}, the store holds {kept!r}")
        print("ok - an older tab's copy is refused and the newer one stays", flush=True)
        t.refuse_console_errors(" with two tabs")
    finally:
        browser.close()


def run_store(base):
    """Storage that fails: missing or blocked IndexedDB says so at start and plays; a failing copy
    shows the game's notice and is tried again; clearing the site's data mid-game loses nothing
    later; settings come back after a reload."""
    browser = webdriver.Browser()
    try:
        t = Test(browser, base)
        for name, script in (("missing", NO_INDEXEDDB), ("blocked", BLOCKED_INDEXEDDB)):
            ident = browser.add_init_script(script)
            start_page(t)
            note = t.wait("return document.getElementById('storage-note').style.display === 'flex' && "
                          "document.getElementById('storage-note').textContent;", f"the notice of {name} storage", 10)
            if "cannot be kept" not in note:
                raise Failure(f"{name} IndexedDB: {note!r}")
            browser.remove_init_script(ident)
            print(f"ok - with IndexedDB {name} the game starts and says progress cannot be kept", flush=True)

        start_page(t)
        if shown_text(t, "storage-note") is not None:
            raise Failure("the storage notice shows although IndexedDB works")
        t.tap("/Canvas/menupanel/Settings")
        t.check("expect scene settings")
        t.page("""window.bl_transaction = IDBDatabase.prototype.transaction;
                  IDBDatabase.prototype.transaction = function () {
                    throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
                  };""")
        t.tap("/Canvas/Panel/MusicDown")
        t.wait("return Module.buslineSaveNotice === true && Module.buslineStoreError;", "the save-failure notice", 15)
        done = t.page("return Module.buslineSyncsDone;")
        t.page("IDBDatabase.prototype.transaction = window.bl_transaction;")
        t.wait(f"return Module.buslineSyncsDone > {done} && !Module.buslineStoreError && Module.buslineSyncIdle();",
               "the copy to be tried again and stored", 15)
        print("ok - a refused copy shows the game's save-failure notice and goes through once the store works", flush=True)

        browser.cdp("Storage.clearDataForOrigin", {"origin": base, "storageTypes": "indexeddb"})
        done = t.page("return Module.buslineSyncsDone;")
        t.tap("/Canvas/Panel/MusicDown")
        t.wait(f"return Module.buslineSyncsDone > {done} && !Module.buslineStoreError && Module.buslineSyncIdle();",
               "a copy after the site data was cleared", 15)
        settings = t.page("return FS.readFile('/config/busline/settings.txt', {encoding: 'utf8'});")
        if '"music_volume" 60' not in settings:
            raise Failure(f"two taps on music down: {settings!r}")
        t.load_page()
        t.wait("return Module.buslineScenes && Module.buslineScenes.startup;", "the page after the reload")
        again = t.page("return FS.readFile('/config/busline/settings.txt', {encoding: 'utf8'});")
        if again != settings:
            raise Failure(f"settings after a reload: {again!r}, were {settings!r}")
        print("ok - clearing the site's data mid-game: the next change is stored; settings come back after a reload",
              flush=True)
        t.refuse_console_errors(" with failing storage")
    finally:
        browser.close()


def phone(browser, upright=False):
    """A phone's screen: 844x390 CSS pixels held sideways (390x844 upright), three pixels to one, touch."""
    width, height = (390, 844) if upright else (844, 390)
    browser.cdp("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 3, "mobile": True,
        "screenOrientation": {"type": "portraitPrimary" if upright else "landscapePrimary", "angle": 0 if upright else 90}})
    browser.cdp("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})


def run_phone(base):
    """On a phone-shaped screen: sound starts at a touch's end, the landscape lock is asked again in
    full screen, and holding the phone upright mid-level pauses the level and stops drawing."""
    browser = webdriver.Browser()
    try:
        t = Test(browser, base)
        browser.add_init_script(PHONE_AUDIO)
        phone(browser)
        start_page(t)
        state = t.page("var s = Module.SDL2; return s && s.audioContext ? s.audioContext.state : null;")
        if state != "suspended":
            raise Failure(f"the audio context should start suspended as on a phone, is {state}")
        t.page("""window.bl_fullscreen = function () { document.documentElement.requestFullscreen(); };
                  window.addEventListener('touchend', window.bl_fullscreen, {once: true});""")
        t.tap("/Canvas/menupanel/Play")
        t.check("expect scene carselection")
        state = t.wait("var s = Module.SDL2.audioContext.state; return s === 'running' && s;", "the sound to start", 10)
        resumes = t.page("return window.bl_resumes;")
        print(f"ok - the suspended audio context starts at a touch's end (resume asked at {resumes})", flush=True)
        locks = t.wait("return window.bl_locks.some(function (l) { return l[1]; }) && window.bl_locks;",
                       "the landscape lock in full screen", 10)
        t.page("document.exitFullscreen();")
        print(f"ok - the landscape lock is asked again on entering full screen ({locks})", flush=True)

        t.tap("/Canvas/Select")
        t.check("expect scene modeselection")
        t.tap("/Canvas/Panel/Mode1")
        t.check("expect scene levelselection")
        t.tap("/Canvas/panel1/Level1")
        t.wait("return bl_check('expect scene gameplay') === '' && bl_vehicle();", "level 1 to load", 60)
        t.check("expect hidden @gameplay.pausepanel")
        t.b.actions([{"type": "key", "id": "keys", "actions": [{"type": "keyDown", "value": "\ue013"}]}])
        t.wait("var v = bl_vehicle(); return v && v.speed > 5;", "the bus to drive off", 30)
        phone(browser, upright=True)
        t.wait("return getComputedStyle(document.getElementById('turn')).display === 'flex';", "the turn notice", 10)
        # The level's pause puts up its advertisement panel first, then the pause panel.
        t.check("expect shown @gameplay.Advertisement_Panel")
        time.sleep(0.5)
        frames, before = t.page("return [Module._busline_web_frames(), bl_vehicle()];")
        time.sleep(3)
        frames_after, after = t.page("return [Module._busline_web_frames(), bl_vehicle()];")
        t.b.release()
        moved = ((after["x"] - before["x"]) ** 2 + (after["z"] - before["z"]) ** 2) ** 0.5
        if frames_after != frames or moved > 0.01:
            raise Failure(f"upright mid-level: {frames_after - frames} frames drawn and the bus moved {moved:.2f} m in 3 s")
        phone(browser)
        t.wait(f"return Module._busline_web_frames() > {frames_after} + 3;", "the game to draw again sideways", 10)
        t.wait("return bl_check('expect shown @gameplay.pausepanel') === '';", "the pause panel", 20)
        print("ok - held upright mid-level the level pauses and nothing is drawn; sideways again it draws, paused",
              flush=True)
        t.refuse_console_errors(" on the phone")
    finally:
        browser.close()


def run_offline(folder):
    """Installable and offline: the page registers its service worker, which keeps exactly this
    version's files; with the server gone, a second visit starts the game and plays level 1."""
    with tempfile.TemporaryDirectory() as tmp:
        site = os.path.join(tmp, "site")
        shutil.copytree(folder, site)
        server = serve.start(site)
        base = f"http://127.0.0.1:{server.server_port}"
        browser = webdriver.Browser()
        try:
            t = Test(browser, base)
            start_page(t)
            t.wait("return !!navigator.serviceWorker.controller;", "the service worker to take the page", 60)
            manifest = t.b.run_async("""var done = arguments[arguments.length - 1];
              fetch(document.querySelector('link[rel=manifest]').href).then(function (r) { return r.json(); })
                .then(function (m) { done(m); }, function (e) { done(String(e)); });""")
            if not isinstance(manifest, dict) or manifest.get("display") != "fullscreen" or \
                    manifest.get("orientation") != "landscape" or \
                    {i["sizes"] for i in manifest.get("icons", [])} != {"192x192", "512x512"}:
                raise Failure(f"web app manifest: {manifest}")
            worker = open(os.path.join(site, "sw.js"), encoding="utf-8").read()
            version = re.search(r'var VERSION = "([0-9a-f]+)"', worker).group(1)
            page_files = sorted(n for n in os.listdir(site) if not n.endswith(".gz") and n != "sw.js")
            caches = t.b.run_async(CACHED_FILES)
            if list(caches) != ["busline-" + version] or \
                    sorted(os.path.basename(u) or "./" for u in caches["busline-" + version]) != sorted(page_files + ["./"]):
                raise Failure(f"the worker's caches hold {caches}, the page has {page_files}")
            print(f"ok - the worker keeps exactly this version's {len(page_files)} files", flush=True)

            server.shutdown()
            server.server_close()
            t.collect_console()
            t.console.clear()
            t.load_page("?autopilot=1")
            t.wait("return Module.calledRun;", "the page to start with no network", 60)
            deadline = time.monotonic() + 300
            while not any("level 1 completed" in m for _, m in t.console):
                if any("level 1 FAILED" in m for _, m in t.console) or time.monotonic() > deadline:
                    raise Failure("offline, the autopilot did not complete level 1: " +
                                  " | ".join(m for _, m in t.console[-5:]))
                time.sleep(0.3)
                t.collect_console()
            print("ok - with the server gone a second visit starts the game and plays level 1", flush=True)
        finally:
            browser.close()
            server.shutdown()


# The service worker's caches: {name: [address, ...]}.
CACHED_FILES = """var done = arguments[arguments.length - 1];
caches.keys().then(function (names) {
  return Promise.all(names.map(function (n) {
    return caches.open(n).then(function (c) { return c.keys(); }).then(function (reqs) {
      return [n, reqs.map(function (r) { return new URL(r.url).pathname.replace(/^\\//, '') || './'; })];
    });
  }));
}).then(function (pairs) { var out = {}; pairs.forEach(function (p) { out[p[0]] = p[1]; }); done(out); },
        function (e) { done({error: String(e)}); });"""


def check_serving(base, names):
    """Compressed files and cache headers, as the browser gets them."""
    for name, encoding, cache in ((names["index.wasm"], "gzip", "immutable"), (names["index.data"], "gzip", "immutable"),
                                  ("index.html", "gzip", "no-cache"), ("sw.js", "gzip", "no-cache")):
        req = urllib.request.Request(f"{base}/{name}", headers={"Accept-Encoding": "gzip, deflate, br"})
        with urllib.request.urlopen(req, timeout=30) as r:
            got = (r.headers.get("Content-Encoding"), r.headers.get("Cache-Control", ""))
        if got[0] != encoding or cache not in got[1]:
            raise Failure(f"{name}: served with Content-Encoding {got[0]} and Cache-Control {got[1]!r}")
    print("ok - the server sends the gzip copies; versioned files are cached for good, the page is checked each visit",
          flush=True)


def run_high_dpi(base):
    """A screen of two pixels per CSS pixel: the game draws at the full pixel count."""
    browser = webdriver.Browser(extra_args=["--force-device-scale-factor=2"])
    try:
        t = Test(browser, base)
        t.load_page()
        t.wait("return Module.buslineScenes && Module.buslineScenes.startup;", "the first frame at scale 2")
        size = t.page("var c = Module.canvas; return [devicePixelRatio, c.width, c.height, c.clientWidth, c.clientHeight];")
        ratio, width, height, css_width, css_height = size
        if ratio != 2 or width != 2 * css_width or height != 2 * css_height:
            raise Failure(f"high-DPI: devicePixelRatio {ratio}, canvas {width}x{height} for {css_width}x{css_height} CSS pixels")
        t.refuse_console_errors(" at scale 2")
        print(f"ok - at two pixels per CSS pixel the game draws {width}x{height} for a {css_width}x{css_height} page", flush=True)
    finally:
        browser.close()


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = os.path.abspath(sys.argv[1])
    try:
        page = open(os.path.join(folder, "index.html"), encoding="utf-8").read()
        names = json.loads(re.search(r"window\.buslineFiles = (\{.*?\});", page).group(1))
    except (OSError, AttributeError, ValueError):
        sys.exit(f"browser_test: {folder} holds no packaged page (build it with scripts/web)")
    parts = ["index.html", "page_texts.js"] + [names[p] for p in ("index.js", "index.wasm", "index.data")]
    missing = [f for f in parts if not os.path.isfile(os.path.join(folder, f + ".gz"))]
    if missing:
        sys.exit(f"browser_test: {folder} lacks {', '.join(missing)} (build it with scripts/web)")
    sizes = {f: os.path.getsize(os.path.join(folder, f)) for f in parts}
    packed = {f: os.path.getsize(os.path.join(folder, f + ".gz")) for f in parts}
    total = sum(packed.values())
    print("download: " + ", ".join(f"{f} {sizes[f] / 1e6:.2f} MB ({packed[f] / 1e6:.2f} gzip)" for f in parts) +
          f"; total gzip {total / 1e6:.2f} MB", flush=True)
    if total > MAX_DOWNLOAD:
        print(f"not ok - the page downloads {total / 1e6:.2f} MB gzipped, more than {MAX_DOWNLOAD / 1e6:.1f} MB")
        return 1
    server = serve.start(folder)
    browser = webdriver.Browser()
    t = Test(browser, f"http://127.0.0.1:{server.server_port}")
    sessions = {"tabs": run_two_tabs, "store": run_store, "phone": run_phone, "dpi": run_high_dpi,
                "offline": lambda base: run_offline(folder)}
    only = sys.argv[2:]  # some sessions only, by name (main is the first one)
    try:
        check_serving(t.base, names)
        if not only or "main" in only:
            run(t)
        browser.close()
        for name, session in sessions.items():
            if not only or name in only:
                session(t.base)
    except (Failure, AssertionError, webdriver.WebDriverError, KeyError, TypeError) as e:
        try:
            t.collect_console()
        except (webdriver.WebDriverError, OSError):
            pass
        print(f"not ok - {e}")
        for level, message in t.console[-15:]:
            print(f"  console {level}: {message}")
        return 1
    finally:
        browser.close()
        server.shutdown()
    print("browser tests passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
