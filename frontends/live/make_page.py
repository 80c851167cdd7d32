#!/usr/bin/python3
"""Builds the live page: one HTML file holding the modules' code, their
WebAssembly, the samples and the page's own script and style, with a
content security policy that admits only that script and that style.
It builds from a kit, a folder holding every part of the page and page.json
naming them, so that the page can be built again with more programs where
the kit is installed (the kit holds this script too).

make_page.py kit KIT TEMPLATE CSS PLAYER_DATA HOST PROGRAM... -- SAMPLE... -- SCRIPT...
    copies the parts into KIT: HOST and each PROGRAM a module's NAME.js with
    its NAME.wasm beside it, the host module first.  PLAYER_DATA is the
    player's constants, written from the C++ at build time; they go where a
    script has the line "  /* player_data.js */", as they do in the
    recording page.
make_page.py page KIT OUT [PROGRAM...]
    writes the page with the kit's programs and then each PROGRAM (NAME.js)."""

import base64
import hashlib
import html
import json
import os
import shutil
import sys


def read(path, mode="r"):
    with open(path, mode) as f:
        return f.read()


def csp_hash(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


def stem(path):
    return os.path.splitext(os.path.basename(path))[0]


def make_kit(argv):
    kit, template, css, player_data = argv[:4]
    first = argv.index("--")
    second = argv.index("--", first + 1)
    modules, samples, scripts = argv[4:first], argv[first + 1:second], argv[second + 1:]
    for folder in ("modules", "page", "samples"):
        os.makedirs(os.path.join(kit, folder), exist_ok=True)

    def put(path, folder, name=None):
        name = name or os.path.basename(path)
        shutil.copyfile(path, os.path.join(kit, folder, name))
        return f"{folder}/{name}"

    for module in modules:
        put(module, "modules")
        put(os.path.splitext(module)[0] + ".wasm", "modules")
    manifest = {
        "template": put(template, "page"),
        "css": put(css, "page"),
        "player_data": put(player_data, "page"),
        "modules": [stem(m) for m in modules],
        "samples": [put(s, "samples") for s in samples],
        "scripts": [put(s, "page") for s in scripts],
    }
    shutil.copyfile(__file__, os.path.join(kit, "make_page.py"))
    with open(os.path.join(kit, "page.json"), "w") as f:
        json.dump(manifest, f, indent=1)


def make_page(kit, out, extra):
    manifest = json.loads(read(os.path.join(kit, "page.json")))
    modules = [(name, os.path.join(kit, "modules", name)) for name in manifest["modules"]]
    modules += [(stem(path), os.path.splitext(path)[0]) for path in extra]
    names = [name for name, _ in modules]
    for name in names:
        if names.count(name) > 1:
            sys.exit(f"make_page.py: two programs named {name}")
    constants = read(os.path.join(kit, manifest["player_data"]))

    # Each module's code keeps its own scope; the factory is all it leaves.
    code = ["const vgaModules = {};"]
    for name, base in modules:
        code.append(f"vgaModules[{name!r}] = (() => {{\n{read(base + '.js')}\nreturn Module;\n}})();")
    code += [read(os.path.join(kit, path)).replace("  /* player_data.js */\n", constants)
             for path in manifest["scripts"]]
    script = "\n".join(code).replace("</script", "<\\/script")

    data = []
    for name, base in modules:
        wasm = base64.b64encode(read(base + ".wasm", "rb")).decode()
        data.append(f'<script type="application/octet-stream" id="wasm-{name}">{wasm}</script>')
    for path in manifest["samples"]:
        sample = base64.b64encode(read(os.path.join(kit, path), "rb")).decode()
        name = html.escape(os.path.basename(path), quote=True)
        data.append(f'<script type="application/octet-stream" class="sample" data-name="{name}">{sample}</script>')

    style = read(os.path.join(kit, manifest["css"]))
    page = read(os.path.join(kit, manifest["template"]))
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


def main(argv):
    if len(argv) > 1 and argv[1] == "kit":
        make_kit(argv[2:])
    elif len(argv) > 3 and argv[1] == "page":
        make_page(argv[2], argv[3], argv[4:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
