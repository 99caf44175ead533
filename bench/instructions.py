#!/usr/bin/env python3
"""The instructions one call of the door executes, counted by valgrind.

Started by bench/run --instructions, which builds the door first. Each case
runs once under cachegrind with the cache simulation off: it counts every
instruction the door executes in user space (the dynamic loader and the C
library included), and the same binary on the same inputs counts the same
whatever else the machine is doing. Every input is fixed: the lists are
written by the door itself under a frozen clock (libfaketime), and each
counted run starts from a fresh copy of them at the same fixed moment.

  --check FILE   compare with the counts FILE holds; exit 1 when a count grew
                 by more than --tolerance percent, or when the door needs a
                 shared library beyond the C library and its loader
  --update FILE  write the counts to FILE
"""

import argparse
import os
import platform
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402

ROWS = max(bench.SIZES)
# Distinct callers written one by one before the rows are repeated.
GROW_RUNS = 24
# The moment every counted run sees, frozen (no "@": the clock stands still).
COUNTED_MOMENT = "2026-12-24 08:00:00"

# name: (what it is, settings line 13, DOOR.SYS line 1, the door's variables,
#        bench/call's options)
CASES = {
    "record-only": ("record only, no screen", "N", "COM0:", {"MIRVANDO_LOCAL": "none"}, []),
    "show-fd-cp437": ("show list, fd: cp437", "Y", "COM1:",
                      {"MIRVANDO_LOCAL": "none", "MIRVANDO_COM1": f"fd:{bench.SOCKET_FD}"},
                      ["--modem-socket", str(bench.SOCKET_FD)]),
    "show-telnet-utf8": ("show list, telnet: utf-8", "Y", "COM1:",
                         {"MIRVANDO_LOCAL": "none", "MIRVANDO_COM1": f"telnet:{bench.SOCKET_FD}",
                          "MIRVANDO_CALLER_CHARSET": "utf-8"},
                         ["--modem-socket", str(bench.SOCKET_FD)]),
}


