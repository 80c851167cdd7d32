#!/usr/bin/python3
"""The web recording played in a real browser (headless Chromium through
chromedriver): frames read back from the page's canvas against the PNG-folder
recording of the same run, playback speed, escaping and the page's messages.

Runs `vga run --record` as users do.  VGA_BIN is the folder of the built
programs, VGA_SOURCE_DIR the source tree (for the sample picture)."""

import os
import base64
import shlex
import struct
import subprocess
import tempfile
import time
import unittest
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import Select

BIN = os.environ.get("VGA_BIN", "build/bin")
PICTURE = os.path.join(os.environ.get("VGA_SOURCE_DIR", "."), "samples", "fresh-flower.img")
FIXTURE = os.environ.get("TEXT_PAGE_FIXTURE", os.path.join(BIN, "text_page_fixture"))
LAYOUT_TABLE = os.environ.get("DISPLAY_LAYOUT_TABLE", os.path.join(BIN, "display_layout_table"))
RATE = 70.086  # frames a second


def vga_run(target, shell_line, *args):
    """vga run --clock virtual --record TARGET -- sh -c LINE BIN ARGS..."""
    subprocess.run([os.path.join(BIN, "vga"), "run", "--clock", "virtual", "--record", target,
                    "--", "sh", "-c", shell_line, BIN, *args],
                   check=True, timeout=120, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def read_png(path):
    """(width, height, palette bytes, RGB bytes) of an 8-bit paletted PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, idat, palette = 8, b"", b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, colour, interlace) == (8, 3, 0), path
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    index = bytearray()
    above = bytearray(width)
    for y in range(height):
        kind, line = raw[y * (width + 1)], bytearray(raw[y * (width + 1) + 1:(y + 1) * (width + 1)])
        for x in range(width):
            a = line[x - 1] if x else 0
            b, c = above[x], above[x - 1] if x else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        index += line
        above = line
    palette = palette.ljust(768, b"\0")
    rgb = b"".join(palette[3 * i:3 * i + 3] for i in index)
    return width, height, palette, rgb


def phone_faults(browser):
    """What on the page is off the side, or a control under 40 px tall (a
    checkbox counts by its label, a link in a sentence not at all)."""
    return browser.driver.execute_script("""
        const faults = [], width = document.documentElement.clientWidth;
        if (document.documentElement.scrollWidth > width)
            faults.push(`the page is ${document.documentElement.scrollWidth} px wide, not ${width}`);
        const name = (e) => e.id || e.dataset.program || e.dataset.args || e.textContent.trim().slice(0, 20);
        const controls = "button, select, input:not([type=checkbox]):not([type=file]), " +
                         "label:has(input[type=checkbox]), label.button";
        for (const e of document.querySelectorAll(controls)) {
            const r = e.getBoundingClientRect();
            if (r.width === 0 && r.height === 0) continue;  // not shown
            if (r.left < 0 || r.right > width) faults.push(`${name(e)} is off the side`);
            if (r.height < 40) faults.push(`${name(e)} is ${r.height} px tall`);
        }
        return faults;""")


class Browser:
    def __init__(self, folder):
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        options.add_argument("--headless=new")
        # CI runs as root, and Chromium will not start its sandbox for root;
        # the pages opened are our own files.
        options.add_argument("--no-sandbox")
        options.add_argument("--disable-dev-shm-usage")
        options.add_argument("--window-size=900,800")
        options.add_argument("--user-data-dir=" + os.path.join(folder, "profile"))
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.driver.set_script_timeout(60)
        self.driver.set_page_load_timeout(60)

    def open(self, path):
        self.driver.get("file://" + os.path.abspath(path))

    def call(self, expression):
        """Awaits `expression` (JavaScript) in the page and returns its value."""
        result = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            f"Promise.resolve().then(async () => {expression})"
            ".then(value => done({value}), error => done({error: String(error)}));")
        if "error" in result:
            raise AssertionError(f"{expression}: {result['error']}")
        return result.get("value")

    def text(self, element_id):
        return self.driver.execute_script(f"return document.getElementById('{element_id}').textContent")

    def close(self):
        self.driver.quit()


class PlayerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        cls.dir = cls.temp.name
        cls.browser = Browser(cls.dir)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.temp.cleanup()

    def opened(self, name, line, *args):
        """Records the line as NAME.html and opens it, ready; the browser."""
        page = os.path.join(self.dir, name + ".html")
        vga_run(page, line, *args)
        self.browser.open(page)
        self.browser.call("vgaPlayer.ready")
        return self.browser

    def record_both(self, name, line, *args):
        page = os.path.join(self.dir, name + ".html")
        folder = os.path.join(self.dir, name) + "/"
        vga_run(page, line, *args)
        vga_run(folder, line, *args)
        pngs = sorted(p for p in os.listdir(folder) if p.endswith(".png"))
        return page, [os.path.join(folder, p) for p in pngs]

    def test_frames_read_back_from_the_canvas_equal_the_png_recording(self):
        fade = 16
        line = '"$0/getpic" "$1" %d 20 %d 0 && "$0/EmberOut" "$1" 30' % (fade, fade)
        page, pngs = self.record_both("show", line, PICTURE)
        palettes = [read_png(p)[2] for p in pngs]
        first_fire = palettes.index(palettes[-1])
        table = {"first": 0, "mid-fade": fade // 2, "first fire": first_fire,
                 "after the first fire step": first_fire + 1, "last": len(pngs) - 1}
        # The table's frames must show different things for the test to mean anything.
        self.assertEqual(len({read_png(pngs[i])[3] for i in table.values()}), len(table))

        b = self.browser
        b.open(page)
        b.call("vgaPlayer.ready")
        self.assertEqual(b.call("vgaPlayer.frames"), len(pngs))
        self.assertEqual(b.text("frames"), str(len(pngs)))
        for name, index in table.items():
            with self.subTest(frame=name, index=index):
                b.call(f"vgaPlayer.seek({index})")
                shown = b.call("vgaPlayer.pixels()")
                width, height, _, rgb = read_png(pngs[index])
                self.assertEqual((shown["width"], shown["height"]), (width, height))
                self.assertTrue(base64.b64decode(shown["rgb"]) == rgb, "pixels differ")
                self.assertEqual(b.text("counter").split(" (")[0], f"frame {index + 1} of {len(pngs)}")
        # Backwards from the end through a saved copy, and by the keys.
        b.call("vgaPlayer.seek(3)")
        self.assertTrue(base64.b64decode(b.call("vgaPlayer.pixels()")["rgb"]) == read_png(pngs[3])[3])
        body = b.driver.find_element("tag name", "body")
        body.send_keys("\ue014")  # right arrow
        self.assertEqual(b.call("(await vgaPlayer.state()).frame"), 4)
        body.send_keys("\ue011")  # Home
        self.assertEqual(b.call("(await vgaPlayer.state()).frame"), 0)
        # Nothing was fetched: the page is all there is.
        self.assertEqual(b.driver.execute_script(
            "return performance.getEntriesByType('resource').length"), 0)

    def test_playback_reaches_the_last_frame_in_the_shows_time(self):
        b = self.opened("short", '"$0/getpic" "$1" 30 80 30 0', PICTURE)
        b.call("vgaPlayer.play()")
        deadline = time.monotonic() + 30
        while b.call("(await vgaPlayer.state()).playing") and time.monotonic() < deadline:
            time.sleep(0.1)
        state = b.call("vgaPlayer.state()")
        self.assertEqual(state["frame"], state["frames"] - 1)
        self.assertIsNotNone(state["endedAt"], "playback did not reach the last frame")
        expected_ms = (state["frames"] - 1 - state["startFrame"]) / RATE * 1000
        took_ms = state["endedAt"] - state["startedAt"]
        self.assertAlmostEqual(took_ms, expected_ms, delta=expected_ms * 0.05,
                               msg=f"{took_ms:.0f} ms for {expected_ms:.0f} ms of frames")

    def test_the_page_opens_on_the_picture_once_its_fade_in_is_complete(self):
        # The fire that follows is brighter than the picture; the page still
        # opens on the picture.
        page, pngs = self.record_both("opening", '"$0/getpic" "$1" 16 20 0 0 && "$0/EmberOut" "$1" 10',
                                      PICTURE)
        palettes = [read_png(p)[2] for p in pngs]
        held = max(palettes, key=palettes.count)  # the palette the picture is held in
        complete = palettes.index(held)
        self.assertGreater(complete, 8, "the show starts from black and fades in")
        b = self.browser
        b.open(page)
        b.call("vgaPlayer.ready")
        self.assertEqual(b.call("(await vgaPlayer.state()).frame"), complete)
        self.assertEqual(b.driver.find_element("id", "position").get_attribute("value"),
                         str(complete), "the position bar shows where the page opened")
        self.assertTrue(base64.b64decode(b.call("vgaPlayer.pixels()")["rgb"]) == read_png(pngs[complete])[3])
        start = b.driver.find_element("id", "start")
        self.assertTrue(start.is_displayed())
        start.click()
        state = b.call("vgaPlayer.state()")
        b.call("vgaPlayer.pause()")
        self.assertTrue(state["playing"])
        self.assertEqual(state["startFrame"], 0, "playing starts at the beginning")
        self.assertFalse(start.is_displayed())

    def test_speed_loop_and_fullscreen_controls(self):
        b = self.opened("controls", '"$0/getpic" "$1" 20 40 20 0', PICTURE)

        def play_to_the_end():
            b.call("vgaPlayer.play()")
            deadline = time.monotonic() + 30
            while b.call("(await vgaPlayer.state()).endedAt === null") and time.monotonic() < deadline:
                time.sleep(0.05)
            return b.call("vgaPlayer.state()")

        speed = Select(b.driver.find_element("id", "speed"))
        for value, factor in (("0.5", 0.5), ("2", 2)):
            with self.subTest(speed=value):
                speed.select_by_value(value)
                state = play_to_the_end()
                self.assertFalse(state["playing"])
                expected_ms = (state["frames"] - 1 - state["startFrame"]) / RATE * 1000 / factor
                took_ms = state["endedAt"] - state["startedAt"]
                self.assertAlmostEqual(took_ms, expected_ms, delta=expected_ms * 0.05 + 40,
                                       msg=f"{took_ms:.0f} ms for {expected_ms:.0f} ms at {value}x")
        with self.subTest(control="loop"):
            b.driver.find_element("id", "loop").click()
            state = play_to_the_end()
            self.assertTrue(state["playing"], "looping, playing goes on past the last frame")
            time.sleep(0.3)
            state = b.call("vgaPlayer.state()")
            b.call("vgaPlayer.pause()")
            self.assertTrue(state["playing"])
            self.assertLess(state["frame"], state["frames"] - 1)
        with self.subTest(control="fullscreen"):
            b.driver.find_element("id", "fullscreen").click()
            self.assertEqual(b.call("document.fullscreenElement.tagName"), "MAIN")
            self.assertTrue(b.driver.find_element("id", "play").is_displayed(), "the controls stay")
            b.driver.find_element("tag name", "body").send_keys("f")
            time.sleep(0.2)
            self.assertIsNone(b.call("document.fullscreenElement"))

    def test_the_screen_is_laid_out_as_the_monitors_display(self):
        b = self.opened("layout", '"$0/getpic" "$1" 2 2 2 0', PICTURE)
        table = [(1280, 800, 320, 200), (374, 281, 320, 200), (1, 1, 320, 200), (641, 481, 320, 200),
                 (2000, 1500, 320, 200), (1920, 1080, 720, 400), (1700, 1300, 720, 400), (719, 2000, 720, 400),
                 (3, 900, 320, 200)]
        for w, h, pw, ph in table:
            with self.subTest(window=(w, h), picture=(pw, ph)):
                lines = subprocess.run([LAYOUT_TABLE, str(w), str(h), str(pw), str(ph)], check=True,
                                       capture_output=True, text=True).stdout.splitlines()
                page_lines = b.driver.execute_script(
                    "const t = vgaScreen.fit(...arguments);"
                    "return [[t.x, t.y, t.w, t.h, t.nearestW, t.nearestH].join(' '),"
                    " ...vgaScreen.scanlineGaps(t, arguments[3]).map((g) => `${g.top} ${g.height}`)]",
                    w, h, pw, ph)
                self.assertEqual(page_lines, lines)

    def test_on_a_phone_the_controls_wrap_and_are_a_finger_tall(self):
        self.browser.driver.set_window_size(390, 844)
        try:
            b = self.opened("phone", '"$0/getpic" "$1" 2 2 2 0', PICTURE)
            self.assertEqual(phone_faults(b), [])
            for id in ("speed", "loop", "crt", "fullscreen"):
                self.assertTrue(b.driver.find_element("id", id).is_displayed(), id)
            # Too small for the CRT lines: the box says so, and goes quiet when unticked.
            b.driver.find_element("id", "crt").click()
            self.assertRegex(b.text("crt-note"), r"^CRT lines show when the picture is 600 pixels tall or more")
            b.driver.find_element("id", "crt").click()
            self.assertEqual(b.text("crt-note"), "")
        finally:
            b.driver.set_window_size(900, 800)
        self.assertIn("End to the last frame", b.text("keys"))

    def test_the_command_line_shows_as_text(self):
        page = os.path.join(self.dir, "odd.html")
        odd = "</script><img src=x onerror=\"document.title='hit'\"> & 'quoted'"
        vga_run(page, '"$0/getpic" "$1" 2 2 2 1 # "$2"', PICTURE, odd)
        b = self.browser
        b.open(page)
        b.call("vgaPlayer.ready")
        command = ["sh", "-c", '"$0/getpic" "$1" 2 2 2 1 # "$2"', BIN, PICTURE, odd]
        # Read back as a shell would: the very words that ran.
        self.assertEqual(shlex.split(b.text("command"))[:len(command)], command)
        self.assertEqual(b.driver.execute_script("return document.images.length"), 0)
        self.assertTrue(b.driver.title.startswith("VGA recording: sh -c"))
        self.assertRegex(b.text("date"), r"^\d{4}-\d\d-\d\d \d\d:\d\d UTC$")
        # getpic went back to text mode: a blank 80x25 text screen of 9x16 cells.
        b.call("vgaPlayer.seek(1e9)")
        shown = b.call("vgaPlayer.pixels()")
        self.assertEqual((shown["width"], shown["height"]), (720, 400))
        self.assertEqual(set(base64.b64decode(shown["rgb"])), {0})

    def test_text_screens_are_drawn_as_the_monitor_draws_them(self):
        subprocess.run([FIXTURE, self.dir], check=True, timeout=60)
        b = self.browser
        b.open(os.path.join(self.dir, "text.html"))
        b.call("vgaPlayer.ready")
        for index in range(2):
            with self.subTest(frame=index):
                b.call(f"vgaPlayer.seek({index})")
                shown = b.call("vgaPlayer.pixels()")
                self.assertEqual((shown["width"], shown["height"]), (720, 400))
                with open(os.path.join(self.dir, f"text-{index}.rgb"), "rb") as f:
                    self.assertTrue(base64.b64decode(shown["rgb"]) == f.read(), "dots differ")

    def test_the_pages_policy_runs_its_own_code_and_refuses_injected_code(self):
        page = os.path.join(self.dir, "policy.html")
        vga_run(page, '"$0/getpic" "$1" 4 4 4 0', PICTURE)
        with open(page, encoding="utf-8") as f:
            html = f.read()
        injected = os.path.join(self.dir, "injected.html")
        with open(injected, "w", encoding="utf-8") as f:
            f.write(html.replace("<main>", "<main><script>document.title = 'injected'</script>"
                                 "<style>body { background: rgb(1, 2, 3) }</style>"
                                 "<p id='handler' onclick=\"document.title = 'clicked'\">x</p>", 1))
        b = self.browser
        script = b.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source":
            "window.refused = []; document.addEventListener('securitypolicyviolation',"
            " (e) => refused.push(e.effectiveDirective));"})
        try:
            for path, refused in ((page, []), (injected, ["script-src-elem", "style-src-elem"])):
                with self.subTest(page=os.path.basename(path)):
                    b.open(path)
                    b.call("vgaPlayer.ready")
                    if path == injected:
                        b.driver.find_element("id", "handler").click()
                    b.call("vgaPlayer.play()")
                    deadline = time.monotonic() + 30
                    while b.call("(await vgaPlayer.state()).playing") and time.monotonic() < deadline:
                        time.sleep(0.05)
                    state = b.call("vgaPlayer.state()")
                    self.assertEqual(state["frame"], state["frames"] - 1, "it did not play")
                    self.assertTrue(b.driver.title.startswith("VGA recording"), b.driver.title)
                    self.assertNotEqual(b.driver.execute_script(
                        "return getComputedStyle(document.body).backgroundColor"), "rgb(1, 2, 3)")
                    expected = refused + (["script-src-attr"] if path == injected else [])
                    self.assertEqual(sorted(b.driver.execute_script("return window.refused")),
                                     sorted(expected))
        finally:
            b.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                     {"identifier": script["identifier"]})

    def test_a_page_whose_data_is_damaged_says_so(self):
        page = os.path.join(self.dir, "tiny.html")
        vga_run(page, '"$0/getpic" "$1" 2 2 2 0', PICTURE)
        with open(page, encoding="utf-8") as f:
            html = f.read()
        start = html.index('id="stream">') + len('id="stream">')
        end = html.index("</script>", start)
        stream = html[start:end]
        for name, data in [("empty", ""), ("not base64", "%%%"),
                           ("not deflate", base64.b64encode(b"garbage!").decode()),
                           ("cut short", stream[:len(stream) // 2])]:
            with self.subTest(name):
                damaged = os.path.join(self.dir, "damaged.html")
                with open(damaged, "w", encoding="utf-8") as f:
                    f.write(html[:start] + data + html[end:])
                b = self.browser
                b.open(damaged)
                error = b.driver.execute_async_script(
                    "const done = arguments[0]; vgaPlayer.ready.then(() => done(''), e => done(String(e)))")
                message = b.driver.find_element("id", "message")
                self.assertTrue(message.is_displayed())
                self.assertEqual(message.text,
                                 "This page's recording is damaged: its data cannot be unpacked.")
                self.assertIn(message.text, error)

    def test_a_browser_without_decompression_stream_is_told(self):
        page = os.path.join(self.dir, "tiny.html")
        vga_run(page, '"$0/getpic" "$1" 2 2 2 0', PICTURE)
        b = self.browser
        script = b.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                          {"source": "delete window.DecompressionStream;"})
        try:
            b.open(page)
            error = b.driver.execute_async_script(
                "const done = arguments[0]; vgaPlayer.ready.then(() => done(''), e => done(String(e)))")
            self.assertIn("DecompressionStream", error)
            message = b.driver.find_element("id", "message")
            self.assertTrue(message.is_displayed())
            self.assertIn("no DecompressionStream", message.text)
        finally:
            b.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                     {"identifier": script["identifier"]})


if __name__ == "__main__":
    unittest.main()
