#!/usr/bin/python3
"""Builds a web page of ours from its template: the style and the scripts
inline, each admitted by its SHA-256 in the page's content security policy
and nothing else, the player's constants (written from the C++ at build
time) where a script has the line "  /* player_data.js */", and any
WebAssembly modules and sample files in data blocks.

make_page.py OUT TEMPLATE --style CSS --constants JS [--script JS]...
             [--module NAME.js]... [--sample FILE]...

The template names where things go: @@STYLE@@, @@SCRIPT@@ (each the whole
text of its element), @@STYLE_HASH@@, @@SCRIPT_HASH@@ and @@DATA@@.  A
module is NAME.js, emscripten's code, with NAME.wasm beside it: its code
goes into the script ahead of the scripts, in a scope of its own, as
vgaModules[NAME], its WebAssembly into the block with id "wasm-NAME".

An OUT ending in .cpp is the page as C++ (vga::web::player_page()), for a
program that fills the other @@NAME@@ markers as it writes each page."""

import argparse
import base64
import hashlib
import html
import os
import sys

MARKER = "  /* player_data.js */\n"


def read(path, mode="r"):
    with open(path, mode) as f:
        return f.read()


def csp_hash(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


def script_of(modules, scripts, constants):
    code = []
    if modules:
        # Each module's code keeps its own scope; the factory is all it leaves.
        code.append("const vgaModules = {};")
        for path in modules:
            name = os.path.basename(path)[:-len(".js")]
            code.append(f"vgaModules[{name!r}] = (() => {{\n{read(path)}\nreturn Module;\n}})();")
    texts = [read(path) for path in scripts]
    holding = [path for path, text in zip(scripts, texts) if MARKER in text]
    if len(holding) != 1 or texts[scripts.index(holding[0])].count(MARKER) != 1:
        sys.exit(f"make_page.py: one script must hold the line {MARKER.strip()!r} once; {len(holding)} do")
    code += [text.replace(MARKER, constants) for text in texts]
    return "\n".join(code).replace("</script", "<\\/script")


def data_of(modules, samples):
    data = []
    for path in modules:
        name = os.path.basename(path)[:-len(".js")]
        wasm = base64.b64encode(read(path[:-len(".js")] + ".wasm", "rb")).decode()
        data.append(f'<script type="application/octet-stream" id="wasm-{name}">{wasm}</script>')
    for path in samples:
        sample = base64.b64encode(read(path, "rb")).decode()
        name = html.escape(os.path.basename(path), quote=True)
        data.append(f'<script type="application/octet-stream" class="sample" data-name="{name}">{sample}</script>')
    return "\n".join(data)


def as_cpp(page):
    """The page as a C++ source; its bytes exactly, whatever they are."""
    data = page.encode()
    rows = [",".join("'\\x%02x'" % b for b in data[i:i + 24]) for i in range(0, len(data), 24)]
    return ("// Made by frontends/web/make_page.py from frontends/web/player/; edit those files.\n"
            "#include \"frontends/web/player_files.h\"\n\nnamespace vga::web {\nnamespace {\n\n"
            "constexpr char kPage[] = {\n" + ",\n".join(rows) + "};\n\n}  // namespace\n\n"
            "std::string_view player_page() { return {kPage, sizeof kPage}; }\n\n}  // namespace vga::web\n")


def main(argv):
    parser = argparse.ArgumentParser(prog="make_page.py")
    parser.add_argument("out")
    parser.add_argument("template")
    parser.add_argument("--style", required=True)
    parser.add_argument("--constants", required=True)
    parser.add_argument("--script", action="append", default=[])
    parser.add_argument("--module", action="append", default=[])
    parser.add_argument("--sample", action="append", default=[])
    args = parser.parse_args(argv[1:])
    for path in args.module:
        if not path.endswith(".js"):
            parser.error(f"a module is its .js file, not {path}")

    style = read(args.style)
    script = script_of(args.module, args.script, read(args.constants))
    cpp = args.out.endswith(".cpp")
    if cpp and ("@@" in style or "@@" in script):
        sys.exit("make_page.py: the style and scripts of a page filled later must not hold '@@'")
    page = read(args.template)
    for marker in ("@@STYLE@@", "@@SCRIPT@@"):
        if page.count(marker) != 1:
            sys.exit(f"make_page.py: {args.template} must hold {marker} once")
    # One pass, so that no inserted text is searched for markers.
    values = {"STYLE": style, "SCRIPT": script, "STYLE_HASH": csp_hash(style),
              "SCRIPT_HASH": csp_hash(script), "DATA": data_of(args.module, args.sample)}
    parts = page.split("@@")
    if len(parts) % 2 == 0:
        sys.exit(f"make_page.py: {args.template}: an '@@' without its pair")
    for i in range(1, len(parts) - 1, 2):
        if parts[i] in values:
            parts[i] = values[parts[i]]
        elif cpp:
            parts[i] = "@@" + parts[i] + "@@"
        else:
            sys.exit(f"make_page.py: {args.template}: unknown marker @@{parts[i]}@@")
    page = "".join(parts)

    temp = args.out + ".part"
    with open(temp, "w") as f:
        f.write(as_cpp(page) if cpp else page)
    os.replace(temp, args.out)


if __name__ == "__main__":
    main(sys.argv)
