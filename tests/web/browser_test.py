#!/usr/bin/python3
"""The browser build in a real browser: headless Chromium driven through Selenium.

Usage: browser_test.py BUILD_DIR [SCREENSHOT_DIR]
(BULWARK_PROMO_SERVER names the promotion server binary; default build/promo-server.)

Serves BUILD_DIR on a free loopback port and checks, in one browser profile as a player would use
it: the bot plays the whole game in the page; a reload finds every level unlocked; a finger (W3C
touch actions) pages the level strip and drops a wall part in mission 6; with the server gone the
page still starts (the service worker serves it). Then, in fresh profiles: a browser without WebGL 2
gets a page that says so, one that refuses storage plays on and says once that progress cannot be
kept, a hidden tab stops the game, the game's own .invalid promotion server fails without a request,
and the promotion feed arrives through fetch from another origin. Prints one line per check; exits 1 when any failed.
"""
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.actions import interaction
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.pointer_input import PointerInput

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build-web"
SHOTS = sys.argv[2] if len(sys.argv) > 2 else None
failures = []


def check(ok, what):
    print(("ok      " if ok else "FAILED  ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".webmanifest": "application/manifest+json"}

    def log_message(self, *args):
        pass


def serve(root=BUILD):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=root))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def browser(profile, width=1024, height=768, extra=()):
    o = webdriver.ChromeOptions()
    o.binary_location = "/usr/bin/chromium"
    for a in ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
              "--user-data-dir=" + profile, "--no-first-run", "--mute-audio",
              "--autoplay-policy=document-user-activation-required", *extra]:
        o.add_argument(a)
    o.set_capability("goog:loggingPrefs", {"browser": "ALL"})  # WebGL's complaints go to the console
    if os.geteuid() == 0:
        o.add_argument("--no-sandbox")  # Chromium's sandbox does not run as root
    d = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=o)
    viewport(d, width, height)
    return d


def viewport(d, width, height, mobile=False):
    d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                      {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile})
    d.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 2})


def lines(d):
    return d.execute_script("return window.bulwarkLines || []")


def wait_line(d, want, seconds, start=0):
    """Waits until a printed line contains `want`; returns that line or None."""
    end = time.time() + seconds
    while time.time() < end:
        for line in lines(d)[start:]:
            if want in line:
                return line
        time.sleep(0.25)
    return None


def describe(d, path):
    text = d.execute_script("return bulwarkDescribe(arguments[0])", path)
    return json.loads(text)


def wait_for(d, path, active, seconds):
    end = time.time() + seconds
    while time.time() < end:
        o = describe(d, path)
        if o and o["active"] == active:
            return o
        close_adverts(d)
        time.sleep(0.2)
    return None


def canvas_origin(d):
    r = d.execute_script("const r = document.getElementById('canvas').getBoundingClientRect(); return [r.left, r.top];")
    return r[0], r[1]


def finger(d, points, step_ms=40):
    """One finger down at the first point, moved through the others, lifted at the last."""
    ox, oy = canvas_origin(d)
    actions = ActionBuilder(d, mouse=PointerInput(interaction.POINTER_TOUCH, "finger"))
    p = actions.pointer_action
    x, y = points[0]
    p.move_to_location(int(ox + x), int(oy + y))
    p.pointer_down()
    p.pause(0.05)
    for x, y in points[1:]:
        p.move_to_location(int(ox + x), int(oy + y))
        p.pause(step_ms / 1000)
    p.pause(0.05)
    p.pointer_up()
    actions.perform()


def tap(d, path):
    o = describe(d, path)
    finger(d, [(o["x"], o["y"])])


def drag(d, from_path, to_path, steps=8):
    a, b = describe(d, from_path), describe(d, to_path)
    pts = [(a["x"] + (b["x"] - a["x"]) * i / steps, a["y"] + (b["y"] - a["y"]) * i / steps) for i in range(steps + 1)]
    finger(d, pts)


