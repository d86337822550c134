#!/usr/bin/env python3
"""kvmaint.exe in a console, as far as Wine gives it one: Wine turns a pseudo-terminal on its
standard input and output into the program's console, so the console side of the tool runs
(ReadConsoleInputW, WriteConsoleW, the control handler), with Wine between it and the terminal.

    console_on_terminal_test.py <test editor.exe> <emulator word>... <kvmaint.exe>

Each case types its keys only once the tool shows its question, so that every key is read from
the console's keyboard; the waits have a long guard against a tool that never asks, no limit on
how fast it is.
"""

import os
import pty
import select
import signal
import sys
import tempfile

GUARD_SECONDS = 120
RECORD_LENGTH = 308
QUESTION = b"Delete Record [Y]es / [N]o"


def record(name):
    return name + b"\0" * (RECORD_LENGTH - len(name))


class Run:
    """The tool on a pseudo-terminal of its own, in `folder`."""

    def __init__(self, command, folder, environment=None):
        self.output = b""
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(folder)
            os.environ["LANG"] = "C.UTF-8"  # the terminal's character set, for Wine
            os.environ.pop("LC_ALL", None)
            os.environ.update(environment or {})
            os.execvp(command[0], command)

    def read_until(self, wanted):
        """Reads until `wanted` has come, or the output has ended; whether it came."""
        guard = GUARD_SECONDS * 10
        while wanted not in self.output and guard > 0:
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            guard -= 1
            if not ready:
                continue
            try:
                piece = os.read(self.fd, 4096)
            except OSError:
                return wanted in self.output
            if not piece:
                break
            self.output += piece
        return wanted in self.output

    def drain(self):
        """Takes what output there is, waiting a moment for some."""
        ready, _, _ = select.select([self.fd], [], [], 0.1)
        if ready:
            try:
                self.output += os.read(self.fd, 4096)
            except OSError:
                pass

    def type(self, keys):
        os.write(self.fd, keys)

    def end(self):
        """Reads to the end of the output; the exit status."""
        self.read_until(b"\0never\0")
        _, status = os.waitpid(self.pid, 0)
        os.close(self.fd)
        return os.waitstatus_to_exitcode(status)


failures = []


def check(condition, what, run):
    if not condition:
        failures.append(what)
        print("FAILED:", what)
        print("  output:", repr(run.output[-2000:]))


def windows_path(path):
    """A path of this machine as a program under Wine names it (drive Z: is the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def unix_path(prefix, path):
    """The file a program under Wine names `path` (C:\\..., Z:\\...), through the prefix's drives."""
    drive, rest = path[0].lower(), path[3:].replace("\\", "/")
    return os.path.join(prefix, "dosdevices", drive + ":", rest)


