#!/usr/bin/env python3
"""Runs kvmaint delete over and over beside a simulated game, and counts the game's writes lost
without the tool saying so.

The game is a second process that rewrites players in place and appends new ones, each write
carrying a serial number in the record and logged after it is done. In mode "per-access" it
opens the user file for each write, pausing up to GAME_PAUSE seconds (0.02) between two; in mode
"keep-open" it keeps the file open for 30 to 80 ms, writing every 2 ms, then closes it for 20 to
60 ms. After each deletion the game is stopped (SIGSTOP), and every player it wrote meanwhile
must hold, in KARVELON.DAT, the serial of its last write, unless it is the player deleted or the
run ended with status 1 saying that the game wrote to KARVELON.OLD after its last check (or still
held it); such writes must then come back with kvmaint restore, run at once. FOLDER must not
exist yet. Usage: soak_beside_game.py KVMAINT FOLDER MODE RUNS [SEED]
"""

import os
import random
import signal
import struct
import subprocess
import sys
import time

RECORD = 308
SERIAL_AT = 300  # four bytes of the record that carry the game's serial
PAUSE = float(os.environ.get("GAME_PAUSE", "0.02"))  # per-access: the longest pause between writes


def record(name, serial):
    body = name.encode().ljust(30, b" ") + bytes(SERIAL_AT - 30)
    return body + struct.pack("<I", serial) + bytes(RECORD - SERIAL_AT - 4)


def names_and_serials(data):
    found = {}
    for at in range(0, len(data) - RECORD + 1, RECORD):
        rec = data[at:at + RECORD]
        name = rec[:30].decode("latin-1").strip(" \0")
        found[name] = struct.unpack("<I", rec[SERIAL_AT:SERIAL_AT + 4])[0]
    return found


def written_names(out):
    """The names a run told among the records written to KARVELON.OLD after its last check."""
    names = set()
    for line in out.splitlines():
        head = "After The Last Check: "
        if head in line:
            for item in line.split(head, 1)[1].split(", "):
                if item.startswith("Record #") and " " in item[8:]:
                    names.add(item[8:].split(" ", 1)[1])
    return names


def game(folder, mode, log_path, seed):
    rng = random.Random(seed)
    path = os.path.join(folder, "KARVELON.DAT")
    log = open(log_path, "a", buffering=1)
    serial = 0

    def one_write(fd):
        nonlocal serial
        size = os.fstat(fd).st_size
        count = size // RECORD
        serial += 1
        if count < 50 or rng.random() < 0.1:
            name = f"NEW {serial}"
            os.pwrite(fd, record(name, serial), count * RECORD)
        else:
            n = rng.randrange(count)
            rec = bytearray(os.pread(fd, RECORD, n * RECORD))
            if len(rec) < RECORD:
                serial -= 1
                return
            name = rec[:30].decode("latin-1").strip(" \0")
            rec[SERIAL_AT:SERIAL_AT + 4] = struct.pack("<I", serial)
            os.pwrite(fd, bytes(rec), n * RECORD)
        log.write(f"{serial} {name}\n")

    while True:
        try:
            fd = os.open(path, os.O_RDWR)
        except FileNotFoundError:
            time.sleep(0.001)
            continue
        try:
            if mode == "per-access":
                one_write(fd)
            else:
                until = time.monotonic() + rng.uniform(0.03, 0.08)
                while time.monotonic() < until:
                    one_write(fd)
                    time.sleep(0.002)
        finally:
            os.close(fd)
        time.sleep(rng.uniform(0, PAUSE) if mode == "per-access" else rng.uniform(0.02, 0.06))


