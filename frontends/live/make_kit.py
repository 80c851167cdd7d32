#!/usr/bin/python3
"""Gathers the live page's kit: the page builder and every file it is given
for the page, copied into one folder that can be installed and moved, and
page.args, the builder's arguments after OUT, one a line, each file named
from the kit's top.  `vga cc --web` runs the kit's make_page.py with them
and one more --module, the user's program.

make_kit.py KIT MAKE_PAGE TEMPLATE [OPTION FILE]...

OPTION is one of make_page.py's (--style, --constants, --script, --module,
--sample); a module's NAME.wasm beside its NAME.js comes along."""

import os
import shutil
import sys

FOLDERS = {"--style": "page", "--constants": "page", "--script": "page", "--module": "modules",
           "--sample": "samples"}


def main(argv):
    if len(argv) < 4 or len(argv) % 2:
        sys.exit(__doc__)
    kit, make_page, template = argv[1:4]
    # Made afresh: nothing of an earlier kit stays to be installed.
    for folder in set(FOLDERS.values()):
        shutil.rmtree(os.path.join(kit, folder), ignore_errors=True)
        os.makedirs(os.path.join(kit, folder))

    def put(path, folder):
        name = os.path.join(folder, os.path.basename(path))
        target = os.path.join(kit, name)
        if os.path.exists(target):
            sys.exit(f"make_kit.py: two files named {name}")
        shutil.copyfile(path, target)
        return name

    shutil.copyfile(make_page, os.path.join(kit, "make_page.py"))
    args = [put(template, "page")]
    for option, path in zip(argv[4::2], argv[5::2]):
        if option not in FOLDERS:
            sys.exit(f"make_kit.py: unknown option {option}")
        args += [option, put(path, FOLDERS[option])]
        if option == "--module":
            put(path[:-len(".js")] + ".wasm", "modules")
    temp = os.path.join(kit, "page.args.part")
    with open(temp, "w") as f:
        f.write("".join(a + "\n" for a in args))
    os.replace(temp, os.path.join(kit, "page.args"))


if __name__ == "__main__":
    main(sys.argv)
