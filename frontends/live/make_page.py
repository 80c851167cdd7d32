#!/usr/bin/python3
"""Builds the live page: one HTML file holding the modules' code, their
WebAssembly, the samples and the page's own script and style, with a
content security policy that admits only that script and that style.

make_page.py OUT TEMPLATE CSS BIN_DIR PLAYER_DATA SAMPLE... -- SCRIPT...

PLAYER_DATA is the player's constants, written from the C++ at build time;
they go where a script has the line "  /* player_data.js */", as they do in
the recording page."""

import base64
import hashlib
import html
import os
import sys

MODULES = ["page_host", "getpic", "getpic-blank", "EmberOut"]


def read(path, mode="r"):
    with open(path, mode) as f:
        return f.read()


def csp_hash(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


def main(argv):
    out, template, css, bin_dir, player_data = argv[1:6]
    split = argv.index("--")
    samples, scripts = argv[6:split], argv[split + 1:]
    constants = read(player_data)

    # Each module's code keeps its own scope; the factory is all it leaves.
    code = ["const vgaModules = {};"]
    for name in MODULES:
        js = read(os.path.join(bin_dir, name + ".js"))
        code.append(f"vgaModules[{name!r}] = (() => {{\n{js}\nreturn Module;\n}})();")
    code += [read(path).replace("  /* player_data.js */\n", constants) for path in scripts]
    script = "\n".join(code).replace("</script", "<\\/script")

    data = []
    for name in MODULES:
        wasm = base64.b64encode(read(os.path.join(bin_dir, name + ".wasm"), "rb")).decode()
        data.append(f'<script type="application/octet-stream" id="wasm-{name}">{wasm}</script>')
    for path in samples:
        sample = base64.b64encode(read(path, "rb")).decode()
        name = html.escape(os.path.basename(path), quote=True)
        data.append(f'<script type="application/octet-stream" class="sample" data-name="{name}">{sample}</script>')

    style = read(css)
    page = read(template)
    # The hashes cover the text between the tags exactly as written here.
    style_text, script_text = "\n" + style + "\n", "\n" + script + "\n"
    page = (page.replace("@@SCRIPT_HASH@@", csp_hash(script_text))
                .replace("@@STYLE_HASH@@", csp_hash(style_text))
                .replace("<style>\n@@STYLE@@\n</style>", "<style>" + style_text + "</style>")
                .replace("@@DATA@@", "\n".join(data))
                .replace("<script>\n@@SCRIPT@@\n</script>", "<script>" + script_text + "</script>"))
    temp = out + ".part"
    with open(temp, "w") as f:
        f.write(page)
    os.replace(temp, out)


if __name__ == "__main__":
    main(sys.argv)
