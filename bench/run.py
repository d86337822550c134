#!/usr/bin/env python3
"""Measures kvmaint on a full game folder against what reading or copying its user file costs.

Builds the tool and the helpers in Release mode into build-bench, makes a folder of 32,767
players and a folder of one, and times each command over several runs after a warm-up, each run
of a command beside a run of its reference on the same file. Prints the table and exits 1 when a
goal is missed. Usage: bench/run.py [--runs N]
"""

import argparse
import filecmp
import os
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build-bench")
KVMAINT = os.path.join(BUILD, "kvmaint", "kvmaint")
MAKE_FOLDER = os.path.join(BUILD, "make_folder")
FLUSHED_WRITE = os.path.join(BUILD, "flushed_write")
TIME = "/usr/bin/time"

RECORD = 308
FULL_FOLDER = 32767
MEMORY_ALLOWANCE_KIB = 1024
WARM_UPS = 2


def build():
    for command in (["cmake", "-S", os.path.join(ROOT, "bench"), "-B", BUILD,
                     "-DCMAKE_BUILD_TYPE=Release",
                     # The runtime linked in, as KVMAINT_STATIC_RUNTIME builds it: loading the
                     # shared libstdc++ costs about 0.7 ms a run, more than a whole lookup.
                     "-DKVMAINT_STATIC_RUNTIME=ON"],
                    ["cmake", "--build", BUILD, "-j8"]):
        if subprocess.run(command, stdout=subprocess.DEVNULL).returncode != 0:
            sys.exit("bench: the build failed: " + " ".join(command))


class Run:
    """One process: its argument list, folder, the keys it is given and the answer it must give."""

    def __init__(self, argv, folder, keys=b"", expect=None):
        self.argv = argv
        self.folder = folder
        self.keys = keys
        self.expect = expect

    def start(self, output):
        # Keys come through a pipe, as from a script; they fit in its buffer, so all are written
        # before the process starts.
        keys_out, keys_in = os.pipe()
        os.write(keys_in, self.keys)
        os.close(keys_in)
        # A session of its own: no controlling terminal, so the tool writes no screen codes
        # anywhere, and the reference programs run the same way.
        actions = [
            (os.POSIX_SPAWN_DUP2, keys_out, 0),
            (os.POSIX_SPAWN_OPEN, 1, output, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
            (os.POSIX_SPAWN_DUP2, 1, 2),
        ]
        cwd = os.getcwd()
        os.chdir(self.folder)
        try:
            return os.posix_spawn(self.argv[0], self.argv, os.environ, file_actions=actions,
                                  setsid=True)
        finally:
            os.chdir(cwd)
            os.close(keys_out)

    def time(self):
        """Seconds of wall-clock time."""
        began = time.perf_counter()
        pid = self.start(os.devnull)
        _, status, _ = os.wait4(pid, 0)
        seconds = time.perf_counter() - began
        self.require_success(status)
        return seconds

    def peak_kib(self, scratch):
        """Peak resident memory in KiB."""
        # Under /usr/bin/time, not straight from this process: a child started from here
        # inherits the interpreter's peak as its own, which would hide the tool's.
        report = os.path.join(scratch, "peak.txt")
        measured = Run([TIME, "-f", "%M", "-o", report, *self.argv], self.folder, self.keys)
        pid = measured.start(os.devnull)
        _, status, _ = os.wait4(pid, 0)
        self.require_success(status)
        with open(report) as f:
            return int(f.read().split()[-1])

    def require_success(self, status):
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"{' '.join(self.argv)} failed in {self.folder}; run it there to see why")

    def check(self, scratch):
        """Runs once with the output kept, to see that the command did what it is timed for."""
        log = os.path.join(scratch, "check.log")
        pid = self.start(log)
        _, status, _ = os.wait4(pid, 0)
        with open(log, "rb") as f:
            text = f.read().decode("latin-1")
        if os.waitstatus_to_exitcode(status) != 0 or (self.expect and self.expect not in text):
            sys.exit(f"{' '.join(self.argv)} in {self.folder} did not give "
                     f"{self.expect!r}:\n{text[-2000:]}")


class Side:
    """What is timed as one unit: processes run one after the other, after an untimed setup."""

    def __init__(self, runs, setup=None):
        self.runs = runs
        self.setup = setup

    def prepare(self):
        if self.setup:
            self.setup()
        # Nothing earlier may still be on its way to the disk when the clock starts.
        os.sync()

    def time(self):
        self.prepare()
        return sum(run.time() for run in self.runs)

    def peak_kib(self, scratch):
        self.prepare()
        return max(run.peak_kib(scratch) for run in self.runs)