def close_adverts(d):
    for path in ("/AdNetwork/Interstitial/Close", "/AdNetwork/RewardedVideo/Close"):
        o = describe(d, path)
        if o and o["active"] and "x" in o:
            tap(d, path)


def shot(d, name):
    if SHOTS:
        d.save_screenshot(os.path.join(SHOTS, name))


def whole_game_then_touch_then_offline(base):
    profile = tempfile.mkdtemp(prefix="bulwark-browser-")
    d = browser(profile)
    try:
        d.get(base + "index.html?autoplay=all")
        check(wait_line(d, "stored levelUnlock 1", 60) == "stored levelUnlock 1", "a fresh browser starts at level 1")
        done = wait_line(d, "levels completed", 1200)
        check(done is not None and "10 of 10 levels completed" in done, "the bot plays the whole game in the page: %s" % done)
        check(wait_line(d, "autoplay finished with status 0", 30) is not None, "the bot's run ends well")
        # Every draw of the whole game was one WebGL accepts (a refused one draws nothing).
        webgl = [e["message"] for e in d.get_log("browser") if "WebGL" in e["message"] or "GL_INVALID" in e["message"]]
        check(not webgl, "WebGL refused no call of the whole game: %s" % webgl[:3])

        d.get(base + "index.html")
        check(wait_line(d, "stored levelUnlock", 60) == "stored levelUnlock 10", "a reload keeps every level: %s"
              % wait_line(d, "stored levelUnlock", 1))

        # A finger: Play, a swipe to the next page of the level strip, mission 6, a wall part dropped.
        check(wait_for(d, "/Canvas/MainMenu/btnPlay", True, 30) is not None, "the main menu shows")
        gate = "/Canvas/AgeGate/AgeWindow"
        if wait_for(d, gate, True, 3):
            tap(d, gate + "/Card/btnSkip")
            check(wait_for(d, gate, False, 5) is not None, "a tap on Skip closes the age question")
        tap(d, "/Canvas/MainMenu/btnPlay")
        check(wait_for(d, "/Canvas/LevelPanel/Strip/Level5", True, 10) is not None, "a tap on Play opens the level strip")
        before = describe(d, "/Canvas/LevelPanel/Strip")["localX"]
        start = describe(d, "/Canvas/LevelPanel/Strip/Level3")
        finger(d, [(start["x"] - i * 50, start["y"]) for i in range(9)])  # a swipe to the left
        time.sleep(1.5)
        after = describe(d, "/Canvas/LevelPanel/Strip")["localX"]
        check(abs(after - before) > 600, "a swipe pages the level strip (strip at %.0f, then %.0f)" % (before, after))
        width = d.execute_script("return document.getElementById('canvas').clientWidth")
        six = describe(d, "/Canvas/LevelPanel/Strip/Level6")
        check(0 < six["x"] < width, "level 6 is on the new page")
        tap(d, "/Canvas/LevelPanel/Strip/Level6")
        panel = wait_for(d, "/Canvas/Level6Drag/Items/StoneBlocks/Picture", True, 180)  # slow on a busy machine
        check(panel is not None, "mission 6 starts with its wall parts")
        if panel:
            time.sleep(1)
            close_adverts(d)
            drag(d, "/Canvas/Level6Drag/Items/StoneBlocks/Picture", "/Canvas/Level6Drag/Zones/Zone1", steps=12)
            time.sleep(0.5)
            check(describe(d, "/Canvas/Level6Drag/Items/StoneBlocks")["active"] is False,
                  "a finger drops a wall part on its place")

        # Offline: the worker has the files; the server goes away; the page still starts.
        ready = d.execute_async_script(
            "const done = arguments[0]; navigator.serviceWorker.ready.then(() => done(!!navigator.serviceWorker.controller))")
        check(ready, "the service worker controls the page after the first visit")
        return d, profile
    except Exception:
        d.quit()
        raise


