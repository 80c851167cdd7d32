#!/usr/bin/python3
"""The live page in a real browser (headless Chromium through chromedriver):
the programs compiled to WebAssembly against the Linux build run as users run
it, `vga run --clock virtual --record x.txt`, compared run by run (status,
both streams, every frame's digest); the canvas against the PNG recording;
the paced clock's speed on the page's own clock.

VGA_BIN is the folder of the Linux build's programs, VGA_SOURCE_DIR the source
tree (samples), LIVE_PAGE the built vga13.html."""

import base64
import os
import subprocess
import tempfile
import unittest

from player_test import Browser, read_png

BIN = os.environ.get("VGA_BIN", "build/bin")
SOURCE = os.environ.get("VGA_SOURCE_DIR", ".")
PAGE = os.environ.get("LIVE_PAGE", "build/web/vga13.html")
SAMPLES = ["fresh-flower.img", "sunset.img", "water-drop.img", "yellow-flower.img"]
SHOW = [["getpic", "{}", "70", "140", "70", "0"], ["EmberOut", "{}", "300"]]


def linux_run(folder, commands, target):
    """Runs the commands one after another (stopping at a failure, as the
    page's show does) under vga run; (status, stdout, stderr)."""
    line = " && ".join('"$0/%s" %s' % (c[0], " ".join("'%s'" % a for a in c[1:])) for c in commands)
    done = subprocess.run([os.path.join(BIN, "vga"), "run", "--clock", "virtual", "--record", target,
                           "--", "sh", "-c", line, os.path.abspath(BIN)],
                          cwd=folder, capture_output=True, text=True, timeout=120)
    # vga run's own last word is where the recording went.
    stderr = "".join(l for l in done.stderr.splitlines(True) if not l.startswith("vga run: "))
    return done.returncode, done.stdout, stderr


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

    def page_run(self, commands, clock="virtual"):
        """The same commands on the page after a reset; (status, stdout,
        stderr, digest lines)."""
        b = self.browser
        b.call("vgaLive.reset()")
        stdout = stderr = ""
        for argv in commands:
            result = b.call(f"vgaLive.run({argv!r}, {{clock: {clock!r}}})")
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

    def test_the_page_fetches_nothing_and_refuses_odd_calls(self):
        b = self.browser
        self.assertEqual(b.driver.execute_script("return performance.getEntriesByType('resource').length"), 0)
        for call, message in [("vgaLive.run(['sh'])", "no program"),
                              ("vgaLive.run(['getpic'], {clock: 'live'})", "clock"),
                              ("vgaLive.putFile('../x', new Uint8Array(1))", "slashes")]:
            with self.subTest(call=call):
                with self.assertRaisesRegex(AssertionError, message):
                    b.call(call)


if __name__ == "__main__":
    unittest.main()
