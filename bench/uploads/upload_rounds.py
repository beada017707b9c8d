#!/usr/bin/python3
"""What the program keeps after large uploads: ten rounds of a 20 MiB saved-data
file, each sent whole and then as a delta, with the program's resident memory
after each round and at the end, and its peak during each upload.

The program runs as the idle benchmark runs it (bench/idle/idle_bench.py): on a
private desktop, signed in, the sample game chosen, hidden in the tray. Once its
first uploads are done, each round writes the account's saved-data file anew
with a file the service has not seen, which goes whole (the service answers
the cursor's request that it holds nothing readable, as for a new slot), and
then that file with more play records at its end, which goes as a delta. Memory is the program's own
process (its web engine's processes do not touch the files).
"""
import argparse
import os
import re
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "idle"))
from idle_bench import (ROOT, Desktop, add_program_arguments, request, require_built,  # noqa: E402
                        seed_folder, seed_token, start_program, start_service, tooltip, wait_for)

MIB = 1024 * 1024
FILE_BYTES = 20 * MIB
# The whole file's version leaves this much of the delta's play records out.
DELTA_BYTES = 64 * 1024


def status_kib(pid, field):
    match = re.search(rf"^{field}:\s+(\d+) kB", Path(f"/proc/{pid}/status").read_text(), re.M)
    return int(match.group(1))


def uploaded_count(desktop, item):
    match = re.fullmatch(r"Quillmark: (\d+) uploaded", tooltip(desktop, item))
    return int(match.group(1)) if match else None


def sent_as(upload):
    """"delta" or "whole", by the upload's form as the service kept it."""
    delta = any(part["name"] == "format" and part.get("value") == "delta/1" for part in upload["parts"])
    return "delta" if delta else "whole"


def account_uploads():
    slots = request("GET", "control/uploads")
    return [upload for slot in slots if slot["key"]["kind"] == "account" for upload in slot["uploads"]]


def upload(desktop, item, pid, generate, path, seed_value, size, whole, settle):
    """Writes the file and waits until the program has sent it and gone quiet;
    gives how it went and the peak of resident memory on the way."""
    before = uploaded_count(desktop, item)
    if whole:
        request("POST", "control/faults", {"method": "GET", "path": "api/uploads/cursors",
                                           "status": 404, "count": 1})
    generated = path.with_suffix(".new")
    subprocess.run([generate, "--write-saved-data", str(generated), str(size), str(seed_value)],
                   check=True)
    Path(f"/proc/{pid}/clear_refs").write_text("5")  # the peak counts from here
    os.replace(generated, path)
    wait_for("the upload", lambda: (uploaded_count(desktop, item) or 0) > before, 300)
    time.sleep(settle)
    return sent_as(account_uploads()[-1]), status_kib(pid, "VmHWM")


def run(args):
    desktop = Desktop("uploads")
    try:
        start_service(desktop, args)
        forever = seed_folder(desktop, args)
        seed_token(desktop, args)
        program, item = start_program(desktop, args, minimized=True)
        pid = program.process.pid
        wait_for("the first uploads", lambda: (uploaded_count(desktop, item) or 0) >= 2, 120)
        time.sleep(args.settle)
        path = next((forever / "WTF" / "Account").glob("*/SavedVariables/Quillmark.lua"))
        idle = status_kib(pid, "VmRSS")
        print(f"file {FILE_BYTES / MIB:.0f} MiB; resident memory idle before the rounds: "
              f"{idle / 1024:.1f} MiB")
        print(f"{'round':>5}  {'whole: peak above idle':>24}  {'delta: peak above idle':>24}"
              f"  {'resident after':>15}")
        after = []
        for round_number in range(1, args.rounds + 1):
            start = status_kib(pid, "VmRSS")
            peaks = []
            for size, whole in ((FILE_BYTES - DELTA_BYTES, True), (FILE_BYTES, False)):
                how, peak = upload(desktop, item, pid, args.generate, path, round_number, size,
                                   whole, args.settle)
                peaks.append(f"{how} {(peak - start) / 1024:6.1f} MiB "
                             f"({(peak - start) * 1024 / FILE_BYTES:.2f}x)")
            after.append(status_kib(pid, "VmRSS"))
            print(f"{round_number:5}  {peaks[0]:>24}  {peaks[1]:>24}  {after[-1] / 1024:11.1f} MiB",
                  flush=True)
        time.sleep(args.settle)
        end = status_kib(pid, "VmRSS")
        print(f"at the end: {end / 1024:.1f} MiB resident; last round {(after[-1] - after[0]) / 1024:+.1f}"
              f" MiB against the first")
        if program.process.poll() is not None:
            raise SystemExit(f"upload_rounds: the program ended:\n{program.err.read_text()}")
    except SystemExit:
        for child in desktop.children:
            print(f"--- {child.name}'s standard error:\n{child.err.read_text(errors='replace')[-3000:]}")
        raise
    finally:
        desktop.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--settle", type=float, default=3,
                        help="seconds the program is left after each upload before it is measured (3)")
    parser.add_argument("--generate", default=str(ROOT / "build/bench/bin/reader_bench"),
                        help="the program that writes a generated saved-data file")
    add_program_arguments(parser)
    args = parser.parse_args()
    require_built("upload_rounds", (args.program, args.generate, args.service, args.seed_token))
    run(args)


if __name__ == "__main__":
    main()
