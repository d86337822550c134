#!/usr/bin/env python3
"""kvmaint.exe in a console, as far as Wine gives it one: Wine turns a pseudo-terminal on its
standard input and output into the program's console, so the console side of the tool runs
(ReadConsoleInputW, WriteConsoleW, the control handler), with Wine between it and the terminal.

    console_on_terminal_test.py <emulator word>... <kvmaint.exe>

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

    def __init__(self, command, folder):
        self.output = b""
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(folder)
            os.environ["LANG"] = "C.UTF-8"  # the terminal's character set, for Wine
            os.environ.pop("LC_ALL", None)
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


def main():
    # The runs start in a folder of their own: the paths given are made absolute first.
    command = [os.path.abspath(word) if os.path.exists(word) else word for word in sys.argv[1:]]
    players = record(b"MARY JONES") + record(b"JOS\x90")
    with tempfile.TemporaryDirectory(prefix="kvmaint-console-") as folder:
        data = os.path.join(folder, "KARVELON.DAT")
        with open(data, "wb") as f:
            f.write(players)
        before = sorted(os.listdir(folder))

        # Ctrl+C at the question: the run ends, nothing changed, nothing left in the folder.
        run = Run(command + ["delete", "JOSÉ"], folder)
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

        # A typed É finds the stored 0x90, which the console shows as É; keys that do not
        # answer are ignored, and y answers without ENTER.
        run = Run(command + ["delete", "jos\u00c9"], folder)
        asked = run.read_until(QUESTION)
        check(asked, "the question is asked on the console", run)
        if asked:
            run.type(b"x")
            run.type(b"y")
        status = run.end()
        check(status == 0, "the delete ends with status 0 (%d)" % status, run)
        check("JOSÉ".encode() in run.output, "the stored 0x90 is shown as its glyph É", run)
        check(b"\x90" not in run.output, "no code page byte reaches the terminal", run)
        with open(data, "rb") as f:
            check(b"JOS\x90" not in f.read(), "y deleted the player", run)

    if failures:
        print("%d of the checks failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main())