def main():
    # The runs start in a folder of their own: the paths given are made absolute first.
    words = [os.path.abspath(word) if os.path.exists(word) else word for word in sys.argv[1:]]
    editor, command = words[0], words[1:]
    # 0x90 is É; ESC, 0x01 and 0x7F are the glyphs ←, ☺ and ⌂ on the DOS screen.
    stored = b"JOS\x90 \x1b\x01\x7f"
    glyphs = "JOSÉ ←☺⌂"
    players = record(b"MARY JONES") + record(stored)
    with tempfile.TemporaryDirectory(prefix="kvmaint-console-") as folder:
        data = os.path.join(folder, "KARVELON.DAT")
        with open(data, "wb") as f:
            f.write(players)
        before = sorted(os.listdir(folder))

        # Ctrl+C at the question: the run ends, nothing changed, nothing left in the folder.
        run = Run(command + ["delete", glyphs], folder)
        asked = run.read_until(QUESTION)
        check(asked, "the question is asked on the console", run)
        if asked:
            run.type(b"\x03")
        status = run.end()
        check(status != 0, "Ctrl+C ends the run with a failure status (%d)" % status, run)
        with open(data, "rb") as f:
            check(f.read() == players, "Ctrl+C changes no file", run)
        check(sorted(os.listdir(folder)) == before,
              "Ctrl+C leaves no file in the folder: %s" % sorted(os.listdir(folder)), run)

        # Typed glyphs find the stored bytes, which the console shows as those glyphs; keys
        # that do not answer are ignored, and y answers without ENTER.
        run = Run(command + ["delete", "jos\u00c9 \u2190\u263a\u2302"], folder)
        asked = run.read_until(QUESTION)
        check(asked, "the question is asked on the console", run)
        if asked:
            run.type(b"x")
            run.type(b"y")
        status = run.end()
        check(status == 0, "the delete ends with status 0 (%d)" % status, run)
        check(("Found " + glyphs).encode() in run.output,
              "the stored bytes are shown as their glyphs", run)
        # Read as the terminal reads it: a lone code page byte would be no UTF-8 (U+FFFD).
        text = run.output.decode("utf-8", "replace")
        for character in ("\ufffd", "\x01", "\x7f"):
            check(character not in text, "%r does not reach the terminal" % character, run)
        with open(data, "rb") as f:
            check(stored not in f.read(), "y deleted the player", run)

    # LIST pauses after each screen page of 18 players: SPACE goes on, ESC ends the listing.
    with tempfile.TemporaryDirectory(prefix="kvmaint-console-") as folder:
        with open(os.path.join(folder, "KARVELON.DAT"), "wb") as f:
            f.write(b"".join(record(b"PLAYER %02d" % n) for n in range(1, 41)))
        run = Run(command + ["list"], folder)
        pause = b"Press SPACE BAR To Continue Or ESCape To Abort"
        check(run.read_until(pause), "the listing pauses after its first page", run)
        check(b"PLAYER 18" in run.output and b"PLAYER 19" not in run.output,
              "the first page shows players 1 to 18", run)
        run.type(b" ")
        check(run.read_until(b"PLAYER 36"), "SPACE shows the next page", run)
        check(run.read_until(pause), "the listing pauses again", run)
        run.type(b"\x1b")
        status = run.end()
        check(status == 0, "ESC ends the listing with status 0 (%d)" % status, run)
        check(b"PLAYER 37" not in run.output, "ESC ends the listing at once", run)

    # Ctrl+C at EDIT's question after a refused page: the private page goes with the run.
    # Wine takes the temporary folder from its own registry, not from TMP: the page is found by
    # the path the editor was given. The emulator's words are wine-run.sh and the prefix.
    prefix = command[1]
    with tempfile.TemporaryDirectory(prefix="kvmaint-console-") as folder, \
            tempfile.TemporaryDirectory(prefix="kvmaint-console-notes-") as notes:
        data = os.path.join(folder, "KARVELON.DAT")
        with open(data, "wb") as f:
            f.write(players)
        page = os.path.join(folder, "refused page")
        with open(page, "wb") as f:
            f.write("€".encode())  # a character code page 437 cannot store
        before = sorted(os.listdir(folder))
        environment = {
            "VISUAL": '"%s"' % windows_path(editor),
            "KVMAINT_FAKE_FROM": windows_path(page),
            "KVMAINT_FAKE_LOG": windows_path(os.path.join(notes, "log")),
        }
        run = Run(command + ["edit", "MARY JONES"], folder, environment)
        asked = run.read_until(b"Edit Again [Y]es / [N]o")
        check(asked, "a refused page offers to edit again", run)
        private_page = None
        if asked:
            with open(os.path.join(notes, "log"), encoding="utf-8") as f:
                given = f.read().rstrip("\n")
            private_page = unix_path(prefix, given[given.rindex(' "') + 2:-1])
            check(os.path.exists(private_page),
                  "the private page waits in the temporary folder: %s" % given, run)
            run.type(b"\x03")
        status = run.end()
        check(status != 0, "Ctrl+C ends the run with a failure status (%d)" % status, run)
        check(private_page is not None and not os.path.exists(private_page),
              "Ctrl+C removes the private page", run)
        with open(data, "rb") as f:
            check(f.read() == players, "Ctrl+C changes no file", run)
        check(sorted(os.listdir(folder)) == before, "Ctrl+C leaves no file in the folder", run)

    # While the editor runs, Ctrl+C is the editor's: the tool waits for it and goes on after.
    with tempfile.TemporaryDirectory(prefix="kvmaint-console-") as folder, \
            tempfile.TemporaryDirectory(prefix="kvmaint-console-notes-") as notes:
        data = os.path.join(folder, "KARVELON.DAT")
        with open(data, "wb") as f:
            f.write(players)
        log = os.path.join(notes, "log")
        done = os.path.join(notes, "done")
        environment = {
            "VISUAL": '"%s"' % windows_path(editor),
            "KVMAINT_FAKE_LOG": windows_path(log),
            "KVMAINT_FAKE_WAIT": windows_path(done),
        }
        run = Run(command + ["edit", "MARY JONES"], folder, environment)
        guard = GUARD_SECONDS * 10
        while not os.path.exists(log) and guard > 0:
            run.drain()
            guard -= 1
        check(os.path.exists(log), "the editor runs", run)
        run.type(b"\x03")
        # The tool reads nothing while the editor runs; the key is the console's, and ends
        # neither program. Once the editor ends, the tool goes on.
        with open(done, "wb"):
            pass
        status = run.end()
        check(status == 0, "the edit ends with status 0 after Ctrl+C in the editor (%d)" % status,
              run)
        check(b"No Changes Made, Nothing Changed." in run.output,
              "the tool goes on once the editor has ended", run)

    if failures:
        print("%d of the checks failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main())
