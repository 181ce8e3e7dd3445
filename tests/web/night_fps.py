#!/usr/bin/env python3
"""Frame rates of the browser build by day and by night at each graphics quality, in headless
chromium with a phone's screen (844x390 CSS pixels, three pixels to one, touch), level 1 standing
at its start. The quality is set as a player sets it (the settings screen), the night by the
level's NIGHT button. Prints one row per run; a measuring tool, not a test (timings vary).

    night_fps.py BUILD_WEB_FOLDER [SECONDS]     (SECONDS of frames counted per run, default 10)
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test as bt  # noqa: E402
import serve  # noqa: E402
import webdriver  # noqa: E402


def frames_a_second(t, seconds):
    f0, w0 = t.page("return [Module._busline_web_frames(), performance.now()];")
    time.sleep(seconds)
    f1, w1 = t.page("return [Module._busline_web_frames(), performance.now()];")
    return 1000.0 * (f1 - f0) / (w1 - w0)


def measure(base, button, seconds, throttle):
    browser = webdriver.Browser()
    try:
        t = bt.Test(browser, base)
        bt.phone(browser)
        if throttle > 1:
            browser.cdp("Emulation.setCPUThrottlingRate", {"rate": throttle})
        bt.start_page(t)
        t.tap("/Canvas/menupanel/Settings")
        t.check("expect scene settings")
        for _ in range(2):  # to the end of the range, whatever it started at
            t.tap(button)
        t.tap("/Canvas/Panel/Back")
        t.check("expect scene mainmenu")
        t.tap("/Canvas/menupanel/Play")
        t.check("expect scene carselection")
        t.tap("/Canvas/Select")
        t.check("expect scene modeselection")
        t.tap("/Canvas/Panel/Mode1")
        t.check("expect scene levelselection")
        t.tap("/Canvas/panel1/Level1")
        t.wait("return bl_check('expect scene gameplay') === '' && bl_vehicle();", "level 1", 120)
        time.sleep(3)
        day = frames_a_second(t, seconds)
        t.tap("@gameplay.nbtn")
        time.sleep(3)
        night = frames_a_second(t, seconds)
        return day, night
    finally:
        browser.close()


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10
    throttle = float(os.environ.get("NIGHT_FPS_THROTTLE", "1"))
    server = serve.start(os.path.abspath(sys.argv[1]))
    base = f"http://127.0.0.1:{server.server_port}"
    try:
        rows = {}
        for name, button in (("High", "/Canvas/Panel/GraphicsUp"), ("Low", "/Canvas/Panel/GraphicsDown")):
            rows[name] = measure(base, button, seconds, throttle)
            print(f"{name:5} day {rows[name][0]:5.1f} fps, night {rows[name][1]:5.1f} fps", flush=True)
        print(f"by night Low is {rows['Low'][1] / max(rows['High'][1], 1e-6):.2f}x as fast as High; "
              f"High by night costs {rows['High'][0] / max(rows['High'][1], 1e-6):.2f}x its day")
    finally:
        server.shutdown()


if __name__ == "__main__":
    main()