def run_door(tools, folder, moment):
    """One run of the door in `folder` at the frozen `moment`."""
    done = subprocess.run([tools.door], cwd=folder, env=bench.clock_env(moment),
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    if done.returncode != 0:
        sys.exit(f"instructions: the door ended with {done.returncode} while writing the list")


def write_lists(tools, folder):
    """A list of ROWS rows, the same every time: GROW_RUNS callers recorded
    one by one, their rows repeated to ROWS - 1, and one run more that reads
    them back and writes both files."""
    os.makedirs(folder)
    bench.write(os.path.join(folder, "Mirvando.cfg"), bench.settings_text(ROWS, "N"))
    for number in range(GROW_RUNS):
        bench.write(os.path.join(folder, "DOOR.SYS"), bench.drop_file_text("COM0:", number))
        run_door(tools, folder, f"2026-01-05 {8 + number // 60:02d}:{number % 60:02d}:00")
    lists = bench.splice(tools, folder, ROWS, bench.read_lists(folder)[0],
                         bench.clock_env("2026-12-23 21:45:00"))
    if bench.row_count(lists[0]) != ROWS:
        sys.exit(f"instructions: the list holds {bench.row_count(lists[0])} rows, not {ROWS}")
    return lists


def count(tools, root, name, lists):
    """One run of case `name` under cachegrind on a fresh copy of the lists."""
    _, show, port, variables, options = CASES[name]
    folder = os.path.join(root, name)
    os.makedirs(folder)
    bench.write(os.path.join(folder, "Mirvando.cfg"), bench.settings_text(ROWS, show))
    bench.write(os.path.join(folder, "DOOR.SYS"), bench.drop_file_text(port, ROWS + 1))
    bench.write(os.path.join(folder, "LASTCALL.ANS"), lists[0])
    bench.write(os.path.join(folder, "LASTCALL.TXT"), lists[1])
    log = os.path.join(root, f"{name}.log")
    out = os.path.join(root, f"{name}.cachegrind")
    valgrind = [tools.valgrind, "--tool=cachegrind", "--cache-sim=no",
                f"--cachegrind-out-file={out}", f"--log-file={log}"]
    env = {**variables, **bench.clock_env(COUNTED_MOMENT)}
    bench.call(tools, [*valgrind, tools.door], env, ["--dir", folder, *options, "--timeout", "300"])
    with open(log, encoding="latin-1") as text:
        found = re.search(r"I\s+refs:\s+([\d,]+)", text.read())
    if not found:
        sys.exit(f"instructions: no count in {log}")
    return int(found.group(1).replace(",", ""))


def read_counts(path):
    """The counts FILE holds, and the kind of processor they were taken on."""
    counts = {}
    machine = None
    with open(path, encoding="utf-8") as text:
        for line in text:
            words = line.split("#", 1)[0].split()
            if len(words) == 2 and words[0] == "machine":
                machine = words[1]
            elif len(words) == 2:
                counts[words[0]] = int(words[1])
    return counts, machine


def write_counts(path, counts):
    with open(path, "w", encoding="utf-8") as text:
        text.write("# Instructions one call of the door executes, counted by\n"
                   "# `bench/run --instructions` (valgrind --tool=cachegrind --cache-sim=no),\n"
                   f"# {ROWS} rows. CI's perf stage fails when a count grows by more than 3 %.\n"
                   "# Update with `bench/run --instructions --update` (see bench/README.md).\n"
                   "# Counted on this kind of processor; on another nothing is compared.\n"
                   f"machine {platform.machine()}\n")
        for name in CASES:
            text.write(f"{name} {counts[name]}\n")


def compare(counts, committed, tolerance):
    """Prints both figures of each case; gives the lines of the cases that grew too much."""
    grown = []
    cheaper = []
    header = ["case", "committed", "counted", "change"]
    rows = []
    for name in CASES:
        old = committed.get(name)
        new = counts[name]
        change = f"{100 * (new - old) / old:+.2f} %" if old else "new"
        rows.append([name, bench.number(old) if old else "-", bench.number(new), change])
        if old and new > old * (1 + tolerance / 100):
            grown.append(f"perf: {name} executes {new:,} instructions, {old:,} committed: "
                         f"{100 * (new - old) / old:+.2f} % (at most +{tolerance:g} %)")
        elif old and new < old * (1 - tolerance / 100):
            cheaper.append(f"perf: {name} is {100 * (old - new) / old:.2f} % cheaper than "
                           "committed: update the file (bench/run --instructions --update)")
    print(bench.render(header, rows))
    for line in cheaper:
        print(line)
    return grown


# The shared libraries a door may need: every other one is mapped and bound
# at the start of every call (the maths library alone cost some 11 page
# faults, a twentieth of a short call), and counted instructions hardly show
# it.
NEEDED_PATTERN = re.compile(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]")
ALLOWED_LIBRARY = re.compile(r"^(libc\.so\.|ld-linux)")


def needed_libraries(door):
    shown = subprocess.run(["readelf", "-d", door], capture_output=True, text=True,
                           check=True).stdout
    return NEEDED_PATTERN.findall(shown)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--door", required=True)
    parser.add_argument("--tools", required=True)
    parser.add_argument("--check", metavar="FILE")
    parser.add_argument("--update", metavar="FILE")
    parser.add_argument("--tolerance", type=float, default=3.0)
    parser.add_argument("--keep", action="store_true")
    args, _ = parser.parse_known_args()
    tools = bench.Tools(args)
    root = tempfile.mkdtemp(prefix="mirvando-instructions.")
    try:
        lists = write_lists(tools, os.path.join(root, "lists"))
        counts = {name: count(tools, root, name, lists) for name in CASES}
    finally:
        if args.keep:
            print(f"kept {root}", file=sys.stderr)
        else:
            shutil.rmtree(root, ignore_errors=True)

    print(f"Instructions of one call, {ROWS} rows (valgrind --tool=cachegrind --cache-sim=no):")
    print(bench.render(["case", "what runs", "instructions", "per row"],
                       [[name, CASES[name][0], bench.number(counts[name]),
                         f"{counts[name] / ROWS:.1f}"] for name in CASES]))
    if args.update:
        write_counts(args.update, counts)
        print(f"written to {args.update}")
    if args.check:
        print()
        libraries = needed_libraries(args.door)
        print(f"the door needs {', '.join(libraries)}")
        faults = [f"perf: the door needs {library} at start (only the C library and its loader "
                  "are expected)" for library in libraries if not ALLOWED_LIBRARY.match(library)]
        committed, machine = read_counts(args.check)
        if machine != platform.machine():
            # Another instruction set counts other instructions.
            print(f"perf: {args.check} holds counts of {machine}, this is {platform.machine()}: "
                  "no count to compare")
            compared = False
        else:
            compared = True
            print(f"Against {args.check}:")
            faults += compare(counts, committed, args.tolerance)
        for line in faults:
            print(line, file=sys.stderr)
        if faults:
            sys.exit(1)
        if compared:
            print(f"perf: no count grew by more than {args.tolerance:g} %")


if __name__ == "__main__":
    main()
