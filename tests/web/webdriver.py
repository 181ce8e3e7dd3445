"""A small W3C WebDriver client for Debian's chromedriver and headless chromium (standard library only)."""
import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from png_rgb import decode_png  # noqa: E402

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriverError(Exception):
    pass


class Browser:
    """Headless chromium driven through chromedriver, with a new empty profile each time."""

    def __init__(self, width=1280, height=720, extra_args=()):
        self.profile = tempfile.mkdtemp(prefix="busline-chromium-")
        port = free_port()
        self.base = f"http://127.0.0.1:{port}"
        self.driver = subprocess.Popen([CHROMEDRIVER, f"--port={port}", "--allowed-ips=127.0.0.1"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while True:
            try:
                if self._call("GET", "/status").get("ready"):
                    break
            except (OSError, WebDriverError):
                pass
            if time.monotonic() > deadline:
                self.close()
                raise WebDriverError("chromedriver did not start")
            time.sleep(0.1)
        args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", f"--user-data-dir={self.profile}",
                "--use-angle=swiftshader", "--enable-unsafe-swiftshader", f"--window-size={width},{height}",
                "--disable-dev-shm-usage", "--autoplay-policy=user-gesture-required"]
        args += list(extra_args)
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # chromium refuses to run as root with its sandbox
        caps = {"browserName": "chrome", "goog:chromeOptions": {"binary": CHROMIUM, "args": args},
                "goog:loggingPrefs": {"browser": "ALL"}}
        self.session = self._call("POST", "/session", {"capabilities": {"alwaysMatch": caps}})["sessionId"]

    def _call(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=120) as r:
                reply = json.load(r)
        except urllib.error.HTTPError as e:
            reply = json.load(e)
        value = reply.get("value")
        if isinstance(value, dict) and "error" in value:
            raise WebDriverError(f"{value['error']}: {value.get('message', '')[:500]}")
        return value if path != "/status" else value or {}

    def _s(self, method, path, body=None):
        return self._call(method, f"/session/{self.session}{path}", body)

    def open(self, url):
        self._s("POST", "/url", {"url": url})

    def run(self, script, *args):
        """Runs `script` (a function body; `arguments` holds args) in the page and returns its value."""
        return self._s("POST", "/execute/sync", {"script": script, "args": list(args)})

    def run_async(self, script, *args):
        """Runs `script` with a callback as its last argument; returns what the callback was given."""
        return self._s("POST", "/execute/async", {"script": script, "args": list(args)})

    def cdp(self, command, params=None):
        """A DevTools protocol command (emulation, storage, init scripts) for the current tab."""
        return self._s("POST", "/goog/cdp/execute", {"cmd": command, "params": params or {}})

    def add_init_script(self, source):
        """Runs `source` in every page this tab loads from now on, before the page's own scripts."""
        return self.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": source})["identifier"]

    def remove_init_script(self, identifier):
        self.cdp("Page.removeScriptToEvaluateOnNewDocument", {"identifier": identifier})

    def window(self):
        return self._s("GET", "/window")

    def new_tab(self):
        """Opens a new tab (same profile: same storage and locks) and returns its handle."""
        return self._s("POST", "/window/new", {"type": "tab"})["handle"]

    def switch_to(self, handle):
        self._s("POST", "/window", {"handle": handle})

    def wait_for(self, script, timeout, what):
        """Polls `script` until it returns a true value; returns that value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.run(script)
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out after {timeout} s waiting for {what}")
            time.sleep(0.05)

    def actions(self, sources):
        self._s("POST", "/actions", {"actions": sources})

    def release(self):
        self._s("DELETE", "/actions")

    def screenshot(self):
        """The page as (width, height, rows of RGB bytes)."""
        return decode_png(base64.b64decode(self._s("GET", "/screenshot")))

    def console(self):
        """Browser console entries since the last call: [(level, message)]."""
        return [(e["level"], e["message"]) for e in self._s("POST", "/se/log", {"type": "browser"})]

    def close(self):
        """Ends the browser and the driver; calling it again does nothing."""
        try:
            if getattr(self, "session", None):
                self._s("DELETE", "")
        except (OSError, WebDriverError):
            pass
        self.session = None
        if self.driver.poll() is not None:
            shutil.rmtree(self.profile, ignore_errors=True)
            return
        self.driver.terminate()
        try:
            self.driver.wait(10)
        except subprocess.TimeoutExpired:
            self.driver.kill()
        shutil.rmtree(self.profile, ignore_errors=True)


def touch(name, steps):
    """One finger's action list: steps are ("down", x, y), ("move", x, y, ms), ("pause", ms), ("up",)."""
    out = []
    for s in steps:
        if s[0] == "down":
            out += [{"type": "pointerMove", "x": int(s[1]), "y": int(s[2]), "duration": 0},
                    {"type": "pointerDown", "button": 0}]
        elif s[0] == "move":
            out.append({"type": "pointerMove", "x": int(s[1]), "y": int(s[2]), "duration": int(s[3])})
        elif s[0] == "pause":
            out.append({"type": "pause", "duration": int(s[1])})
        elif s[0] == "up":
            out.append({"type": "pointerUp", "button": 0})
    return {"type": "pointer", "id": name, "parameters": {"pointerType": "touch"}, "actions": out}
