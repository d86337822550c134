#!/usr/bin/env python3
"""Completes kvmaint command lines by TAB in a real interactive shell on a pseudo-terminal.

Usage: shell_completion_test.py SHELL KVMAINT COMPLETION_FOLDER

SHELL is bash (with bash-completion), zsh or fish; COMPLETION_FOLDER holds the completions as
they are installed: kvmaint (bash), _kvmaint (zsh), kvmaint.fish (fish). The shell runs in a
game folder of players whose names hold blanks and an apostrophe; each case types a line,
presses TAB and reads back what the line became. Exits 77 (skipped) when the shell, or
bash-completion for bash, is not installed.
"""

import os
import pty
import re
import select
import shutil
import signal
import sys
import tempfile

NAMES = ["JOHN SMITH", "JOHN BROWN", "MARY O'BRIEN", "ANN LEE", "DJ:KOOL", 'AL "ACE" WU']

# What a line becomes after one TAB, in every shell unless a shell's own form is given. A
# quoted word is closed and followed by a blank; a word typed as words of its own keeps them.
CASES = [
    ("a command word", "kvmaint exp", "kvmaint export "),
    ("a page word", "kvmaint export ch", "kvmaint export CHAMPION "),
    ("the words two names share", "kvmaint export jo", "kvmaint export JOHN\\ "),
    ("a name after a backslash", "kvmaint export JOHN\\ S", "kvmaint export JOHN\\ SMITH "),
    ("a name in double quotes", 'kvmaint export "JOHN S', 'kvmaint export "JOHN SMITH" '),
    ("a name in single quotes", "kvmaint export 'JOHN S", "kvmaint export 'JOHN SMITH' "),
    ("the second word of a name", "kvmaint export john s", "kvmaint export john SMITH "),
    ("an apostrophe after a backslash", "kvmaint delete mary\\ o\\'b",
     "kvmaint delete MARY\\ O\\'BRIEN "),
    ("an apostrophe in double quotes", 'kvmaint delete "mary o\'b',
     {"default": 'kvmaint delete "MARY O\'BRIEN" ', "fish": 'kvmaint delete "mary o\'bRIEN" '}),
    ("an apostrophe offered in double quotes", 'kvmaint edit "mary o',
     {"default": 'kvmaint edit "MARY O\'BRIEN" ', "fish": 'kvmaint edit "mary o\'BRIEN" '}),
    ("an apostrophe offered in single quotes", "kvmaint edit 'mary o",
     {"default": "kvmaint edit 'MARY O'\\''BRIEN' ", "fish": "kvmaint edit 'mary o\\'BRIEN' "}),
    ("a quote closed and opened again", "kvmaint reset 'mary o'\\''b",
     {"default": "kvmaint reset 'mary o'\\''BRIEN' ", "zsh": "kvmaint reset 'MARY O'\\''BRIEN' ",
      "fish": "kvmaint reset 'mary o'\\''bRIEN' "}),
    ("an apostrophe in the second word", "kvmaint reset mary o\\'b",
     "kvmaint reset mary O\\'BRIEN "),
    ("a name with a colon, where bash breaks words", "kvmaint export dj:k",
     {"default": "kvmaint export DJ:KOOL ", "bash": "kvmaint export dj:KOOL "}),
    ("a double quote in double quotes", 'kvmaint export "al \\"a',
     {"default": 'kvmaint export "AL \\"ACE\\" WU" ', "fish": 'kvmaint export "al \\"aCE\\" WU" '}),
    ("a double quote after a backslash", 'kvmaint export al\\ \\"a',
     'kvmaint export AL\\ \\"ACE\\"\\ WU '),
    ("nothing after list", "kvmaint list jo", "kvmaint list jo"),
]

SHOW_KEY = b"\x18\x10"  # Ctrl-X Ctrl-P: the shell prints its line between << and >>
CLEAR_KEYS = b"\x05\x15"  # Ctrl-E Ctrl-U: to the end of the line, then away with it
WAIT_SECONDS = 60  # only against a shell that hangs; nothing here is timed


def setup_lines(shell, folder):
    """What the shell is told before the first case, and the program to start."""
    if shell == "bash":
        library = "/usr/share/bash-completion/bash_completion"
        if not os.path.exists(library):
            return None, f"{library} is missing (apt-get install bash-completion)"
        argv = ["bash", "--norc", "--noprofile", "-i"]
        lines = [
            f"source {library}",
            f"source {folder}/kvmaint",
            "_show() { printf '\\n<<%s>>\\n' \"$READLINE_LINE\"; }",
            "bind -x '\"\\C-x\\C-p\": _show'",
        ]
    elif shell == "zsh":
        argv = ["zsh", "-f", "-i"]
        lines = [
            f"fpath=({folder} $fpath)",
            "autoload -Uz compinit && compinit -u -D",
            "_show() { print -r -- $'\\n'\"<<$BUFFER>>\" }",
            "zle -N _show && bindkey '^X^P' _show",
        ]
    else:
        argv = ["fish", "--no-config", "-i"]
        lines = [
            "set -g fish_greeting ''",
            f"set -g fish_complete_path {folder} $fish_complete_path",
            "bind \\cx\\cp 'echo; echo \"<<\"(commandline)\">>\"'",
        ]
    if shutil.which(argv[0]) is None:
        return None, f"{argv[0]} is not installed (apt-get install {argv[0]})"
    return (argv, lines), None


