#!/usr/bin/env python3
"""What the network's last callers add to a call, and whether it grows with the area.

Started by `bench/run --network` after the build. A record-only call with the
sysop's screen (its closing pause ends at once) runs on a board of 10 rows,
once outside any network and once in a network whose JAM area holds 1,000 and
100,000 last-caller messages: each such call posts its message, reads the
newest rows back and writes the network's list. The goal: the call with the
area of 100,000 costs at most 1.1 times the call with the area of 1,000,
both as a whole and in what the network adds to the call outside it.
"""

import argparse
import os
import random
import shutil
import statistics
import struct
import sys
import tempfile

import bench

AREA_SIZES = (1000, 100000)
LIST_LENGTH = 10
GOAL = 1.1


def rot47(text):
    return "".join(chr(33 + (ord(c) - 33 + 47) % 94) if 33 <= ord(c) <= 126 else c for c in text)


def subfield(kind, data):
    return struct.pack("<HHI", kind, 0, len(data)) + data


def write_area(base, count):
    """A JAM area of `count` last-caller messages, as a tosser leaves one."""
    header = bytearray(b"JAM\0" + struct.pack("<IIIII", 0, 0, count, 0xFFFFFFFF, 1))
    header += bytes(1024 - len(header))
    text = bytearray()
    index = bytearray()
    for number in range(count):
        body = ">>> BEGIN\r" + "".join(rot47(field) + "\r" for field in (
            f"Caller {number}", f"Board {number % 50}", "12/23/26", "01:45p", "Somewhere",
            "Linux", "bbs.example:23")) + ">>> END\r--- bench\r * Origin: Board (21:1/1)\r"
        body = body.encode()
        fields = (subfield(4, f"21:1/{number % 50} {number:08x}".encode())
                  + subfield(2, b"ibbslastcall") + subfield(3, b"All")
                  + subfield(6, b"ibbslastcall-data"))
        index += struct.pack("<II", 0xFFFFFFFF, len(header))
        header += b"JAM\0" + struct.pack("<HHI", 1, 0, len(fields))
        header += struct.pack("<16I", 0, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0, number + 1,
                              0x01000000, 0, len(text), len(body), 0xFFFFFFFF, 0)
        header += fields
        text += body
    for extension, data in ((".jhr", header), (".jdt", text), (".jdx", index), (".jlr", b"")):
        bench.write(base + extension, bytes(data))


def prepare(root):
    """A board folder per case, each with a 10-row list."""
    folders = {}
    for case in ("outside", *AREA_SIZES):
        folder = os.path.join(root, str(case))
        os.makedirs(folder)
        bench.write(os.path.join(folder, "Mirvando.cfg"), bench.settings_text(LIST_LENGTH, "N"))
        bench.write(os.path.join(folder, "DOOR.SYS"), bench.drop_file_text("COM0:", 0))
        if case != "outside":
            write_area(os.path.join(folder, "fsx_dat"), case)
        folders[case] = folder
    return folders


def environment(folder, case):
    env = {"MIRVANDO_LOCAL": "@LOCAL@"}
    if case != "outside":
        env.update({"MIRVANDO_NETWORK_AREA": os.path.join(folder, "fsx_dat"),
                    "MIRVANDO_NETWORK_ADDRESS": "21:1/999", "MIRVANDO_NETWORK_SHOW": "N"})
    return env


def measure(tools, folders, runs, seed):
    samples = {case: [] for case in folders}
    order = random.Random(seed)
    for _ in range(runs):
        cases = list(folders)
        order.shuffle(cases)
        for case in cases:
            result = bench.call(tools, [tools.door], environment(folders[case], case),
                                ["--dir", folders[case], "--local", "--local-key"])
            samples[case].append({"wall": result["wall_us"] / 1000,
                                  "cpu": (result["user_us"] + result["sys_us"]) / 1000,
                                  "peak": result["maxrss_kib"] / 1024})
    return samples


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--door", required=True)
    parser.add_argument("--tools", required=True)
    parser.add_argument("--runs", type=int, default=40)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep", action="store_true")
    args, _ = parser.parse_known_args()
    tools = bench.Tools(args)
    root = tempfile.mkdtemp(prefix="mirvando-bench-network-")
    try:
        folders = prepare(root)
        # One call each first, so that the page cache holds what every case reads.
        measure(tools, folders, 1, args.seed)
        samples = measure(tools, folders, args.runs, args.seed)
    finally:
        if args.keep:
            print(f"kept {root}", file=sys.stderr)
        else:
            shutil.rmtree(root)

    def med(case, field):
        return statistics.median(sample[field] for sample in samples[case])

    rows = [["case", "wall ms", "CPU ms", "peak MiB"]]
    for case in folders:
        label = ("record only, no network" if case == "outside"
                 else f"record, post and read, area of {case:,}")
        rows.append([label, f"{med(case, 'wall'):.2f}", f"{med(case, 'cpu'):.2f}",
                     f"{med(case, 'peak'):.1f}"])
    print(bench.render(rows[0], rows[1:]))
    small, large = AREA_SIZES
    for field in ("wall", "cpu"):
        whole = med(large, field) / med(small, field)
        added = (med(large, field) - med("outside", field)) / max(
            med(small, field) - med("outside", field), 1e-6)
        verdict = "met" if whole <= GOAL else "NOT met"
        print(f"{field}: area of {large:,} / area of {small:,} = {whole:.3f} for the call, "
              f"{added:.3f} for what the network adds (goal at most {GOAL}: {verdict})")


if __name__ == "__main__":
    main()
