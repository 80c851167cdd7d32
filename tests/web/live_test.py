#!/usr/bin/python3
"""The live page in a real browser (headless Chromium through chromedriver):
the programs compiled to WebAssembly against the Linux build run as users run
it, `vga run --clock virtual --record x.txt`, compared run by run (status,
both streams, every frame's digest); the canvas against the PNG recording;
the paced clock's speed on the page's own clock; every save decoded again
(ffprobe and ffmpeg) against the Linux build's recordings of the same runs.

VGA_BIN is the folder of the Linux build's programs, VGA_SOURCE_DIR the source
tree (samples), LIVE_PAGE the built vga13.html, VGA_EXAMPLES_DIR the Linux
build's examples and VGA_EXAMPLES their names, separated by colons."""

import base64
import json
import math
import os
import struct
import subprocess
import tempfile
import time
import unittest
import zlib

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

from player_test import Browser, phone_faults, read_png

BIN = os.environ.get("VGA_BIN", "build/bin")
SOURCE = os.environ.get("VGA_SOURCE_DIR", ".")
PAGE = os.environ.get("LIVE_PAGE", "build/web/vga13.html")
SAMPLES = ["fresh-flower.img", "sunset.img", "water-drop.img", "yellow-flower.img"]
SHOW = [["getpic", "{}", "70", "140", "70", "0"], ["EmberOut", "{}", "300"]]
EXAMPLES_DIR = os.environ.get("VGA_EXAMPLES_DIR", "build/examples")
EXAMPLES = os.environ["VGA_EXAMPLES"].split(":")  # as the build lists them


def linux_run(folder, commands, target, *options, programs=BIN):
    """Runs the commands one after another (stopping at a failure, as the
    page's show does) under vga run with `options` after its target, the
    programs from the folder `programs`; (status, stdout, stderr)."""
    line = " && ".join('"$0/%s" %s' % (c[0], " ".join("'%s'" % a for a in c[1:])) for c in commands)
    done = subprocess.run([os.path.join(BIN, "vga"), "run", "--clock", "virtual", "--record", target,
                           *options, "--", "sh", "-c", line, os.path.abspath(programs)],
                          cwd=folder, capture_output=True, text=True, timeout=120)
    # vga run's own last word is where the recording went.
    stderr = "".join(l for l in done.stderr.splitlines(True) if not l.startswith("vga run: "))
    return done.returncode, done.stdout, stderr


def shown_rgb(folder, picture):
    """The RGB the Linux build shows for a picture file, from its PNG recording."""
    target = os.path.join(folder, "shown.png")
    linux_run(folder, [["getpic", picture, "0", "1", "0", "0"]], target)
    return read_png(target)[3]


def probe(path):
    """ffprobe's word on a file's one video stream, its frames counted, and
    how long it lasts in seconds: the container's length where it has one
    (WebM), else its frames' delays added up (APNG)."""
    done = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_streams", "-show_packets",
                           "-show_format", "-of", "json", path], capture_output=True, text=True, check=True)
    info = json.loads(done.stdout)
    (stream,) = info["streams"]
    if "duration" in info["format"]:
        return stream, float(info["format"]["duration"])
    return stream, sum(float(p["duration_time"]) for p in info["packets"])


def apng_delays(data):
    """Each frame's delay in an APNG, as (numerator, denominator) from its fcTL chunks."""
    delays, at = [], 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"fcTL":
            delays.append(struct.unpack(">HH", data[at + 28:at + 32]))
        at += 12 + length
    return delays


def rgb_frames(path, width, height):
    """Every frame ffmpeg decodes from `path` (a file, or a numbered PNG
    pattern), as RGB bytes, none repeated or dropped."""
    done = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-fps_mode", "passthrough",
                           "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True, check=True)
    size = width * height * 3
    return [done.stdout[i:i + size] for i in range(0, len(done.stdout), size)]


def psnr(a, b):
    error = sum((x - y) ** 2 for x, y in zip(a, b)) / len(a)
    return 10 * math.log10(255 ** 2 / error) if error else math.inf