class Row:
    """A line of the table: a command, its reference and the most their ratio may be."""

    def __init__(self, command, measured, reference_text, reference, goal, peak_limit_kib=None):
        self.command = command
        self.measured = measured
        self.reference_text = reference_text
        self.reference = reference
        self.goal = goal
        # The most peak memory may be outright; without it, at most MEMORY_ALLOWANCE_KIB more
        # than on one player.
        self.peak_limit_kib = peak_limit_kib

    def memory_missed(self, peak, small_peak):
        if self.peak_limit_kib is not None:
            return peak > self.peak_limit_kib
        return peak - small_peak > MEMORY_ALLOWANCE_KIB


def user_name(folder, number):
    with open(os.path.join(folder, "KARVELON.DAT"), "rb") as f:
        f.seek((number - 1) * RECORD)
        return f.read(30).decode("ascii").strip()


def make_folder(path, players, scratch):
    shutil.rmtree(path, ignore_errors=True)
    subprocess.run([MAKE_FOLDER, path, str(players)], check=True)
    first = user_name(path, 1)
    last = user_name(path, players)
    # The page of the first player, whose record number the page can carry at any size.
    Run([KVMAINT, "export", first], path, expect="Record Written").check(scratch)
    shutil.copyfile(os.path.join(path, "KARVELON.DAT"), os.path.join(path, "REFERENCE.DAT"))
    shutil.copyfile(os.path.join(path, "KARVELON.DAT"), os.path.join(path, "MADE.DAT"))
    return first, last


def export_first(folder, first):
    # The export row leaves the last player's page; the import works on the first one's.
    subprocess.run([KVMAINT, "export", first], cwd=folder, check=True, stdout=subprocess.DEVNULL)


def restore_after_delete(folder):
    # The deletion left the whole former file as the backup: put it back.
    backup = os.path.join(folder, "KARVELON.OLD")
    if os.path.exists(backup):
        os.replace(backup, os.path.join(folder, "KARVELON.DAT"))


def with_backup(folder):
    # The user file as it was made, and a backup of the same players: every file CHECK reads
    # and RESTORE exchanges is full. The rows before leave the user file changed; a restore of
    # two like files leaves both as they were, so they are copied only when they differ.
    made = os.path.join(folder, "MADE.DAT")
    for name in ("KARVELON.DAT", "KARVELON.OLD"):
        path = os.path.join(folder, name)
        if not os.path.exists(path) or not filecmp.cmp(made, path, shallow=False):
            shutil.copyfile(made, path)


def after_a_deletion(folder):
    # The backup as a deletion of the first player leaves it: the user file holds every player
    # but that one. Each restore exchanges the two, so the next run finds them the other way
    # round and does the same work; they are made again only when something else changed them.
    made = os.path.join(folder, "MADE.DAT")
    user = os.path.join(folder, "KARVELON.DAT")
    backup = os.path.join(folder, "KARVELON.OLD")
    full = os.path.getsize(made)
    sizes = {os.path.getsize(p) if os.path.exists(p) else -1 for p in (user, backup)}
    if sizes != {full, full - RECORD} or not os.path.exists(user) or not os.path.exists(backup):
        shutil.copyfile(made, backup)
        with open(made, "rb") as f, open(user, "wb") as out:
            f.seek(RECORD)
            shutil.copyfileobj(f, out)


def remove_copy(folder):
    copy = os.path.join(folder, "X")
    if os.path.exists(copy):
        os.remove(copy)


def rows_for(folder, first, last, players, keys):
    """The measured commands and their references on `folder`, in the order of the table."""
    cat = shutil.which("cat")
    cp = shutil.which("cp")
    sync = shutil.which("sync")
    last_offset = str((players - 1) * RECORD)

    def tool(*arguments, keys=b"", expect=None):
        return Run([KVMAINT, *arguments], folder, keys, expect)

    def reference(*argv):
        return Run(list(argv), folder)

    def restore_row(title, make_files):
        # Answered Y, against reading both files; `make_files` puts them in place before each.
        def setup():
            make_files(folder)

        return Row(title,
                   Side([tool("restore", keys=keys["yes"], expect="Has Been Restored")],
                        setup=setup),
                   "cat KARVELON.OLD KARVELON.DAT > /dev/null",
                   Side([reference(cat, "KARVELON.OLD", "KARVELON.DAT")], setup=setup), 1.5,
                   peak_limit_kib=8 * 1024)

    return [
        Row("list into a pipe (no pauses)",
            Side([tool("list")]),
            "cat KARVELON.DAT > /dev/null",
            Side([reference(cat, "KARVELON.DAT")]), 2.0),
        # The export reads up to the player and writes a page that it flushes before renaming it
        # into place, as the reset reads and flushes a record.
        Row("export <last player>",
            Side([tool("export", last, expect="Record Written")]),
            "cat KARVELON.DAT + flushed 308-byte write",
            Side([reference(cat, "KARVELON.DAT"),
                  reference(FLUSHED_WRITE, "REFERENCE.DAT", last_offset)]), 1.5),
        Row("reset <last player>, Y",
            Side([tool("reset", last, keys=keys["yes"], expect="Reset To Previous Day")]),
            "cat KARVELON.$$$ + flushed 308-byte write",
            Side([reference(cat, "KARVELON.$$$"),
                  reference(FLUSHED_WRITE, "REFERENCE.DAT", last_offset)]), 1.5),
        Row("delete <first player>, Y",
            Side([tool("delete", first, keys=keys["yes"], expect="Has Been Deleted")],
                 setup=lambda: restore_after_delete(folder)),
            "cp KARVELON.DAT X && sync X",
            Side([reference(cp, "KARVELON.DAT", "X"), reference(sync, "X")],
                 setup=lambda: remove_copy(folder)), 1.5),
        Row("import (user page), Y",
            Side([tool("import", keys=keys["yes"], expect="Record Has Been Updated")],
                 setup=lambda: export_first(folder, first)),
            "flushed 308-byte write",
            Side([reference(FLUSHED_WRITE, "REFERENCE.DAT", "0")]), 2.0),
        # Every player in the user file, yesterday's copy and the backup; the champion and
        # top-ten files are missing, which is a note, so the check ends with status 0.
        Row("check",
            Side([tool("check", expect="Check Done: 0 Need Attention")],
                 setup=lambda: with_backup(folder)),
            "cat KARVELON.DAT KARVELON.$$$ KARVELON.OLD > /dev/null",
            Side([reference(cat, "KARVELON.DAT", "KARVELON.$$$", "KARVELON.OLD")],
                 setup=lambda: with_backup(folder)), 1.5, peak_limit_kib=8 * 1024),
        # The two files are alike, so each run exchanges them back and the folder stays whole.
        restore_row("restore, Y", with_backup),
        # The files as a deletion leaves them: every record after the first differs at its
        # number, and the deleted player is looked for beyond the records beside his place.
        restore_row("restore after a deletion, Y", after_a_deletion),
    ]