def main():
    kvmaint, folder = os.path.abspath(sys.argv[1]), sys.argv[2]
    mode, runs = sys.argv[3], int(sys.argv[4])
    seed = int(sys.argv[5]) if len(sys.argv) > 5 else 1
    os.makedirs(folder)
    with open(os.path.join(folder, "KARVELON.DAT"), "wb") as f:
        for i in range(1, 201):
            f.write(record(f"PLAYER {i}", 0))
    log_path = os.path.join(folder, "GAME.LOG")
    open(log_path, "w").close()
    pid = os.fork()
    if pid == 0:
        try:
            game(folder, mode, log_path, seed)
        finally:
            os._exit(0)
    rng = random.Random(seed + 1)
    counts = {"runs": 0, "deleted": 0, "refused (a writer)": 0, "changed meanwhile": 0,
              "late writes told": 0, "still open told": 0, "other": 0, "game writes": 0,
              "writes checked": 0, "losses told": 0, "losses told by name": 0, "losses unseen": 0}
    log = open(log_path)
    os.kill(pid, signal.SIGSTOP)
    os.waitpid(pid, os.WUNTRACED)
    try:
        for _ in range(runs):
            with open(os.path.join(folder, "KARVELON.DAT"), "rb") as f:
                names = [n for n in names_and_serials(f.read())]
            if len(names) < 100:
                # Topped up while the game is stopped, so that there is always a player to delete.
                with open(os.path.join(folder, "KARVELON.DAT"), "ab") as f:
                    f.truncate(len(names) * RECORD)
                    for i in range(100):
                        counts["top-ups"] = counts.get("top-ups", 0) + 1
                        name = f"EXTRA {counts['runs']}-{i}"
                        f.write(record(name, 0))
                        names.append(name)
            victim = rng.choice(names)
            os.kill(pid, signal.SIGCONT)
            time.sleep(rng.uniform(0, 0.01))
            run = subprocess.run([kvmaint, "delete", *victim.split()], input=b"y", cwd=folder,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60,
                                 start_new_session=True)
            os.kill(pid, signal.SIGSTOP)
            os.waitpid(pid, os.WUNTRACED)
            out = run.stdout.decode("latin-1")
            counts["runs"] += 1
            deleted = run.returncode == 0 or "Has Been Deleted." in out
            if run.returncode == 0 and "Has Been Deleted." in out:
                counts["deleted"] += 1
            elif "Is Open For Writing By" in out:
                counts["refused (a writer)"] += 1
            elif "Changed While Deleting" in out:
                counts["changed meanwhile"] += 1
            elif "After The Last Check" in out:
                counts["late writes told"] += 1
            elif "Is Still Open For Writing" in out:
                counts["still open told"] += 1
            else:
                counts["other"] += 1
                print("other outcome:", run.returncode, out[-400:], file=sys.stderr)
            latest = {}
            for line in log.readlines():
                serial, name = line.rstrip("\n").split(" ", 1)
                latest[name] = int(serial)
                counts["game writes"] += 1
            with open(os.path.join(folder, "KARVELON.DAT"), "rb") as f:
                now = names_and_serials(f.read())
            lost = {}
            for name, serial in latest.items():
                if deleted and name == victim:
                    continue
                counts["writes checked"] += 1
                if now.get(name, -1) >= serial:
                    continue
                # A line names up to 18 records, then counts the rest ("And 4 More").
                named = name in written_names(out)
                told = run.returncode == 1 and ("After The Last Check" in out
                                                or "Is Still Open For Writing" in out)
                if told:
                    counts["losses told"] += 1
                    counts["losses told by name"] += named
                    lost[name] = serial
                else:
                    counts["losses unseen"] += 1
                    print(f"UNSEEN: {name} serial {serial}, in KARVELON.DAT {now.get(name)}; "
                          f"status {run.returncode}\n{out[-600:]}", file=sys.stderr)
            if lost:
                # With the game stopped, RESTORE as the tool says: every lost write comes back.
                back = subprocess.run([kvmaint, "restore"], input=b"y", cwd=folder,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                      timeout=60, start_new_session=True)
                with open(os.path.join(folder, "KARVELON.DAT"), "rb") as f:
                    restored = names_and_serials(f.read())
                for name, serial in lost.items():
                    ok = back.returncode == 0 and restored.get(name, -1) >= serial
                    counts["brought back by restore" if ok else "not brought back"] = counts.get(
                        "brought back by restore" if ok else "not brought back", 0) + 1
    finally:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
    print(mode, counts)
    return 1 if counts["losses unseen"] else 0


if __name__ == "__main__":
    sys.exit(main())
