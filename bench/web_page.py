#!/usr/bin/python3
"""The live page's size and start-up time: bytes of build/web/vga13.html (and
gzipped, as a server would send it), then, over RUNS openings in headless
Chromium from file://, the time from the start of navigation until
vgaLive.ready resolves, the time of a virtual-clock show (582 frames) on
a sample, and, on a page that saves, how long each save of that show takes
at 640x480 and its size.  Usage: bench/web_page.py [PAGE] [RUNS]"""

import gzip
import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "web"))
from player_test import Browser  # noqa: E402


def main():
    page = sys.argv[1] if len(sys.argv) > 1 else "build/web/vga13.html"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with open(page, "rb") as f:
        data = f.read()
    print(f"page: {len(data)} bytes, {len(gzip.compress(data, 9))} gzipped")
    ready, show = [], []
    kinds = ["html", "gif", "png", "apng", "webm"]
    saves = {kind: [] for kind in kinds}
    sizes = {}
    with tempfile.TemporaryDirectory() as folder:
        b = Browser(folder)
        try:
            for _ in range(runs):
                b.open(page)
                ready.append(b.call("(async () => { await vgaLive.ready; return performance.now(); })()"))
                show.append(b.call(
                    "(async () => { const t = performance.now();"
                    " await vgaLive.run(['getpic', 'sunset.img', '70', '140', '70', '0'], {clock: 'virtual'});"
                    " await vgaLive.run(['EmberOut', 'sunset.img', '300'], {clock: 'virtual'});"
                    " return performance.now() - t; })()"))
                if not b.call("typeof vgaLive.save === 'function'"):
                    continue
                for kind in kinds:
                    took, size = b.call(
                        f"(async () => {{ const t = performance.now(); const bytes = await vgaLive.save({kind!r});"
                        " return [performance.now() - t, bytes.length]; })()")
                    saves[kind].append(took)
                    sizes[kind] = size
        finally:
            b.close()
    timed = [("ready after opening", ready), ("582-frame show, virtual clock", show)]
    timed += [(f"save {kind} ({sizes[kind]} bytes)", saves[kind]) for kind in kinds if saves[kind]]
    for label, values in timed:
        print(f"{label}: median {statistics.median(values):.0f} ms, "
              f"range {min(values):.0f} to {max(values):.0f} ms over {len(values)} openings")


if __name__ == "__main__":
    main()