def measure(row, runs):
    """Medians of the command's and the reference's seconds."""
    row.measured.prepare()
    for run in row.measured.runs:
        if run.expect:
            run.check(os.path.dirname(run.folder))
    tool_times, reference_times = [], []
    for i in range(WARM_UPS + runs):
        # Alternate which side goes first, so that a drift of the machine weighs on both.
        if i % 2 == 0:
            tool_s, reference_s = row.measured.time(), row.reference.time()
        else:
            reference_s, tool_s = row.reference.time(), row.measured.time()
        if i >= WARM_UPS:
            tool_times.append(tool_s)
            reference_times.append(reference_s)
    return statistics.median(tool_times), statistics.median(reference_times)


def peak_kib(side, scratch, runs=3):
    return max(side.peak_kib(scratch) for _ in range(runs))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=31, help="timed runs of each row")
    parser.add_argument("--no-build", action="store_true", help="use the tool as last built")
    options = parser.parse_args()
    if options.runs < 1:
        parser.error("--runs must be 1 or more")

    if not options.no_build:
        build()
    scratch = os.path.join(BUILD, "folders")
    os.makedirs(scratch, exist_ok=True)
    keys = {"yes": b"y"}

    full = os.path.join(scratch, "full")
    one = os.path.join(scratch, "one")
    full_names = make_folder(full, FULL_FOLDER, scratch)
    one_names = make_folder(one, 1, scratch)
    rows = rows_for(full, *full_names, FULL_FOLDER, keys)
    small_rows = rows_for(one, *one_names, 1, keys)

    print(f"kvmaint on {FULL_FOLDER:,} players ({FULL_FOLDER * RECORD:,} bytes), "
          f"median of {options.runs} runs after {WARM_UPS} warm-ups; memory against 1 player")
    print()
    print("| command | median s | reference | reference s | ratio | goal "
          "| peak KiB | 1 player KiB | result |")
    print("|---|---:|---|---:|---:|---:|---:|---:|---|")
    missed = False
    for row, small in zip(rows, small_rows):
        tool_s, reference_s = measure(row, options.runs)
        peak = peak_kib(row.measured, scratch)
        small_peak = peak_kib(small.measured, scratch)
        ratio = tool_s / reference_s
        misses = []
        if ratio > row.goal:
            misses.append("time")
        if row.memory_missed(peak, small_peak):
            misses.append("memory")
        missed = missed or bool(misses)
        result = "pass" if not misses else "FAIL (" + ", ".join(misses) + ")"
        print(f"| {row.command} | {tool_s:.4f} | {row.reference_text} | {reference_s:.4f} "
              f"| {ratio:.2f} | {row.goal:g} | {peak} | {small_peak} | {result} |", flush=True)
    print()
    print(f"The last player is record {FULL_FOLDER:,}: its export is the whole lookup and the "
          "page.")
    print("The two-command references are timed as the sum of both processes.")
    print("The check's memory goal is outright: a peak of at most 8 MiB.")
    for folder in (full, one):
        restore_after_delete(folder)
        if os.path.exists(os.path.join(folder, "KARVELON.OLD")):
            os.remove(os.path.join(folder, "KARVELON.OLD"))
    remove_copy(full)
    remove_copy(one)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
