#!/usr/bin/env python3
"""Measures kvmaint against the least I/O each command needs, done by one process.

Builds the tool as users get it (the project's default configuration, the C++ runtime linked
dynamically) and the helpers into build-bench; makes folders of 1, 1,000 and 32,767 players and
three adversarial folders of 32,767 (every name the same, the backup reversed, names in pairs);
and for each command and folder times the tool and its reference (bench/reference.cpp) in
turns, warm cache, median of --runs runs after warm-ups, every run checked by its own success
text. Then one pass on the full folder with the files dropped from the page cache before each
run, the peak memory of each command under /usr/bin/time, and its instructions under callgrind,
which, unlike the wall times, the machine's load does not move. Prints Markdown tables and
exits 1 when a goal is missed. Usage: bench/run.py [--runs N] [--no-build] [--no-callgrind]
"""

import argparse
import filecmp
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build-bench")
KVMAINT = os.path.join(BUILD, "kvmaint", "kvmaint")
MAKE_FOLDER = os.path.join(BUILD, "make_folder")
REFERENCE = os.path.join(BUILD, "reference")
TIME = "/usr/bin/time"
VALGRIND = shutil.which("valgrind")

RECORD = 308
FULL = 32767
WARM_UPS = 2
PEAK_LIMIT_KIB = 8 * 1024
# Folders: title, players, kind (see bench/make_folder.cpp).
FOLDERS = [
    ("1 player", 1, "normal"),
    ("1,000 players", 1000, "normal"),
    ("32,767 players", FULL, "normal"),
    ("32,767, every name the same", FULL, "same"),
    ("32,767, backup reversed", FULL, "reversed"),
    ("32,767, names in pairs", FULL, "pairs"),
]


def build():
    for command in (["cmake", "-S", os.path.join(ROOT, "bench"), "-B", BUILD],
                    ["cmake", "--build", BUILD, "-j8"]):
        if subprocess.run(command, stdout=subprocess.DEVNULL).returncode != 0:
            sys.exit("bench: the build failed: " + " ".join(command))