def png_claiming(width, height):
    """A PNG whose header gives its size; its one row is all the data it has."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"\0" * (3 * width + 1))) + chunk(b"IEND", b""))


class LiveTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        cls.dir = cls.temp.name
        for name in SAMPLES:
            os.symlink(os.path.join(SOURCE, "samples", name), os.path.join(cls.dir, name))
        with open(os.path.join(SOURCE, "samples", "sunset.img"), "rb") as f:
            cls.short = f.read()[:30000]
        with open(os.path.join(cls.dir, "short.img"), "wb") as f:
            f.write(cls.short)
        cls.browser = Browser(cls.dir)
        cls.browser.open(PAGE)
        cls.browser.call("vgaLive.ready")
        cls.browser.call("vgaLive.putFile('short.img', Uint8Array.from(atob('%s'), c => c.charCodeAt(0)))"
                         % base64.b64encode(cls.short).decode())

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.temp.cleanup()

    def page_run(self, commands, clock="virtual", keys=None):
        """The same commands on the page after a reset; (status, stdout,
        stderr, digest lines)."""
        b = self.browser
        b.call("vgaLive.reset()")
        stdout = stderr = ""
        keyed = f", keys: {keys!r}" if keys else ""
        for argv in commands:
            result = b.call(f"vgaLive.run({argv!r}, {{clock: {clock!r}{keyed}}})")
            stdout += result["stdout"]
            stderr += result["stderr"]
            if result["status"] != 0:
                break
        return result["status"], stdout, stderr, b.call("vgaLive.digests()")

    def test_runs_match_the_linux_build_frame_for_frame(self):
        table = {f"show on {s}": [[a.format(s) for a in c] for c in SHOW] for s in SAMPLES}
        table.update({
            "getpic-blank, one retrace each": [["getpic-blank", "sunset.img", "1", "1", "1", "1"]],
            "a short picture file": [["getpic", "short.img", "2", "2", "2", "1"]],
            "a missing file": [["getpic", "missing.img", "2", "2", "2", "1"]],
            "too few arguments": [["EmberOut"]],
            "a refused count": [["getpic", "sunset.img", "2", "-5", "2", "1"]],
            "fire on what getpic left": [["getpic", "water-drop.img", "3", "3", "0", "0"],
                                         ["EmberOut", "water-drop.img", "40"]],
        })
        for name, commands in table.items():
            with self.subTest(run=name):
                target = os.path.join(self.dir, "run.txt")
                if os.path.exists(target):
                    os.remove(target)
                status, stdout, stderr = linux_run(self.dir, commands, target)
                with open(target) if os.path.exists(target) else open(os.devnull) as f:
                    linux_digests = f.read()
                page = self.page_run(commands)
                self.assertEqual(page[:3], (status, stdout, stderr))
                self.assertEqual(page[3].splitlines(), linux_digests.splitlines())
                if name.startswith("show"):
                    self.assertEqual(len(linux_digests.splitlines()), 582)

    def assert_same_as_linux(self, commands, programs, keys=None):
        target = os.path.join(self.dir, "run.txt")
        if os.path.exists(target):
            os.remove(target)
        status, stdout, stderr = linux_run(self.dir, commands, target, *(["--keys", keys] if keys else []),
                                           programs=programs)
        with open(target) if os.path.exists(target) else open(os.devnull) as f:
            linux_digests = f.read().splitlines()
        page = self.page_run(commands, keys=keys)
        self.assertEqual(page[:3], (status, stdout, stderr))
        self.assertEqual(page[3].splitlines(), linux_digests)
        return linux_digests

    def test_the_examples_match_their_linux_builds_frame_for_frame(self):
        for example in EXAMPLES:
            for args in (["45"], ["3x"]):
                with self.subTest(run=[example, *args]):
                    frames = self.assert_same_as_linux([[example, *args]], EXAMPLES_DIR)
                    self.assertEqual(len(frames), 45 if args == ["45"] else 0)
        # The one that reads keys, moved and ended by a key script.
        frames = self.assert_same_as_linux([["keymove"]], EXAMPLES_DIR,
                                           keys="2:Right,3:Right,9:Down,12:Left,25:Esc")
        self.assertEqual(len(frames), 26)  # Esc ends it
        # The page offers each with a command line of its own.
        rows = self.browser.driver.execute_script(
            "return [...document.querySelectorAll('button[data-program]')].map(b => b.dataset.program)")
        self.assertEqual(rows[3:], EXAMPLES)

    def test_a_program_built_by_vga_cc_runs_on_its_page_as_on_linux(self):
        b = self.browser
        folder = tempfile.mkdtemp(dir=self.dir)
        source = os.path.join(folder, "bands.c")
        with open(os.path.join(SOURCE, "tests", "support", "bands.c")) as f, open(source, "w") as out:
            out.write(f.read())
        for machine in ([], ["--web"]):
            subprocess.run([os.path.join(BIN, "vga"), "cc", *machine, source, "-DGREETING=\"hi there\""],
                           cwd=folder, check=True)
        # A name the page has already is refused, and nothing is written.
        os.rename(source, os.path.join(folder, "plasma.c"))
        clash = subprocess.run([os.path.join(BIN, "vga"), "cc", "--web", "plasma.c"],
                               cwd=folder, capture_output=True, text=True)
        os.rename(os.path.join(folder, "plasma.c"), source)
        self.assertEqual((clash.returncode, clash.stderr),
                         (2, "vga cc: the page has a program named plasma already; name the source otherwise\n"))
        self.assertFalse(os.path.exists(os.path.join(folder, "plasma.html")))
        b.open(os.path.join(folder, "bands.html"))
        try:
            b.call("vgaLive.ready")
            self.assertIn("bands", b.driver.execute_script(
                "return [...document.querySelectorAll('button[data-program]')].map(b => b.dataset.program)"))
            frames = self.assert_same_as_linux([["bands", "6", "a b", "c"]], folder)
            self.assertEqual(len(frames), 6)
            # Its own command line and Run button, as a user runs it.
            b.driver.execute_script("document.querySelector('input[data-args=bands]').value = '2 x'")
            b.call("vgaLive.reset()")
            before = len(b.text("console"))
            b.driver.find_element("css selector", "button[data-program=bands]").click()
            deadline = time.monotonic() + 30
            while "exit status" not in b.text("console")[before:] and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertIn("$ bands 2 x\nhi there\n[x] 1\nexit status 1", b.text("console")[before:])
        finally:
            b.open(PAGE)
            b.call("vgaLive.ready")
            b.call("vgaLive.putFile('short.img', Uint8Array.from(atob('%s'), c => c.charCodeAt(0)))"
                   % base64.b64encode(self.short).decode())

    def test_the_canvas_after_a_still_show_is_the_png_recordings_picture(self):
        target = os.path.join(self.dir, "still.png")
        commands = [["getpic", "sunset.img", "4", "1", "0", "0"]]
        linux_run(self.dir, commands, target)
        width, height, _, rgb = read_png(target)
        self.assertGreater(len({rgb[i:i + 3] for i in range(0, len(rgb), 3)}), 100)
        self.page_run(commands)
        shown = self.browser.call("vgaLive.pixels()")
        self.assertEqual((shown["width"], shown["height"]), (width, height))
        self.assertTrue(base64.b64decode(shown["rgb"]) == rgb, "pixels differ")

    def test_a_paced_run_takes_its_retraces_in_page_time(self):
        b = self.browser
        b.call("vgaLive.reset()")
        took = b.call("(async () => { const t = performance.now();"
                      " await vgaLive.run(['getpic', 'sunset.img', '70', '140', '70', '0'], {clock: 'paced'});"
                      " return performance.now() - t; })()")
        expected = 280 / 70.086 * 1000
        self.assertAlmostEqual(took, expected, delta=expected * 0.02, msg=f"{took:.0f} ms")
        self.assertEqual(len(b.call("vgaLive.digests()").splitlines()), 280)

    def drop(self, name, data):
        """Drops a file on the page as a user would; the console's new line
        once the page has taken it, or said why not."""
        b = self.browser
        before = len(b.text("console"))
        b.call("(() => { const dt = new DataTransfer();"
               f" dt.items.add(new File([Uint8Array.from(atob('{base64.b64encode(data).decode()}'),"
               f" c => c.charCodeAt(0))], {name!r}));"
               " document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: dt, bubbles: true,"
               " cancelable: true})); })()")
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            said = b.text("console")[before:]
            if said.startswith(name + ": ") and said.endswith("\n"):
                return said
            time.sleep(0.05)
        self.fail(f"the page said nothing of {name}")

    def test_a_dropped_image_is_converted_as_vga_img_converts_it_and_shown(self):
        b = self.browser
        self.page_run([["getpic", "sunset.img", "1", "1", "0", "0"]])
        recorded = b.call("vgaLive.digests()")
        jpeg = os.path.join(SOURCE, "samples", "yellow-flower.jpg")
        with open(jpeg, "rb") as f:
            said = self.drop("my flower.jpg", f.read())
        self.assertIn("ready as my_flower.img", said)
        self.assertIn("my_flower.img", b.driver.execute_script(
            "return [...document.getElementById('choice').options].map(o => o.value)"))
        self.assertEqual(b.text("file-name"), "my flower.jpg")
        self.assertEqual(b.call("vgaLive.digests()"), recorded, "showing the picture is no run")
        shown = base64.b64decode(b.call("vgaLive.pixels()")["rgb"])
        subprocess.run([os.path.join(BIN, "vga"), "img", jpeg, os.path.join(self.dir, "ref.img")], check=True)
        # The same fit and resampling; only the quantisers differ.
        self.assertGreater(psnr(shown, shown_rgb(self.dir, "ref.img")), 30)

    def test_sample_round_trips_come_within_a_db_and_a_half_of_vga_img(self):
        b = self.browser
        b.driver.execute_script("document.getElementById('fit').value = 'stretch'")
        try:
            for sample in SAMPLES:
                with self.subTest(sample=sample):
                    png = os.path.join(self.dir, sample + ".png")
                    back = os.path.join(self.dir, "back-" + sample)
                    subprocess.run([os.path.join(BIN, "vga"), "img", sample, png], cwd=self.dir, check=True)
                    subprocess.run([os.path.join(BIN, "vga"), "img", "--stretch", png, back], check=True)
                    original = shown_rgb(self.dir, sample)
                    with open(png, "rb") as f:
                        self.assertIn("ready as", self.drop("trip.png", f.read()))
                    page = psnr(base64.b64decode(b.call("vgaLive.pixels()")["rgb"]), original)
                    reference = psnr(shown_rgb(self.dir, back), original)
                    print(f"{sample}: page {page:.2f} dB, vga img {reference:.2f} dB")
                    self.assertGreater(page, reference - 1.5)
        finally:
            b.driver.execute_script("document.getElementById('fit').value = 'fit'")

    def test_a_file_that_will_not_do_gets_a_message_and_changes_nothing(self):
        b = self.browser
        b.call("vgaLive.reset()")
        b.call("vgaLive.run(['getpic', 'sunset.img', '1', '1', '0', '0'], {clock: 'virtual'})")
        huge = os.path.join(self.dir, "huge.png")
        with open(huge, "wb") as f:
            f.write(png_claiming(30000, 30000))
        refused = subprocess.run([os.path.join(BIN, "vga"), "img", huge, os.path.join(self.dir, "h.img")],
                                 capture_output=True, text=True)
        self.assertNotEqual(refused.returncode, 0)
        too_large = refused.stderr.strip().split(huge + ": ", 1)[1]
        before = [b.call("vgaLive.digests()"), b.call("vgaLive.pixels()"),
                  b.driver.execute_script("return document.getElementById('choice').innerHTML")]
        for name, data, message in [
                ("notes.png", b"just some words, no image", "notes.png: not a PNG, JPEG, GIF or BMP image"),
                ("huge.png", png_claiming(30000, 30000), "huge.png: " + too_large),
                ("short.img", self.short, "short.img: not a picture file: 30000 bytes"),
                ("broken.png", png_claiming(64, 64)[:60], "broken.png: the browser cannot decode it")]:
            with self.subTest(file=name):
                self.assertTrue(self.drop(name, data).startswith(message), message)
                after = [b.call("vgaLive.digests()"), b.call("vgaLive.pixels()"),
                         b.driver.execute_script("return document.getElementById('choice').innerHTML")]
                self.assertTrue(after == before, "the page changed")

    def saved(self, button):
        """Clicks a save button; the file the browser saved."""
        b = self.browser
        folder = tempfile.mkdtemp(dir=self.dir)
        b.driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": folder})
        b.driver.find_element("id", button).click()
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            done = [n for n in os.listdir(folder) if not n.endswith(".crdownload")]
            if done:
                return os.path.join(folder, done[0])
            time.sleep(0.05)
        self.fail(f"{button} saved nothing")

    def test_the_saved_html_recording_plays_the_runs(self):
        b = self.browser
        runs = [["getpic", "sunset.img", "3", "2", "3", "0"], ["EmberOut", "sunset.img", "12"]]
        self.page_run(runs)
        digests = b.call("vgaLive.digests()").splitlines()
        last = b.call("vgaLive.pixels()")
        page = self.saved("save-html")
        self.assertTrue(page.endswith(".html"))
        b.open(page)
        try:
            b.call("vgaPlayer.ready")
            self.assertEqual(b.call("vgaPlayer.frames"), len(digests))
            self.assertEqual(b.text("command"),
                             "sh -c 'getpic sunset.img 3 2 3 0; EmberOut sunset.img 12'")
            b.call("vgaPlayer.seek(1e9)")
            self.assertTrue(b.call("vgaPlayer.pixels()") == last, "the last frame differs")
        finally:
            b.open(PAGE)
            b.call("vgaLive.ready")
            b.call("vgaLive.putFile('short.img', Uint8Array.from(atob('%s'), c => c.charCodeAt(0)))"
                   % base64.b64encode(self.short).decode())

    def saved_bytes(self, kind, scale):
        """vgaLive.save(kind, {scale}) as bytes."""
        return base64.b64decode(self.browser.call(
            f"(async () => {{ const b = await vgaLive.save({kind!r}, {{scale: {scale}}}); let s = '';"
            " for (let i = 0; i < b.length; i += 32768) s += String.fromCharCode(...b.subarray(i, i + 32768));"
            " return btoa(s); })()"))

    def test_the_saved_gif_is_the_linux_builds_byte_for_byte_at_4_3(self):
        show = [["getpic", "sunset.img", "5", "3", "5", "0"], ["EmberOut", "sunset.img", "20"]]
        for name, commands, scale in [
                ("a show that ends on the fire, from the Save control", show, None),
                ("a picture that goes back to text mode, 320x240", [["getpic-blank", "water-drop.img", "2", "7", "2", "1"]], 1),
                ("the show at 960x720", show, 3),
        ]:
            with self.subTest(run=name):
                target = os.path.join(self.dir, "run.gif")
                linux_run(self.dir, commands, target, "--scale", str(scale or 2))
                self.page_run(commands)
                if scale is None:
                    path = self.saved("save-gif")
                    self.assertEqual(os.path.basename(path), f"sunset-{commands[0][0]}-EmberOut.gif")
                    with open(path, "rb") as f:
                        page = f.read()
                else:
                    page = self.saved_bytes("gif", scale)
                self.assertEqual(struct.unpack("<HH", page[6:10]), (320 * (scale or 2), 240 * (scale or 2)))
                with open(target, "rb") as linux:
                    self.assertTrue(page == linux.read(), "the GIFs differ")

    def test_the_saved_apng_keeps_every_retrace_as_the_png_folder_has_it(self):
        commands = [["getpic", "water-drop.img", "6", "4", "6", "0"], ["EmberOut", "water-drop.img", "15"]]
        folder = os.path.join(tempfile.mkdtemp(dir=self.dir), "frames") + "/"
        linux_run(self.dir, commands, folder, "--scale", "2")
        pngs = sorted(p for p in os.listdir(folder) if p.endswith(".png"))
        self.page_run(commands)
        path = self.saved("save-apng")
        self.assertEqual(os.path.basename(path), "water-drop-getpic-EmberOut.apng")
        stream, duration = probe(path)
        self.assertEqual((stream["codec_name"], stream["width"], stream["height"]), ("apng", 640, 480))
        self.assertEqual(int(stream["nb_read_frames"]), len(pngs))
        # Whole milliseconds a frame, the first n within half of one of n/70.086 s.
        self.assertAlmostEqual(duration, len(pngs) / 70.086, delta=0.0005 + len(pngs) * 1e-5)
        page = rgb_frames(path, 640, 480)
        apng = os.path.join(self.dir, "run.apng")
        linux_run(self.dir, commands, apng)
        with open(path, "rb") as mine, open(apng, "rb") as theirs:
            self.assertEqual(apng_delays(mine.read()), apng_delays(theirs.read()), "the frames' delays differ")
        for name, linux in [("the PNG folder's", rgb_frames(folder + "%06d.png", 640, 480)),
                            ("vga run's APNG", rgb_frames(apng, 640, 480))]:
            self.assertEqual(len(page), len(linux), name)
            differing = [i for i, (a, b) in enumerate(zip(page, linux)) if a != b]
            self.assertEqual(differing, [], "frames differ from " + name)
        # A fade's palette changes every retrace: the recording has them all.
        self.assertGreater(len(set(page)), 20)

    def test_the_saved_webm_has_every_retrace_at_its_time_and_looks_like_the_show(self):
        commands = [["getpic", "sunset.img", "8", "4", "8", "0"], ["EmberOut", "sunset.img", "30"]]
        folder = os.path.join(tempfile.mkdtemp(dir=self.dir), "frames") + "/"
        linux_run(self.dir, commands, folder, "--scale", "2")
        self.page_run(commands)
        frames = len(self.browser.call("vgaLive.digests()").splitlines())
        for scale, path in [(2, self.saved("save-webm")), (1, None)]:
            with self.subTest(scale=scale):
                if path is None:
                    path = os.path.join(self.dir, "small.webm")
                    with open(path, "wb") as f:
                        f.write(self.saved_bytes("webm", scale))
                else:
                    self.assertEqual(os.path.basename(path), "sunset-getpic-EmberOut.webm")
                stream, duration = probe(path)
                self.assertEqual((stream["codec_name"], stream["width"], stream["height"]),
                                 ("vp9", 320 * scale, 240 * scale))
                self.assertEqual(int(stream["nb_read_frames"]), frames)
                # WebM keeps milliseconds.
                self.assertAlmostEqual(duration, frames / 70.086, delta=0.002)
        # Lossy, and its colours are shared by 2x2 dots, but each frame is
        # the one the PNG folder has at that place (4:2:0 alone gives 38-46 dB).
        video = rgb_frames(self.saved("save-webm"), 640, 480)
        linux = rgb_frames(folder + "%06d.png", 640, 480)
        self.assertEqual(len(video), len(linux))
        worst = min(psnr(a[::61], b[::61]) for a, b in zip(video, linux))
        self.assertGreater(worst, 34, f"{worst:.1f} dB")

    def test_the_saved_png_is_the_screen_now_as_the_linux_build_captures_it(self):
        commands = [["getpic", "yellow-flower.img", "3", "2", "0", "0"]]
        for scale in [2, 4]:
            with self.subTest(scale=scale):
                target = os.path.join(self.dir, "last.png")
                linux_run(self.dir, commands, target, "--scale", str(scale))
                self.page_run(commands)
                if scale == 2:
                    path = self.saved("save-png")
                    self.assertEqual(os.path.basename(path), "yellow-flower-getpic.png")
                else:
                    path = os.path.join(self.dir, "page.png")
                    with open(path, "wb") as f:
                        f.write(self.saved_bytes("png", scale))
                stream, _ = probe(path)
                self.assertEqual((stream["width"], stream["height"]), (320 * scale, 240 * scale))
                (page,) = rgb_frames(path, 320 * scale, 240 * scale)
                (linux,) = rgb_frames(target, 320 * scale, 240 * scale)
                self.assertTrue(page == linux, "the pictures differ")

    def test_saves_asked_for_at_once_come_out_as_one_at_a_time(self):
        b = self.browser
        self.page_run([["getpic", "sunset.img", "4", "2", "4", "0"], ["EmberOut", "sunset.img", "6"]])
        digest = ("(async (saves) => { const d = async (b) => Array.from(new Uint8Array("
                  "await crypto.subtle.digest('SHA-256', b))).join(','); const out = [];"
                  " for (const s of await saves) out.push(await d(s)); return out; })")
        kinds = "[['gif', {scale: 1}], ['apng', {scale: 1}], ['gif', {scale: 2}]]"
        apart = b.call(f"{digest}((async () => {{ const r = []; for (const [k, o] of {kinds})"
                       " r.push(await vgaLive.save(k, o)); return r; })())")
        together = b.call(f"{digest}(Promise.all({kinds}.map(([k, o]) => vgaLive.save(k, o))))")
        self.assertEqual(together, apart)

    def test_a_long_save_says_how_far_it_is_and_lets_the_page_draw(self):
        b = self.browser
        self.page_run([[a.format("sunset.img") for a in c] for c in SHOW])
        before = len(b.text("console"))
        b.driver.execute_script(
            "window.drawn = 0; window.seen = new Set(); const tick = () => { ++window.drawn;"
            " const said = document.getElementById('console').textContent.split('\\n').at(-2) || '';"
            " if (/ of 582 frames/.test(said)) window.seen.add(said);"
            " if (!/^saved /.test(said)) requestAnimationFrame(tick); };"
            " requestAnimationFrame(tick)")
        self.saved("save-apng")
        said = b.text("console")[before:]
        self.assertRegex(said, r"saved sunset-getpic-EmberOut\.apng: \d+ bytes")
        self.assertGreater(len(b.driver.execute_script("return [...window.seen]")), 0, said)
        self.assertGreater(b.driver.execute_script("return window.drawn"), 4)

    def test_saves_that_cannot_be_made_say_why(self):
        b = self.browser
        b.call("vgaLive.reset()")
        for call, message in [("vgaLive.save('gif')", "nothing to save yet"),
                              ("vgaLive.save('apng')", "nothing to save yet"),
                              ("vgaLive.save('mp4')", "no such save"),
                              ("vgaLive.save('png', {scale: 11})", "no such size")]:
            with self.subTest(call=call):
                with self.assertRaisesRegex(AssertionError, message):
                    b.call(call)
        # A screen is always there to save, named for what it shows.
        self.assertEqual(os.path.basename(self.saved("save-png")), "vga13-text.png")
        # Named for the runs the recording holds: not one refused before it began.
        refused = b.call("vgaLive.run(['EmberOut', ...Array(5000).fill('water-drop.img')], {clock: 'virtual'})")
        self.assertEqual(refused["status"], 2)
        b.call("vgaLive.run(['getpic', 'sunset.img', '1', '1', '0', '0'], {clock: 'virtual'})")
        self.assertEqual(os.path.basename(self.saved("save-png")), "sunset-getpic.png")
        b.driver.execute_script("window.keptEncoder = window.VideoEncoder; delete window.VideoEncoder")
        try:
            with self.assertRaisesRegex(AssertionError, "no WebCodecs video encoder"):
                b.call("vgaLive.save('webm')")
            before = len(b.text("console"))
            b.driver.find_element("id", "save-webm").click()
            deadline = time.monotonic() + 10
            while "WebCodecs" not in b.text("console")[before:] and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertIn("no WebCodecs video encoder", b.text("console")[before:])
        finally:
            b.driver.execute_script("window.VideoEncoder = window.keptEncoder")

    def test_stop_ends_a_long_run_and_the_page_runs_on_one_program_at_a_time(self):
        b = self.browser
        b.call("vgaLive.reset()")
        b.driver.execute_script("document.querySelector('input[data-args=EmberOut]').value = 'sunset.img 30000'")
        before = len(b.text("console"))
        b.driver.find_element("css selector", "button[data-program=EmberOut]").click()
        time.sleep(0.5)
        # While it runs, a key typed into the screen is the program's, Esc too;
        # dispatchEvent says false when the page's default was prevented.
        typed = ("return document.getElementById('screen').dispatchEvent(new KeyboardEvent("
                 "'keydown', {code: 'Escape', key: 'Escape', bubbles: true, cancelable: true}))")
        self.assertFalse(b.driver.execute_script(typed))
        # One program at a time, as on a DOS machine: a second run is refused.
        with self.assertRaisesRegex(AssertionError, "a program is running"):
            b.call("vgaLive.run(['getpic', 'sunset.img', '1', '1', '1', '1'], {clock: 'virtual'})")
        with self.assertRaisesRegex(AssertionError, "a program is running"):
            b.call("vgaLive.reset()")
        b.driver.find_element("id", "stop").click()
        deadline = time.monotonic() + 10
        while "exit status" not in b.text("console")[before:] and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertIn("exit status 130", b.text("console")[before:])
        self.assertTrue(b.driver.execute_script(typed))
        frames = len(b.call("vgaLive.digests()").splitlines())
        self.assertTrue(10 < frames < 200, frames)
        result = b.call("vgaLive.run(['getpic', 'sunset.img', '1', '1', '1', '1'], {clock: 'virtual'})")
        self.assertEqual(result["status"], 0)

    def reopen(self):
        """The page as it first opens, with the test's short file in it."""
        b = self.browser
        b.open(PAGE)
        b.call("vgaLive.ready")
        b.call("vgaLive.putFile('short.img', Uint8Array.from(atob('%s'), c => c.charCodeAt(0)))"
               % base64.b64encode(self.short).decode())

    def element(self, css):
        return self.browser.driver.find_element("css selector", css)

    def wait_for(self, expression, seconds=20):
        deadline = time.monotonic() + seconds
        while not self.browser.call(expression):
            if time.monotonic() > deadline:
                self.fail(f"never: {expression}")
            time.sleep(0.02)

    def test_the_page_opens_on_a_sample_with_a_line_saying_what_to_do(self):
        b = self.browser
        self.reopen()
        first = b.driver.execute_script("return document.getElementById('choice').value")
        self.assertIn(first, SAMPLES)
        self.assertTrue(base64.b64decode(b.call("vgaLive.pixels()")["rgb"]) == shown_rgb(self.dir, first),
                        "the screen does not show the sample")
        self.assertEqual(b.call("vgaLive.digests()"), "", "showing the sample is no run")
        hint = self.element("#hint")
        self.assertTrue(hint.is_displayed())
        self.assertRegex(hint.text, r"Drop an image .* choose one.* Run the show")
        self.assertEqual(b.text("length"), "nothing recorded yet")
        # A file dragged over the page shows where it goes, and no more once it leaves.
        drop_here = self.element("#drop-here")
        self.assertFalse(drop_here.is_displayed())
        drag = ("(() => { const dt = new DataTransfer(); dt.items.add(new File(['x'], 'a.png'));"
                " document.body.dispatchEvent(new DragEvent('%s', {dataTransfer: dt, bubbles: true})); })()")
        b.call(drag % "dragenter")
        self.assertTrue(drop_here.is_displayed())
        self.assertEqual(drop_here.text, "Drop the image here")
        b.call(drag % "dragleave")
        self.assertFalse(drop_here.is_displayed())

    def test_shape_dither_and_brightness_order_make_the_loaded_image_again(self):
        b = self.browser
        self.reopen()
        with open(os.path.join(SOURCE, "samples", "yellow-flower.jpg"), "rb") as f:
            jpeg = f.read()
        shown = lambda: base64.b64decode(b.call("vgaLive.pixels()")["rgb"])
        idle = "!document.getElementById('reset').disabled"

        def dropped_with(settings):
            """The picture the JPEG becomes when dropped with these settings chosen first."""
            b.driver.execute_script(
                "const [fit, dither, brightness] = arguments;"
                "document.getElementById('fit').value = fit; document.getElementById('dither').value = dither;"
                "document.getElementById('brightness').checked = brightness;", *settings)
            self.drop("flower.jpg", jpeg)
            return shown()

        table = {"stretch": ("stretch", "1", True), "dither 0.3": ("fit", "0.3", True),
                 "by index": ("fit", "1", False)}
        expected = {name: dropped_with(settings) for name, settings in table.items()}
        self.assertEqual(len(set(expected.values())), len(table), "the settings must differ in what they show")
        dropped_with(("fit", "1", True))
        before = b.call("vgaLive.digests()")
        for name, (fit, dither, brightness) in table.items():
            with self.subTest(control=name):
                Select(self.element("#fit")).select_by_value(fit)
                b.driver.execute_script(
                    "const d = document.getElementById('dither'); if (d.value !== arguments[0]) {"
                    " d.value = arguments[0]; d.dispatchEvent(new Event('input'));"
                    " d.dispatchEvent(new Event('change')); }", dither)
                self.assertEqual(b.text("dither-value"), "%.1f" % float(dither))
                if self.element("#brightness").is_selected() != brightness:
                    self.element("#brightness").click()
                self.wait_for(idle)
                self.assertTrue(shown() == expected[name], "the picture was not made again")
                self.assertIn("flower.img: made from flower.jpg", b.text("picture-note"))
                # Back to the first settings, as a person would put them back.
                Select(self.element("#fit")).select_by_value("fit")
                b.driver.execute_script(
                    "const d = document.getElementById('dither'); d.value = '1';"
                    " d.dispatchEvent(new Event('input')); d.dispatchEvent(new Event('change'));")
                if not self.element("#brightness").is_selected():
                    self.element("#brightness").click()
                self.wait_for(idle)
        self.assertEqual(b.call("vgaLive.digests()"), before, "making a picture again is no run")
        # A picture file is used as it is; the note says so and the screen stays.
        Select(self.element("#choice")).select_by_value("sunset.img")
        sunset = shown()
        self.assertTrue(sunset == shown_rgb(self.dir, "sunset.img"), "choosing a sample shows it")
        Select(self.element("#fit")).select_by_value("stretch")
        self.assertIn("sunset.img is a picture file already", b.text("picture-note"))
        self.assertTrue(shown() == sunset)
        Select(self.element("#fit")).select_by_value("fit")

    def test_choosing_a_file_replaces_only_the_file_argument(self):
        b = self.browser
        self.reopen()
        table = [("getpic", "other.img 70 140 70 0", "sunset.img 70 140 70 0"),
                 ("getpic", "70 140 70 0", "sunset.img 70 140 70 0"),
                 ("getpic-blank", "  x   2 2 2 1 ", "sunset.img 2 2 2 1"),
                 ("EmberOut", "300", "sunset.img 300"),
                 ("EmberOut", "-5 my.img", "-5 sunset.img")]
        for program, line, expected in table:
            with self.subTest(line=line):
                Select(self.element("#choice")).select_by_value("water-drop.img")
                b.driver.execute_script(f"document.querySelector('input[data-args={program}]').value = arguments[0]",
                                        line)
                Select(self.element("#choice")).select_by_value("sunset.img")
                self.assertEqual(self.element(f"input[data-args={program}]").get_attribute("value"), expected)

    def recorded_frames(self):
        return len(self.browser.call("vgaLive.digests()").splitlines())

    def test_a_paused_run_holds_its_frame_and_records_as_without_the_pause(self):
        b = self.browser
        self.reopen()
        run = ["getpic", "sunset.img", "20", "30", "20", "0"]
        unpaused = self.page_run([run])[3]
        b.call("vgaLive.reset()")
        Select(self.element("#clock")).select_by_value("paced")
        b.driver.execute_script("document.querySelector('input[data-args=getpic]').value = arguments[0]",
                                " ".join(run[1:]))
        started = self.element("button[data-program=getpic]")
        started.click()
        # The clicked button turns itself off: the focus goes to Stop, not to the page.
        self.assertEqual(b.call("document.activeElement.id"), "stop")
        self.wait_for("(await vgaLive.digests()).split('\\n').length > 10")
        pause = self.element("#pause")
        pause.click()
        self.assertEqual(pause.text, "Resume")
        time.sleep(0.3)  # the frame under way when the pause came, and its drawing
        held = (self.recorded_frames(), b.call("vgaLive.pixels()"), b.text("length"))
        time.sleep(0.6)
        self.assertEqual(self.recorded_frames(), held[0], "a paused run went on")
        self.assertTrue(b.call("vgaLive.pixels()") == held[1], "a paused run changed the screen")
        self.assertEqual(b.text("length"), held[2])
        self.assertLess(held[0], len(unpaused.splitlines()))
        pause.click()
        self.wait_for("!document.getElementById('reset').disabled")
        self.assertEqual(b.call("vgaLive.digests()"), unpaused, "the pause changed the recording")
        self.assertEqual(b.call("document.activeElement.dataset.program"), "getpic", "the focus came back")
        frames = len(unpaused.splitlines())
        self.assertEqual(b.text("length"), "%d frames (%.2f s at 70.086 frames a second)" % (frames, frames / 70.086))
        # By script, and nothing to pause when nothing runs.
        b.driver.execute_script("window.held = vgaLive.run(['EmberOut', 'sunset.img', '30000'], {clock: 'paced'})")
        self.wait_for("(await vgaLive.digests()).split('\\n').length > 10")
        b.call("vgaLive.pause()")
        time.sleep(0.1)
        count = self.recorded_frames()
        time.sleep(0.4)
        self.assertEqual(self.recorded_frames(), count)
        b.call("vgaLive.resume()")
        self.wait_for(f"(await vgaLive.digests()).split('\\n').length > {count + 10}")
        # Stopped while held, the run ends at once.
        b.call("vgaLive.pause()")
        b.call("vgaLive.stop()")
        self.assertEqual(b.call("(await window.held).status"), 130)
        with self.assertRaisesRegex(AssertionError, "no program is running"):
            b.call("vgaLive.pause()")

    def test_esc_stops_a_run_unless_the_screen_has_the_focus(self):
        b = self.browser
        self.reopen()
        b.driver.execute_script(
            "document.getElementById('screen').addEventListener('keydown', (e) => { window.screenKey = e.key; });"
            "document.querySelector('input[data-args=EmberOut]').value = 'sunset.img 30000';")
        Select(self.element("#clock")).select_by_value("paced")
        for focus, stops in [("screen", False), ("Stop", True), ("the page", True), ("a command line", True)]:
            with self.subTest(focus=focus):
                before = len(b.text("console"))
                self.element("button[data-program=EmberOut]").click()
                self.wait_for("(await vgaLive.digests()).split('\\n').length > 5")
                if focus == "the page":
                    b.driver.execute_script("document.activeElement.blur()")
                elif focus == "screen":
                    self.element("#screen").click()
                elif focus == "a command line":
                    self.element("input[data-args=getpic]").click()
                ActionChains(b.driver).send_keys(Keys.ESCAPE).perform()
                if stops:
                    self.wait_for(f"document.getElementById('console').textContent.slice({before})"
                                  ".includes('exit status 130')", seconds=10)
                else:
                    time.sleep(0.3)
                    said = b.text("console")[before:]
                    # The program may end on its own when it reads Esc; the page does not stop it.
                    self.assertNotIn("exit status 130", said, "Esc with the screen focused stopped the run")
                    self.assertEqual(b.call("window.screenKey"), "Escape", "the screen did not have the key")
                    b.call("vgaLive.stop()")
                self.wait_for("!document.getElementById('reset').disabled")

    def test_fullscreen_and_the_crt_box_at_every_size(self):
        b = self.browser
        self.reopen()
        b.driver.set_window_size(900, 700)
        crt = self.element("#crt")
        try:
            crt.click()
            self.assertRegex(b.text("crt-note"), r"CRT lines show when the picture is 600 pixels tall or more")
            self.element("#fullscreen").click()
            self.wait_for("document.fullscreenElement && document.fullscreenElement.id === 'screen'")
            self.assertTrue(b.call("document.fullscreenElement.id === 'screen'"))
            b.call("document.exitFullscreen()")
            b.driver.set_window_size(1400, 1300)
            self.wait_for("document.getElementById('crt-note').textContent === ''")
        finally:
            crt.click()
            b.driver.set_window_size(900, 800)

    def test_on_a_phone_nothing_is_off_the_side_and_every_control_is_a_finger_tall(self):
        b = self.browser
        self.reopen()
        b.driver.set_window_size(390, 844)
        try:
            self.wait_for("innerWidth <= 400")
            self.assertEqual(phone_faults(b), [])
        finally:
            b.driver.set_window_size(900, 800)

    def test_words_past_the_pages_bounds_are_refused_before_a_module_sees_them(self):
        b = self.browser
        b.call("vgaLive.reset()")
        b.call("vgaLive.run(['getpic', 'sunset.img', '2', '2', '2', '0'], {clock: 'virtual'})")
        before = [b.call("vgaLive.digests()"), b.call("vgaLive.pixels()")]
        show = "'getpic', 'sunset.img', '2', '2', '2', '0'"
        for name, argv, refused in [
                ("one word of 2 MiB", "['getpic', 'x'.repeat(2 << 20)]", "2097160 bytes; at most 262144"),
                ("300,000 small words", f"[{show}, ...Array(300000).fill('ab')]", "300006 words; at most 4096"),
                ("one word too many", f"[{show}, ...Array(4091).fill('ab')]", "4097 words; at most 4096"),
                ("one byte too many", f"[{show}, 'x'.repeat(262144 - 26)]", "262145 bytes; at most 262144")]:
            with self.subTest(run=name):
                result = b.call(f"vgaLive.run({argv}, {{clock: 'virtual'}})")
                self.assertEqual(result, {"status": 2, "stdout": "",
                                          "stderr": f"vga13: getpic: Argument list too long ({refused})\n"})
                self.assertTrue([b.call("vgaLive.digests()"), b.call("vgaLive.pixels()")] == before,
                                "the page changed")
        with self.subTest(run="the same from the command line"):
            said = len(b.text("console"))
            typed = b.driver.execute_script("return document.querySelector('input[data-args=getpic]').value")
            b.driver.execute_script(
                "document.querySelector('input[data-args=getpic]').value = 'sunset.img ' + 'x'.repeat(2 << 20)")
            b.driver.find_element("css selector", "button[data-program=getpic]").click()
            deadline = time.monotonic() + 30
            while "exit status" not in b.text("console")[said:] and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertIn("Argument list too long", b.text("console")[said:])
            self.assertIn("exit status 2", b.text("console")[said:])
            self.assertTrue([b.call("vgaLive.digests()"), b.call("vgaLive.pixels()")] == before,
                            "the page changed")
            b.driver.execute_script("document.querySelector('input[data-args=getpic]').value = arguments[0]", typed)
        # The most the page gives a program reaches it whole: getpic takes
        # what it needs and leaves the rest, as on Linux.
        for name, argv in [("the most words", f"[{show}, ...Array(4090).fill('ab')]"),
                           ("the most bytes", f"[{show}, 'x'.repeat(262144 - 27)]")]:
            with self.subTest(run=name):
                b.call("vgaLive.reset()")
                self.assertEqual(b.call(f"vgaLive.run({argv}, {{clock: 'virtual'}})")["status"], 0)
                self.assertEqual(b.call("vgaLive.digests()"), before[0])

    def test_a_program_that_traps_ends_its_run_and_leaves_the_page_working(self):
        b = self.browser
        b.call("vgaLive.reset()")
        b.call("vgaLive.run(['getpic', 'sunset.img', '2', '2', '2', '0'], {clock: 'virtual'})")
        before = b.call("vgaLive.digests()").splitlines()
        # The next module started traps (an unreachable) as it hands over
        # its 100th frame, well into its run.
        b.driver.execute_script("""
            const instantiate = WebAssembly.instantiate;
            WebAssembly.instantiate = (module, imports) => {
              WebAssembly.instantiate = instantiate;
              let frames = 0;
              for (const space of Object.values(imports))
                for (const [name, f] of Object.entries(space))
                  if (typeof f === "function" && f.toString().includes("vgaFrame"))
                    space[name] = (...args) => {
                      if (++frames === 100) throw new WebAssembly.RuntimeError("unreachable");
                      return f(...args);
                    };
              return instantiate(module, imports);
            };""")
        with self.assertRaisesRegex(AssertionError, "EmberOut failed: unreachable"):
            b.call("vgaLive.run(['EmberOut', 'sunset.img', '300'], {clock: 'virtual'})")
        # The 99 frames it showed before it trapped stay in the recording,
        # which ends, as every recording does, on the display it left.
        trapped = b.call("vgaLive.digests()").splitlines()
        self.assertEqual(trapped[:len(before)], before)
        self.assertEqual(len(trapped), len(before) + 99 + 1)
        self.assertEqual(b.call("vgaLive.run(['getpic', 'sunset.img', '2', '2', '2', '0'], {clock: 'virtual'})")
                         ["status"], 0)
        self.assertEqual(len(b.call("vgaLive.digests()").splitlines()), len(before) + 99 + len(before))
        self.assertTrue(self.saved("save-gif").endswith(".gif"))
        b.call("vgaLive.reset()")
        self.assertEqual(b.call("vgaLive.digests()"), "")

    def test_the_page_fetches_nothing_and_refuses_odd_calls(self):
        b = self.browser
        self.assertEqual(b.driver.execute_script("return performance.getEntriesByType('resource').length"), 0)
        for call, message in [("vgaLive.run(['sh'])", "no program"),
                              ("vgaLive.run(['getpic'], {clock: 'live'})", "clock"),
                              ("vgaLive.run(['getpic'], {keys: '3:Foo'})",
                               "keys: key 'Foo' in '3:Foo' is not a key name"),
                              ("vgaLive.run(['getpic'], {keys: '5:a,3:b'})", "keys: frame 3 in '3:b' comes before"),
                              ("vgaLive.run(['getpic'], {keys: 5})", "keys: FRAME:KEY"),
                              ("vgaLive.putFile('../x', new Uint8Array(1))", "slashes")]:
            with self.subTest(call=call):
                with self.assertRaisesRegex(AssertionError, message):
                    b.call(call)


if __name__ == "__main__":
    unittest.main()