def offline(d, server, base):
    server.shutdown()
    server.server_close()
    d.get(base + "index.html")
    check(wait_line(d, "stored levelUnlock", 60) == "stored levelUnlock 10", "without the server the page starts from the worker's cache")
    check(wait_line(d, "first frame drawn", 30) is not None, "and draws")


def phone_and_tablet_screenshots(base):
    """The menu and a mission at a phone's size (portrait) and a tablet's, for the docs."""
    if not SHOTS:
        return
    for width, height, mobile in ((390, 844, True), (1024, 768, False)):
        profile = tempfile.mkdtemp(prefix="bulwark-browser-")
        d = browser(profile, width, height)
        try:
            viewport(d, width, height, mobile)
            d.get(base + "index.html")
            gate = "/Canvas/AgeGate/AgeWindow"
            if wait_for(d, gate, True, 30):
                tap(d, gate + "/Card/btnSkip")
                wait_for(d, gate, False, 5)
            time.sleep(1.5)
            shot(d, "web-menu-%dx%d.png" % (width, height))
            d.get(base + "index.html?autoplay=3")
            wait_line(d, "first frame drawn", 60)
            time.sleep(2.5)
            shot(d, "web-mission3-%dx%d.png" % (width, height))
        finally:
            d.quit()
            shutil.rmtree(profile, ignore_errors=True)


def no_webgl(base):
    profile = tempfile.mkdtemp(prefix="bulwark-browser-")
    d = browser(profile, extra=["--disable-webgl", "--disable-3d-apis"])
    try:
        d.get(base + "index.html")
        time.sleep(1)
        text = d.execute_script("return document.getElementById('status').innerText")
        check("needs WebGL 2" in text, "a browser without WebGL 2 is told so in words: %r" % text[:80])
    finally:
        d.quit()
        shutil.rmtree(profile, ignore_errors=True)


def storage_refused(base):
    profile = tempfile.mkdtemp(prefix="bulwark-browser-")
    d = browser(profile)
    try:
        d.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source":
            "IDBFactory.prototype.open = function () { throw new DOMException('The user denied permission to access the database.', 'SecurityError'); };"})
        d.get(base + "index.html?autoplay=1")
        said = wait_line(d, "Progress cannot be kept", 60)
        check(said is not None and "SecurityError" in said, "refused storage has its console line: %s" % said)
        note = d.execute_script("const n = document.getElementById('note'); return n.classList.contains('hidden') ? '' : n.innerText")
        check("cannot be kept" in note, "and the page says so on screen")
        done = wait_line(d, "autoplay level 1", 300)
        check(done is not None and "completed" in done, "the game plays on: %s" % done)
        check(sum("Progress cannot be kept" in l for l in lines(d)) == 1, "said once, however many saves")
    finally:
        d.quit()
        shutil.rmtree(profile, ignore_errors=True)


def hidden_tab_and_default_server(base):
    """A hidden tab stops the game and a shown one goes on; the game's own promotion server, a
    .invalid name, fails at once in the page without a request leaving it."""
    profile = tempfile.mkdtemp(prefix="bulwark-browser-")
    d = browser(profile)
    try:
        d.get(base + "index.html")
        check(wait_line(d, "first frame drawn", 60) is not None, "a fresh page draws")
        # Every game frame ends in the page's after-frame call: counting those counts frames.
        d.execute_script("window.gameFrames = 0; const after = Module.bulwarkAfterFrame;"
                         "Module.bulwarkAfterFrame = function () { window.gameFrames++; if (after) after(); };")
        frames = "return [document.visibilityState, window.gameFrames]"
        time.sleep(1)
        window = d.execute_cdp_cmd("Browser.getWindowForTarget", {})["windowId"]
        d.execute_cdp_cmd("Browser.setWindowBounds", {"windowId": window, "bounds": {"windowState": "minimized"}})
        hidden = d.execute_script(frames)
        time.sleep(2)
        later = d.execute_script(frames)
        check(hidden[0] == "hidden" and later == hidden, "a hidden tab stops the game (%s, then %s)" % (hidden, later))
        d.execute_cdp_cmd("Browser.setWindowBounds", {"windowId": window, "bounds": {"windowState": "normal"}})
        time.sleep(2)
        shown = d.execute_script(frames)
        check(shown[0] == "visible" and shown[1] > later[1], "shown again, it goes on (%s frames)" % shown[1])

        # Nothing is fetched for adverts before the first-start question is answered.
        gate = "/Canvas/AgeGate/AgeWindow"
        if wait_for(d, gate, True, 30):
            tap(d, gate + "/Card/btnSkip")
        failed = wait_line(d, "Could not resolve host: promo.bulwark.invalid", 30)
        check(failed is not None and "never looked up" in failed, "the default promotion server fails at once: %s" % failed)
        asked = d.execute_script("return performance.getEntriesByType('resource').map(e => e.name)"
                                 ".filter(n => n.includes('.invalid'))")
        check(not asked, "and no request for it left the page: %s" % asked[:2])
    finally:
        d.quit()
        shutil.rmtree(profile, ignore_errors=True)