class Run:
    """One process: its arguments, folder, keys, environment and what its output must hold.

    `expect` is a text the output must contain; `exact` the bytes it must be (a listing)."""

    def __init__(self, argv, folder, keys=b"", expect=None, exact=None, env=None, statuses=(0,)):
        self.argv = argv
        self.folder = folder
        self.keys = keys
        self.expect = expect
        self.exact = exact
        self.env = dict(os.environ, **(env or {}))
        self.statuses = statuses

    def spawn(self, argv, stdout_fd):
        keys_out, keys_in = os.pipe()
        os.write(keys_in, self.keys)
        os.close(keys_in)
        # A session of its own: no controlling terminal, as from a script.
        actions = [(os.POSIX_SPAWN_DUP2, keys_out, 0), (os.POSIX_SPAWN_DUP2, stdout_fd, 1),
                   (os.POSIX_SPAWN_DUP2, stdout_fd, 2)]
        cwd = os.getcwd()
        os.chdir(self.folder)
        try:
            return os.posix_spawn(argv[0], argv, self.env, file_actions=actions, setsid=True)
        finally:
            os.chdir(cwd)
            os.close(keys_out)

    def run(self, scratch, argv=None):
        """Runs once; answers the seconds, from the start until the output is all read."""
        argv = argv or self.argv
        log = os.path.join(scratch, "out.log")
        if self.exact is not None:
            # Into a pipe that is drained as it fills, as a reader of the listing would.
            read_end, write_end = os.pipe()
            began = time.perf_counter()
            pid = self.spawn(argv, write_end)
            os.close(write_end)
            chunks = []
            while True:
                chunk = os.read(read_end, 65536)
                if not chunk:
                    break
                chunks.append(chunk)
            _, status, _ = os.wait4(pid, 0)
            seconds = time.perf_counter() - began
            os.close(read_end)
            output = b"".join(chunks)
        else:
            fd = os.open(log, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
            began = time.perf_counter()
            pid = self.spawn(argv, fd)
            _, status, _ = os.wait4(pid, 0)
            seconds = time.perf_counter() - began
            os.close(fd)
            with open(log, "rb") as f:
                output = f.read()
        self.require_success(status, output)
        return seconds

    def require_success(self, status, output):
        code = os.waitstatus_to_exitcode(status)
        good = code in self.statuses
        if self.exact is not None:
            good = good and output == self.exact
        if self.expect is not None:
            good = good and self.expect.encode() in output
        if not good:
            sys.exit(f"bench: {' '.join(self.argv)} in {self.folder} ended with {code} and did "
                     f"not give what it should:\n{output[-1500:].decode('latin-1')}")


class Row:
    def __init__(self, command, tool, reference_text, reference, goal, setup, reads):
        self.command = command
        self.tool = tool
        self.reference_text = reference_text
        self.reference = reference
        self.goal = goal
        self.setup = setup
        self.reads = reads  # the files dropped from the page cache for the cold pass


class Folder:
    """A game folder as make_folder made it, and the files the rows put back in place."""

    def __init__(self, path, players, kind, scratch):
        self.path = path
        self.players = players
        self.kind = kind
        self.scratch = scratch
        shutil.rmtree(path, ignore_errors=True)
        subprocess.run([MAKE_FOLDER, path, str(players), kind], check=True)
        self.file = lambda name: os.path.join(path, name)
        shutil.copyfile(self.file("KARVELON.DAT"), self.file("MADE.DAT"))
        shutil.copyfile(self.file("KARVELON.DAT"), self.file("REFERENCE.DAT"))
        self.first = self.name_of(1)
        self.last = self.name_of(players)
        self.as_made()
        Run([KVMAINT, "export", self.first], path, expect="Record Written").run(scratch)
        shutil.copyfile(self.file("EXPORT.TXT"), self.file("FIRST.TXT"))
        self.page_bytes = os.path.getsize(self.file("EXPORT.TXT"))
        listing = subprocess.run([KVMAINT, "list"], cwd=path, stdout=subprocess.PIPE,
                                 stdin=subprocess.DEVNULL, check=True, start_new_session=True)
        self.listing = listing.stdout
        with open(self.file("LISTING.TXT"), "wb") as f:
            f.write(self.listing)

    def name_of(self, number):
        with open(self.file("KARVELON.DAT"), "rb") as f:
            f.seek((number - 1) * RECORD)
            return f.read(30).decode("ascii").strip(" \0")

    def put(self, made, name):
        path = self.file(name)
        if not os.path.exists(path) or not filecmp.cmp(self.file(made), path, shallow=False):
            shutil.copyfile(self.file(made), path)

    def as_made(self):
        # The user file and the backup as made; yesterday's copy is only ever read.
        self.put("MADE.DAT", "KARVELON.DAT")
        self.put("BACKUP.DAT", "KARVELON.OLD")

    def with_page(self):
        self.as_made()
        self.put("FIRST.TXT", "EXPORT.TXT")
        self.put("FIRST.TXT", "EDITED.TXT")


def rows_for(folder):
    f = folder
    editor = f"{REFERENCE} editor"
    last_offset = str((f.players - 1) * RECORD)
    many = f.players == FULL
    # On a full folder every command may take twice its reference, but CHECK and RESTORE, which
    # compare whole files, four times (RESTORE, Y, against reading both files, exchanging them
    # and flushing the folder, which is more than reading them); on a small folder three times,
    # the process start outweighing the rest.
    plain_goal = 2.0 if many else 3.0
    reading_goal = 4.0 if many else 3.0

    def tool(*arguments, keys=b"", expect=None, exact=None, env=None, statuses=(0,)):
        return Run([KVMAINT, *arguments], f.path, keys, expect, exact, env, statuses)

    def reference(*arguments, exact=None):
        return Run([REFERENCE, *arguments], f.path, expect=None if exact else "reference done",
                   exact=exact)

    return [
        Row("list into a drained pipe",
            tool("list", exact=f.listing),
            "read KARVELON.DAT, write the listing's bytes into a drained pipe",
            reference("list", "KARVELON.DAT", "LISTING.TXT", exact=f.listing),
            plain_goal, f.as_made, ["KARVELON.DAT"]),
        Row("export <last player>",
            tool("export", f.last, expect="Record Written"),
            "read KARVELON.DAT, write a page, flush it, rename it",
            reference("page", "KARVELON.DAT", str(f.page_bytes)),
            plain_goal, f.as_made, ["KARVELON.DAT"]),
        Row("reset <last player>, Y",
            tool("reset", f.last, keys=b"y", expect="Reset To Previous Day"),
            "read KARVELON.$$$, one 308-byte pwrite + fdatasync",
            reference("update", "REFERENCE.DAT", last_offset, "KARVELON.$$$"),
            plain_goal, f.as_made, ["KARVELON.$$$", "KARVELON.DAT"]),
        Row("delete <first player>, Y",
            tool("delete", f.first, keys=b"y", expect="Has Been Deleted"),
            "copy KARVELON.DAT + fsync + rename + the folder's fsync",
            reference("copy", "KARVELON.DAT", "X"),
            plain_goal, f.as_made, ["KARVELON.DAT"]),
        Row("import (user page), Y",
            tool("import", keys=b"y", expect="Record Has Been Updated"),
            "read EXPORT.TXT, one 308-byte pwrite + fdatasync",
            reference("update", "REFERENCE.DAT", "0", "EXPORT.TXT"),
            plain_goal, f.with_page, ["EXPORT.TXT", "KARVELON.DAT"]),
        Row("edit <first player>, scripted editor, Y",
            tool("edit", f.first, keys=b"y", expect="Record Has Been Updated",
                 env={"VISUAL": editor}),
            "the editor alone + one 308-byte pwrite + fdatasync",
            reference("edit", editor, "EDITED.TXT", "REFERENCE.DAT", "0"),
            plain_goal, f.with_page, ["KARVELON.DAT"]),
        Row("check",
            tool("check", expect="Check Done: ", statuses=(0, 2)),
            "read KARVELON.DAT, KARVELON.$$$, KARVELON.OLD",
            reference("read", "KARVELON.DAT", "KARVELON.$$$", "KARVELON.OLD"),
            reading_goal, f.as_made, ["KARVELON.DAT", "KARVELON.$$$", "KARVELON.OLD"]),
        Row("restore, N",
            tool("restore", keys=b"n", expect="Restore Aborted, Nothing Changed."),
            "read KARVELON.OLD, KARVELON.DAT",
            reference("read", "KARVELON.OLD", "KARVELON.DAT"),
            reading_goal, f.as_made, ["KARVELON.OLD", "KARVELON.DAT"]),
        Row("restore, Y",
            tool("restore", keys=b"y", expect="Has Been Restored As KARVELON.DAT"),
            "read both files, exchange their names, the folder's fsync",
            reference("exchange", "KARVELON.OLD", "KARVELON.DAT"),
            reading_goal, f.as_made, ["KARVELON.OLD", "KARVELON.DAT"]),
    ]


def prepared(row, folder, cold):
    row.setup()
    if cold:
        subprocess.run([REFERENCE, "drop", *row.reads], cwd=folder.path, check=True,
                       stdout=subprocess.DEVNULL)
    # Nothing earlier may still be on its way to the disk when the clock starts.
    os.sync()


def measure(row, folder, runs, cold=False):
    """Medians of the tool's and the reference's seconds, in turns."""
    tool_times, reference_times = [], []
    for i in range(WARM_UPS + runs):
        pair = [(row.tool, tool_times), (row.reference, reference_times)]
        if i % 2:
            pair.reverse()  # a drift of the machine weighs on both
        for run, times in pair:
            prepared(row, folder, cold)
            seconds = run.run(folder.scratch)
            if i >= WARM_UPS:
                times.append(seconds)
    return statistics.median(tool_times), statistics.median(reference_times)


def peak_kib(row, folder):
    report = os.path.join(folder.scratch, "peak.txt")
    prepared(row, folder, False)
    row.tool.run(folder.scratch, [TIME, "-f", "%M", "-o", report, *row.tool.argv])
    with open(report) as f:
        return int(f.read().split()[-1])


def instructions(row, folder):
    log = os.path.join(folder.scratch, "callgrind.log")
    prepared(row, folder, False)
    row.tool.run(folder.scratch, [VALGRIND, "--tool=callgrind", "--callgrind-out-file=/dev/null",
                                  f"--log-file={log}", *row.tool.argv])
    with open(log) as f:
        found = re.search(r"refs:\s+([\d,]+)", f.read())
    if not found:
        sys.exit(f"bench: no instruction count in {log}")
    return int(found.group(1).replace(",", ""))


def cat_figures(folder, runs):
    """What cat and cp take on the full folder, beside the references."""
    def timed(command):
        times = []
        for i in range(WARM_UPS + runs):
            folder.as_made()
            os.sync()
            began = time.perf_counter()
            subprocess.run(command, shell=True, cwd=folder.path, check=True)
            if i >= WARM_UPS:
                times.append(time.perf_counter() - began)
        return statistics.median(times)
    return [(text, timed(text)) for text in (
        "cat KARVELON.DAT > /dev/null",
        "cat KARVELON.DAT | cat > /dev/null",
        "cat KARVELON.DAT 'KARVELON.$$$' KARVELON.OLD > /dev/null",
        "cp KARVELON.DAT X && sync X")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=11, help="timed runs of each row")
    parser.add_argument("--cold-runs", type=int, default=5, help="timed runs of each cold row")
    parser.add_argument("--no-build", action="store_true", help="use the tool as last built")
    parser.add_argument("--no-callgrind", action="store_true", help="leave out the counts")
    options = parser.parse_args()
    if options.runs < 1 or options.cold_runs < 1:
        parser.error("--runs and --cold-runs must be 1 or more")
    if not options.no_callgrind and VALGRIND is None:
        sys.exit("bench: valgrind is missing; install it with: apt-get install valgrind")
    if not options.no_build:
        build()
    scratch = os.path.join(BUILD, "folders")
    os.makedirs(scratch, exist_ok=True)

    missed = False
    counts = {}
    print(f"Warm cache, median of {options.runs} runs after {WARM_UPS} warm-ups, tool and "
          "reference in turns. Goals: ratio as given; peak at most 8 MiB.")
    print()
    print("| folder | command | tool ms | reference | reference ms | ratio | goal | peak KiB "
          "| instructions | per record | result |")
    print("|---|---|---:|---|---:|---:|---:|---:|---:|---:|---|")
    full = None
    for title, players, kind in FOLDERS:
        folder = Folder(os.path.join(scratch, kind + str(players)), players, kind, scratch)
        if kind == "normal" and players == FULL:
            full = folder
        for row in rows_for(folder):
            tool_s, reference_s = measure(row, folder, options.runs)
            peak = peak_kib(row, folder)
            ratio = tool_s / reference_s
            count = None if options.no_callgrind else instructions(row, folder)
            counts[(kind, players, row.command)] = count
            misses = [what for what, bad in (("time", ratio > row.goal),
                                             ("memory", peak > PEAK_LIMIT_KIB)) if bad]
            missed = missed or bool(misses)
            result = "pass" if not misses else "FAIL (" + ", ".join(misses) + ")"
            shown = "-" if count is None else f"{count:,}"
            per_record = "-" if count is None else f"{count / players:,.0f}"
            print(f"| {title} | {row.command} | {tool_s * 1000:.2f} | {row.reference_text} "
                  f"| {reference_s * 1000:.2f} | {ratio:.2f} | {row.goal:g} | {peak} | {shown} "
                  f"| {per_record} | {result} |", flush=True)

    if not options.no_callgrind:
        print()
        print("Instructions a record adds (callgrind, normal folders): from 1 to 1,000 players "
              "against from 1 to 32,767. Goal: no more per record in the larger file "
              "(at most 5% and 20 instructions more, for the heap's and the hash table's "
              "growth steps).")
        print()
        print("| command | per record, 1 to 1,000 | per record, 1 to 32,767 | result |")
        print("|---|---:|---:|---|")
        for row in rows_for(full):
            one = counts[("normal", 1, row.command)]
            small = (counts[("normal", 1000, row.command)] - one) / 999
            large = (counts[("normal", FULL, row.command)] - one) / (FULL - 1)
            grows = large > small * 1.05 + 20
            missed = missed or grows
            print(f"| {row.command} | {small:,.1f} | {large:,.1f} | "
                  f"{'FAIL' if grows else 'pass'} |", flush=True)

    print()
    print(f"Cold cache, 32,767 players: the files each command reads dropped from the page "
          f"cache (posix_fadvise DONTNEED) before every run; median of {options.cold_runs}. "
          "No goal: the disk decides.")
    print()
    print("| command | tool ms | reference ms | ratio |")
    print("|---|---:|---:|---:|")
    for row in rows_for(full):
        tool_s, reference_s = measure(row, full, options.cold_runs, cold=True)
        print(f"| {row.command} | {tool_s * 1000:.2f} | {reference_s * 1000:.2f} "
              f"| {tool_s / reference_s:.2f} |", flush=True)

    print()
    print("Beside the references, warm cache, 32,767 players:")
    print()
    print("| command | ms |")
    print("|---|---:|")
    for text, seconds in cat_figures(full, options.runs):
        shown = text.replace("|", "\\|")  # a bar inside a table's cell
        print(f"| `{shown}` | {seconds * 1000:.2f} |", flush=True)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
