#!/usr/bin/env python3
"""Where the largest record-only call spends its time; run through bench/run --profile.

Two views of the same call (16380 rows, ShowToCaller N, no local screen):
perf samples of the CPU clock, kernel included (page faults show up there),
and callgrind's instruction counts by file:function (user space only).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402

PERF_RUNS = 10


PERF_LINE = re.compile(r"^\s*([\d.]+)%\s+(\S+)\s+\[([.k])\]\s+(.*)$")
CALLGRIND_LINE = re.compile(r"^\s*([\d,]+)\s+\(\s*[\d.]+%\)\s+(.*?):(.*?)(?:\s+\[(.*)\])?$")


def print_perf(report, top):
    entries = []
    kernel = 0.0
    for line in report.splitlines():
        found = PERF_LINE.match(line)
        if found:
            share = float(found.group(1))
            entries.append((share, found.group(2), found.group(4)))
            if found.group(3) == "k":
                kernel += share
    for share, dso, symbol in entries[:top]:
        print(f"  {share:5.1f}%  {dso:<20} {symbol}")
    print(f"  kernel in all: {kernel:.1f}%")


def function_name(text):
    """A function's name without its parameter list."""
    if text.startswith("("):
        return text
    text = text.replace("(anonymous namespace)", "{anonymous}")
    depth = 0
    for index, char in enumerate(text):
        if char == "<":
            depth += 1
        elif char == ">":
            depth -= 1
        elif char == "(" and depth == 0:
            return text[:index]
    return text


def print_callgrind(annotated, inclusive, top):
    """Sums (self) or takes the largest (inclusive) count of each function
    over the files its code was inlined from; names the function's own file."""
    total = 0
    by_function = {}
    in_list = False
    for line in annotated.splitlines():
        if "PROGRAM TOTALS" in line:
            total = int(line.split()[0].replace(",", ""))
            continue
        if "file:function" in line:
            in_list = True
            continue
        found = CALLGRIND_LINE.match(line) if in_list else None
        if not found:
            continue
        count = int(found.group(1).replace(",", ""))
        path, name = found.group(2), function_name(found.group(3))
        if (name.startswith("0x") or "below main" in name or "__libc_start" in name
                or name in ("main", "_start")):
            continue
        entry = by_function.setdefault(name, {"count": 0, "file": path, "best": 0})
        entry["count"] = max(entry["count"], count) if inclusive else entry["count"] + count
        own_file = not path.startswith("/usr/include")
        if own_file and count > entry["best"]:
            entry["best"], entry["file"] = count, path
    ranked = sorted(by_function.items(), key=lambda item: -item[1]["count"])
    for name, entry in ranked[:top]:
        share = 100 * entry["count"] / total if total else 0
        place = os.path.basename(entry["file"]) if entry["file"] != "???" else "?"
        print(f"  {share:5.1f}%  {place}:{name}")
    print(f"  ({total:,} instructions in all)")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--door", required=True)
    parser.add_argument("--tools", required=True)
    parser.add_argument("--grow-all", action="store_true")
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--top", type=int, default=15)
    args, _ = parser.parse_known_args()
    tools = bench.Tools(args)
    root = tempfile.mkdtemp(prefix="mirvando-profile.")
    try:
        folders, how, _ = bench.prepare(tools, root, args.grow_all)
        folder = folders[("record", max(bench.SIZES))]
        env = {**bench.BASE_ENV, "MIRVANDO_LOCAL": "none"}
        subprocess.run([tools.door], cwd=folder, env=env, check=True)  # steady size

        perf_data = os.path.join(root, "perf.data")
        loop = f"for i in $(seq {PERF_RUNS}); do {tools.door}; done"
        subprocess.run(["perf", "record", "-q", "-F", "20000", "-o", perf_data, "--",
                        "bash", "-c", loop], cwd=folder, env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        report = subprocess.run(
            ["perf", "report", "-i", perf_data, "--stdio", "--comm", "mirvando",
             "--sort", "dso,sym", "--percentage", "relative"],
            capture_output=True, text=True, check=True).stdout
        print(f"perf: {PERF_RUNS} record-only calls of {max(bench.SIZES)} rows, CPU clock "
              "samples of the door's process, kernel included")
        print_perf(report, args.top)

        callgrind_out = os.path.join(root, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={callgrind_out}",
                        tools.door], cwd=folder, env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for inclusive in (False, True):
            annotated = subprocess.run(
                ["callgrind_annotate", f"--inclusive={'yes' if inclusive else 'no'}",
                 "--threshold=100", "--auto=no", callgrind_out],
                capture_output=True, text=True, check=True).stdout
            print()
            print(f"callgrind: one call, instructions in user space, "
                  f"{'inclusive (with what each calls)' if inclusive else 'self'}")
            print_callgrind(annotated, inclusive, args.top)
    finally:
        if args.keep:
            print(f"kept {root}", file=sys.stderr)
        else:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