def downloads_from_another_origin(promo_server):
    """The promotion feed and its pictures through the page's fetch, from the local promotion server
    on another port (another origin, so its CORS headers are what lets the page read them)."""
    promo = subprocess.Popen([promo_server, "--port", "0"], stdout=subprocess.PIPE, text=True)
    site = tempfile.mkdtemp(prefix="bulwark-site-")
    profile = tempfile.mkdtemp(prefix="bulwark-browser-")
    try:
        address = promo.stdout.readline().split()[-1]
        for f in os.listdir(BUILD):
            if os.path.isfile(os.path.join(BUILD, f)):
                os.symlink(os.path.abspath(os.path.join(BUILD, f)), os.path.join(site, f))
        with open(os.path.join(site, "settings.json"), "w") as out:
            json.dump({"promotionServer": address}, out)
        server = serve(site)
        d = browser(profile)
        try:
            d.get("http://127.0.0.1:%d/index.html" % server.server_address[1])
            # A fresh profile: no sound until the first touch (here on the age question's Skip).
            sound = "return Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'"
            gate = wait_for(d, "/Canvas/AgeGate/AgeWindow", True, 60)
            before = d.execute_script(sound)
            if gate:
                tap(d, "/Canvas/AgeGate/AgeWindow/Card/btnSkip")
                time.sleep(0.5)
            after = d.execute_script(sound)
            check(before == "suspended" and after == "running", "sound starts with the first touch (%s, then %s)" % (before, after))
            got = wait_line(d, "starting thumb setting : " + address, 60)
            check(got is not None, "the page reads the promotion feed from %s" % address)
            time.sleep(2)
            errors = [l for l in lines(d) if "ERROR" in l]
            check(not errors, "and its pictures, without an error: %s" % errors[:2])
        finally:
            d.quit()
            server.shutdown()
    finally:
        promo.terminate()
        promo.wait()
        shutil.rmtree(site, ignore_errors=True)
        shutil.rmtree(profile, ignore_errors=True)


def main():
    if not os.path.isfile(os.path.join(BUILD, "index.html")):
        print("browser tests: no %s/index.html (run tools/web-build)" % BUILD)
        return 1
    server = serve()
    base = "http://127.0.0.1:%d/" % server.server_address[1]
    d, profile = whole_game_then_touch_then_offline(base)
    try:
        offline(d, server, base)
    finally:
        d.quit()
        shutil.rmtree(profile, ignore_errors=True)
    server = serve()
    base = "http://127.0.0.1:%d/" % server.server_address[1]
    no_webgl(base)
    storage_refused(base)
    hidden_tab_and_default_server(base)
    promo_server = os.environ.get("BULWARK_PROMO_SERVER", "build/promo-server")
    if os.access(promo_server, os.X_OK):
        downloads_from_another_origin(promo_server)
    else:
        check(False, "the promotion server %s is there (set BULWARK_PROMO_SERVER)" % promo_server)
    phone_and_tablet_screenshots(base)
    print("browser tests: %d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