class Terminal:
    def __init__(self, argv, folder, bin_folder):
        env = {
            "PATH": bin_folder + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": folder,
            "TERM": "dumb",
            "LC_ALL": "C.UTF-8" if os.path.exists("/usr/lib/locale/C.utf8") else "C",
            "INPUTRC": "/dev/null",
            "PS1": "$ ",
            "XDG_CONFIG_HOME": folder + "/.config",
            "XDG_DATA_HOME": folder + "/.local/share",
            # In a sanitizer build, the leak check at the tool's exit stops the process through
            # ptrace, which was seen to spin without end under zsh on a loaded machine; the rest
            # of the suite checks for leaks.
            "ASAN_OPTIONS": "detect_leaks=0",
        }
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(folder)
            os.execvpe(argv[0], argv, env)
        self.seen = b""

    def send(self, data):
        # A shell that stopped reading must not hang the test: the pty buffer is small, but
        # each write here is a line at most.
        os.write(self.fd, data)

    def read_until(self, pattern):
        """Bytes read until `pattern` matches what came after the last call; None on a hang."""
        import time

        end = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < end:
            match = pattern.search(self.seen)
            if match:
                self.seen = self.seen[match.end():]
                return match
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if ready:
                try:
                    data = os.read(self.fd, 65536)
                except OSError:
                    return None
                if not data:
                    return None
                self.seen += data
        return None

    def close(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def user_file():
    record = b""
    for name in NAMES:
        record += name.encode().ljust(30, b" ") + bytes(278)
    return record


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    shell, tool, completions = sys.argv[1], os.path.realpath(sys.argv[2]), sys.argv[3]
    with tempfile.TemporaryDirectory(prefix="kvmaint-" + shell + "-") as scratch:
        folder = os.path.join(scratch, "game")
        bin_folder = os.path.join(scratch, "bin")
        installed = os.path.join(scratch, "completions")
        for made in (folder, bin_folder, installed):
            os.mkdir(made)
        program = os.path.join(bin_folder, "kvmaint")
        emulator = os.environ.get("KVMAINT_EMULATOR", "")
        if emulator:
            # A cross build's tool runs behind its emulator.
            with open(program, "w") as out:
                out.write(f'#!/bin/sh\nexec {emulator} "{tool}" "$@"\n')
            os.chmod(program, 0o755)
        else:
            os.symlink(tool, program)
        for name in ("kvmaint", "_kvmaint", "kvmaint.fish"):
            shutil.copy(os.path.join(completions, name), installed)
        with open(os.path.join(folder, "KARVELON.DAT"), "wb") as out:
            out.write(user_file())
        setup, why = setup_lines(shell, installed)
        if setup is None:
            print(f"{shell} completion: skipped: {why}")
            return 77
        argv, lines = setup
        terminal = Terminal(argv, folder, bin_folder)
        try:
            return run_cases(shell, terminal, lines, folder)
        finally:
            terminal.close()


def run_cases(shell, terminal, lines, folder):
    shown = re.compile(rb"<<(.*?)>>\r?\n")
    # The setup, then one show of an empty line, to know the shell reads keys.
    for line in lines:
        terminal.send(line.encode() + b"\n")
    terminal.send(SHOW_KEY)
    if terminal.read_until(re.compile(rb"<<>>\r?\n")) is None:
        print(f"FAILED: {shell} did not start: {terminal.seen[-2000:]!r}")
        return 1
    before = sorted(os.listdir(folder))
    passed = failed = 0
    for what, typed, want in CASES:
        if isinstance(want, dict):
            want = want.get(shell, want["default"])
        terminal.send(typed.encode() + b"\t")
        terminal.send(SHOW_KEY)
        match = terminal.read_until(shown)
        got = None if match is None else match.group(1).decode(errors="replace")
        terminal.send(CLEAR_KEYS)
        if got == want:
            passed += 1
        else:
            failed += 1
            print(f"FAILED: {shell}: {what}: [{typed}] + TAB gave [{got}], wanted [{want}]")
            if match is None:
                print(f"  the terminal showed last: {terminal.seen[-600:]!r}")
                break
    if sorted(os.listdir(folder)) != before:
        failed += 1
        print(f"FAILED: {shell}: TAB changed the folder: {sorted(os.listdir(folder))}")
    print(f"{shell} completion: {passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
