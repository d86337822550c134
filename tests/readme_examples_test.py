#!/usr/bin/env python3
"""Runs the examples of the README and holds what they show against what the tool prints.

Usage: readme_examples_test.py README KVMAINT DEMO_FOLDER

An example is a code block whose first line is "$ kvmaint ...". Each runs on a fresh copy of
the sample game folder, on a pseudo-terminal as an operator would run it: a yes/no question is
answered y, a listing's pause ESC. The lines the README shows after a command must all appear in
what the tool printed, in their order (it may print more: the banner, the empty lines). A line
"..." stands for lines left out, a line that ends in "..." for the rest of its line, a time for
any time, and a line that starts with blanks and "..." for what happens outside the tool.
"$ vi EXPORT.TXT  # ... e.g. LABEL [VALUE]" overtypes that field of the page. An example whose
output speaks of an earlier deletion runs after one: SETUP below.
"""

import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile

WAIT_SECONDS = 30  # only against a run that hangs; nothing here is timed

# What the sample folder needs before an example, as the README tells it elsewhere.
SETUP = {
    "check": [["delete", "anna", "smith"]],
    "restore": [["delete", "anna", "smith"]],
}

# The editor an example of edit runs: it overtypes the monthly wins, as an operator would.
EDITOR = """#!/bin/sh
printf '9 ' | dd of="$1" bs=1 seek=912 conv=notrunc 2>/dev/null
"""

CSI = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")
TIME = re.escape("2026-12-23 21:45:47").replace(r"\ ", " ")


def examples(readme):
    """(line number, [lines]) of every code block that begins with "$ kvmaint"."""
    blocks, block, start = [], None, 0
    with open(readme, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.startswith("```"):
                if block is None:
                    block, start = [], number + 1
                else:
                    if block and block[0].startswith("$ kvmaint"):
                        blocks.append((start, block))
                    block = None
            elif block is not None:
                block.append(line)
    return blocks


def pattern(shown):
    """The regular expression a shown line stands for."""
    text = shown.rstrip()
    tail = ""
    if text.endswith("...") and text.strip() != "...":
        text, tail = text[:-3].rstrip(), ".*"
    expression = re.escape(text)
    expression = re.sub(r"\d{4}\\-\d\d\\-\d\d\\ \d\d:\d\d:\d\d",
                        r"\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d", expression)
    return re.compile(expression + tail + r"\Z")


def run(kvmaint, folder, arguments, environment):
    """The run's output as the terminal showed it, without colours, in lines."""
    pid, master = pty.fork()
    if pid == 0:
        try:
            os.chdir(folder)
            os.environ.update(environment)
            # A cross build's tool runs through its emulator (KVMAINT_EMULATOR, its words).
            program = os.environ.get("KVMAINT_EMULATOR", "").split() + [kvmaint]
            os.execvp(program[0], program + arguments)
        finally:
            os._exit(127)
    shown = b""
    answered = 0
    while True:
        ready, _, _ = select.select([master], [], [], WAIT_SECONDS)
        if not ready:
            os.kill(pid, 9)
            raise RuntimeError(f"kvmaint {' '.join(arguments)} did not end")
        try:
            data = os.read(master, 4096)
        except OSError:
            break
        if not data:
            break
        shown += data
        questions = shown.count(b"[Y]es / [N]o") + shown.count(b"ESCape To Abort")
        while answered < questions:
            last = max(shown.rfind(b"[Y]es / [N]o"), shown.rfind(b"ESCape To Abort"))
            os.write(master, b"\x1b" if shown[last:].startswith(b"ESC") else b"y")
            answered += 1
    os.waitpid(pid, 0)
    os.close(master)
    text = CSI.sub(b"", shown).replace(b"\r", b"").decode("latin-1")
    return [line.rstrip() for line in text.split("\n")]


def overtype(folder, comment):
    """Puts the value of "LABEL [VALUE]" in the comment into that field of EXPORT.TXT."""
    found = re.search(r"e\.g\. (.+?) \[([^\]]*)\]", comment)
    if not found:
        raise RuntimeError(f"no field to overtype in: {comment}")
    label, value = found.group(1), found.group(2)
    path = os.path.join(folder, "EXPORT.TXT")
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")
    for i, line in enumerate(lines):
        if line.startswith(label.encode()):
            at = line.index(b"[") + 1
            lines[i] = line[:at] + value.encode() + line[at + len(value):]
            break
    else:
        raise RuntimeError(f"no line {label} on the page")
    with open(path, "wb") as f:
        f.write(b"\r\n".join(lines))


def check_example(kvmaint, demo, start, block, tools):
    folder = tempfile.mkdtemp(prefix="kvmaint-readme-")
    failures = []
    try:
        game = os.path.join(folder, "game")
        shutil.copytree(demo, game)
        environment = {"TERM": "xterm", "VISUAL": os.path.join(tools, "editor.sh"),
                       "TMPDIR": tools, "LC_ALL": "C"}
        first = block[0].split("#")[0].split()[2]
        for setup in SETUP.get(first, []):
            run(kvmaint, game, setup, environment)
        commands = []  # (arguments, shown lines)
        for line in block:
            if line.startswith("$ "):
                commands.append((line[2:], []))
            else:
                commands[-1][1].append(line)
        for command, shown in commands:
            words = command.split("#")[0].split()
            if words[0] == "vi":
                overtype(game, command)
                continue
            printed = run(kvmaint, game, words[1:], environment)
            at = 0
            for line in shown:
                if line.strip() == "..." or line.lstrip().startswith("..."):
                    continue
                want = pattern(line)
                while at < len(printed) and not want.match(printed[at]):
                    at += 1
                if at == len(printed):
                    failures.append(f"README.md:{start}: $ {command}: not printed (in this "
                                    f"order): {line}\n  it printed:\n    " +
                                    "\n    ".join(printed))
                    break
                at += 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return failures


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    readme, kvmaint, demo = (os.path.abspath(argument) for argument in sys.argv[1:])
    tools = tempfile.mkdtemp(prefix="kvmaint-readme-tools-")
    try:
        editor = os.path.join(tools, "editor.sh")
        with open(editor, "w") as f:
            f.write(EDITOR)
        os.chmod(editor, 0o755)
        blocks = examples(readme)
        failures = []
        for start, block in blocks:
            failures += check_example(kvmaint, demo, start, block, tools)
    finally:
        shutil.rmtree(tools, ignore_errors=True)
    for failure in failures:
        print("FAILED:", failure)
    print(f"README examples: {len(blocks)} run, {len(failures)} not as shown")
    return 1 if failures or not blocks else 0


if __name__ == "__main__":
    sys.exit(main())
