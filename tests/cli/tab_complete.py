#!/usr/bin/env python3
"""Types LINE and Tab twice into an interactive bash on a terminal, with
bash-completion and COMPLETION loaded, in FOLDER; prints what the terminal
shows.  tab_complete.py COMPLETION FOLDER LINE"""
import os
import pty
import select
import sys
import time

completion, folder, line = sys.argv[1:4]
completion = os.path.abspath(completion)
pid, fd = pty.fork()
if pid == 0:
    os.chdir(folder)
    os.execvp("bash", ["bash", "--norc", "--noprofile", "-i"])


def read_until_quiet(limit=10.0, quiet=0.7):
    """What the terminal shows until it has been still for `quiet` seconds."""
    out, end, last = b"", time.time() + limit, time.time()
    while time.time() < end and time.time() - last < quiet:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                out += os.read(fd, 4096)
            except OSError:
                break
            last = time.time()
    return out


os.write(fd, b"PS1='$ '; source /usr/share/bash-completion/bash_completion && source '%s' "
         b"|| exit 3\n" % completion.encode())
read_until_quiet()
if os.waitpid(pid, os.WNOHANG) != (0, 0):
    sys.exit("tab_complete.py: cannot load " + completion)
os.write(fd, line.encode() + b"\t\t")
shown = read_until_quiet()
os.kill(pid, 9)
os.waitpid(pid, 0)
sys.stdout.write(shown.decode(errors="replace"))
