#!/usr/bin/env python3
"""What a call of the door costs: prepares the lists, measures, prints the tables.

Started by bench/run, which builds the door and the helpers first. Everything
runs in a temporary folder that is removed at the end (--keep keeps it).
"""

import argparse
import glob
import os
import platform
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SIZES = (10, 1000, 16380)
GROW_ROWS = 1000
# libfaketime where Debian puts it for this machine's architecture.
FAKETIME_LIB = next(iter(sorted(glob.glob("/usr/lib/*/faketime/libfaketime.so.1"))),
                    "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1")

# Every measured program gets this environment and nothing else; the door's
# other variables are added per case. No COMSPEC: the door starts no
# command interpreter.
BASE_ENV = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}

# The closing pause of the door (endSession) when no key ends it. A run
# whose wall time is above PAUSE_SEEN has paused; the pause is taken off.
PAUSE_US = 1_000_000

# The descriptor a socket line is handed over as.
SOCKET_FD = 5
PAUSE_SEEN_US = 990_000

CALLERS = [
    ("Jane Sysop", "Springfield, IL"), ("Ada Byron", "London, UK"),
    ("Tom Jennings", "San Francisco, CA"), ("Ward Christensen", "Chicago, IL"),
    ("Randy Suess", "Chicago, IL"), ("Grace Hopper", "Arlington, VA"),
    ("Dennis Ritchie", "Summit, NJ"), ("Lars Nordby", "Trondheim, NO"),
    ("Maria Alvarez", "Sevilla, ES"), ("Kenji Sato", "Osaka, JP"),
    ("Chris Fairweather-Long", "Saskatoon-on-the-Plains"), ("Bo", "X"),
]
SPEEDS = ("2400", "9600", "14400", "28800", "38400", "57600")


def settings_text(list_length, show):
    """A Mirvando.cfg of 16 lines, CR LF."""
    lines = [
        r"BBS\The Linux Lounge", "DOOR.SYS", "LASTCALL.TXT", "LASTCALL.ANS", "255",
        str(list_length), "1", "1",
        "0",  # no arrival alert: its beeps are sound, not cost
        "N", "2", "5", show, "N", "4", "20",
    ]
    assert len(lines) == 16
    return "".join(line + "\r\n" for line in lines).encode()


def drop_file_text(port, number):
    """A DOOR.SYS for caller `number`: 31 lines, CR LF, level 30, GR."""
    name, town = CALLERS[number % len(CALLERS)]
    speed = SPEEDS[number % len(SPEEDS)]
    lines = [
        port, speed, "8", str(1 + number % 4), speed, "Y", "N", "Y", "Y", name, town,
        "555-0100", "555-0199", "", "30", "12", "12/20/26", "3600", "60", "GR", "23", "N",
        "1,2", "1", "12/31/99", "42", "Z", "3", "17", "0", "9999",
    ]
    return "".join(line + "\r\n" for line in lines).encode()


def write(path, data):
    with open(path, "wb") as out:
        out.write(data)


class Tools:
    def __init__(self, args):
        self.door = os.path.abspath(args.door)
        tools = os.path.abspath(args.tools)
        self.call = os.path.join(tools, "call")
        self.empty = os.path.join(tools, "empty")
        self.pager = os.path.join(tools, "pager_yardstick")
        self.durable = os.path.join(tools, "durable_copy")
        self.cp = shutil.which("cp", path="/usr/bin:/bin")
        self.strace = shutil.which("strace")
        self.valgrind = shutil.which("valgrind")


def clock_env(faketime):
    """A door run's environment that writes a list: no sysop's screen, and
    the clock libfaketime's FAKETIME gives it, in UTC."""
    return {"MIRVANDO_LOCAL": "none", "LD_PRELOAD": FAKETIME_LIB,
            "FAKETIME": faketime, "TZ": "UTC"}


def call_command(tools, argv, env=None, options=()):
    command = [tools.call, *options]
    for name, value in {**BASE_ENV, **(env or {})}.items():
        command += ["--env", f"{name}={value}"]
    return [*command, "--", *argv]


def call_result(command, returncode, stdout, stderr):
    """The name=value line of bench/call as a dict; stops the bench on a bad run."""
    if returncode != 0:
        sys.exit(f"bench: {' '.join(command)}\n{stderr}")
    result = {}
    for pair in stdout.split():
        name, value = pair.split("=", 1)
        result[name] = int(value) if re.fullmatch(r"-?\d+", value) else value
    if result["timed_out"] or result["status"] != 0:
        sys.exit(f"bench: {' '.join(command)} ended badly: {stdout}")
    return result


def call(tools, argv, env=None, options=()):
    """One run under bench/call, waited for."""
    command = call_command(tools, argv, env, options)
    done = subprocess.run(command, capture_output=True, text=True)
    return call_result(command, done.returncode, done.stdout, done.stderr)


# --- the lists -------------------------------------------------------------

def grow(tools, folder, runs):
    """Runs the door `runs` times on an empty list with room for every row.

    libfaketime sets each run's clock (so the rows differ in date and time)
    and makes its clock run 100000 times fast, which turns the 1 s closing
    pause into 10 us. Gives {rows: (colour bytes, plain bytes)} for the
    snapshot sizes reached."""
    os.makedirs(folder)
    write(os.path.join(folder, "Mirvando.cfg"), settings_text(max(SIZES), "N"))
    snapshots = {}
    start = time.mktime((2026, 1, 5, 8, 0, 0, 0, 0, -1))
    for number in range(runs):
        write(os.path.join(folder, "DOOR.SYS"), drop_file_text("COM0:", number))
        moment = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(start + number * 4391))
        done = subprocess.run([tools.door], cwd=folder, env=clock_env(f"@{moment} x100000"),
                              stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if done.returncode != 0:
            sys.exit(f"bench: the door ended with {done.returncode} while growing the list")
        if number + 1 in SIZES:
            snapshots[number + 1] = read_lists(folder)
    return snapshots


def read_lists(folder):
    with open(os.path.join(folder, "LASTCALL.ANS"), "rb") as colour:
        with open(os.path.join(folder, "LASTCALL.TXT"), "rb") as plain:
            return colour.read(), plain.read()


def splice(tools, folder, rows, colour, clock=None):
    """The colour list of `colour` with its rows repeated to rows - 1, then
    one door run on it: the door reads them back and writes both list files
    of `rows` rows itself. `clock` is that run's libfaketime variables."""
    lines = colour.split(b"\r\n")
    top = next(i for i, line in enumerate(lines) if b"\xc7" in line)
    bottom = next(i for i in range(top + 1, len(lines)) if b"\xc8" in lines[i])
    old = lines[top + 1:bottom]
    repeated = (old * (rows // len(old) + 1))[:rows - 1]
    write(os.path.join(folder, "LASTCALL.ANS"),
          b"\r\n".join(lines[:top + 1] + repeated + lines[bottom:]))
    write(os.path.join(folder, "DOOR.SYS"), drop_file_text("COM0:", rows))
    env = clock or clock_env("@2026-12-23 21:45:00 x100000")
    subprocess.run([tools.door], cwd=folder, env=env, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return read_lists(folder)


def row_count(colour):
    lines = colour.split(b"\r\n")
    top = next(i for i, line in enumerate(lines) if b"\xc7" in line)
    bottom = next(i for i in range(top + 1, len(lines)) if b"\xc8" in lines[i])
    return bottom - top - 1


def prepare(tools, root, grow_all):
    began = time.monotonic()
    grow_dir = os.path.join(root, "grow")
    if grow_all:
        lists = grow(tools, grow_dir, max(SIZES))
        how = f"{max(SIZES)} door runs"
    else:
        lists = grow(tools, grow_dir, GROW_ROWS)
        lists[max(SIZES)] = splice(tools, grow_dir, max(SIZES), lists[GROW_ROWS][0])
        how = (f"{GROW_ROWS} door runs; {max(SIZES)} rows: those rows repeated, then rewritten "
               "by one door run")
    folders = {}
    for rows in SIZES:
        if row_count(lists[rows][0]) != rows:
            sys.exit(f"bench: the list meant to hold {rows} rows holds {row_count(lists[rows][0])}")
        for kind, show, port in (("record", "N", "COM0:"), ("show", "Y", "COM1:")):
            folder = os.path.join(root, f"{kind}-{rows}")
            os.makedirs(os.path.join(folder, "copy"))
            write(os.path.join(folder, "Mirvando.cfg"), settings_text(rows, show))
            write(os.path.join(folder, "DOOR.SYS"), drop_file_text(port, rows + 1))
            write(os.path.join(folder, "LASTCALL.ANS"), lists[rows][0])
            write(os.path.join(folder, "LASTCALL.TXT"), lists[rows][1])
            folders[(kind, rows)] = folder
    return folders, how, time.monotonic() - began


# --- the cases -------------------------------------------------------------

class Case:
    """One thing measured: what it is, how bench/call runs it, what it is compared with."""

    def __init__(self, key, label, rows, argv, env=None, options=(), ref=None, may_pause=False):
        self.key = key
        self.label = label
        self.rows = rows
        self.argv = list(argv)
        self.env = dict(env or {})
        self.options = list(options)
        self.ref = ref              # key of the case it is compared with
        self.may_pause = may_pause  # no key can end the door's closing pause
        self.paused = False         # the pause was seen and taken off the wall time
        self.overlaps = False       # paused in the untimed run: runs in a staggered group
        self.samples = []
        self.counts = {}

    def command(self, tools, wrapper=(), extra_options=()):
        return call_command(tools, [*wrapper, *self.argv], self.env,
                            [*self.options, *extra_options])

    def run(self, tools, wrapper=(), extra_options=()):
        return call(tools, [*wrapper, *self.argv], self.env, [*self.options, *extra_options])


def make_cases(tools, folders):
    cases = [Case(("empty", 0), "empty C++ program", 0, [tools.empty])]
    no_screen = {"MIRVANDO_LOCAL": "none"}
    # The mirror's pause ends at once: a key is waiting on the sysop's keyboard.
    mirror = {"MIRVANDO_LOCAL": "@LOCAL@"}
    mirror_options = ["--local", "--local-key"]
    line = {"MIRVANDO_COM1": "@MODEM@"}
    for rows in SIZES:
        record = folders[("record", rows)]
        show = folders[("show", rows)]
        colour = os.path.join(show, "LASTCALL.ANS")
        cases += [
            Case(("cp", rows), "cp of the two files", rows,
                 [tools.cp, "LASTCALL.ANS", "LASTCALL.TXT", "copy/"], options=["--dir", record]),
            Case(("durable", rows), "durable copy of both", rows,
                 [tools.durable, "LASTCALL.ANS", "LASTCALL.TXT"], options=["--dir", record]),
            Case(("record", rows), "record only, no screen", rows, [tools.door], no_screen,
                 ["--dir", record], ref=("durable", rows), may_pause=True),
            Case(("record-mirror", rows), "record only, mirror", rows, [tools.door], mirror,
                 ["--dir", record, *mirror_options], ref=("durable", rows)),
            Case(("pager", rows), "pager yardstick", rows, [tools.pager, colour, "@MODEM@"],
                 options=["--modem"]),
            Case(("show", rows), "show list, no screen", rows, [tools.door], {**line, **no_screen},
                 ["--dir", show, "--modem"], ref=("pager", rows), may_pause=True),
            Case(("pager-mirror", rows), "pager yardstick, mirror", rows,
                 [tools.pager, colour, "@MODEM@", "@LOCAL@"], options=["--modem", "--local"]),
            Case(("show-mirror", rows), "show list, mirror", rows, [tools.door], {**line, **mirror},
                 ["--dir", show, "--modem", *mirror_options], ref=("pager-mirror", rows)),
        ]
    # The caller on a socket the BBS hands over: raw in code page 437, and
    # through the telnet layer to a UTF-8 terminal, at the largest size.
    large = max(SIZES)
    show = folders[("show", large)]
    socket_options = ["--dir", show, "--modem-socket", str(SOCKET_FD)]
    cases += [
        Case(("show-fd", large), "show list, fd: cp437", large, [tools.door],
             {"MIRVANDO_COM1": f"fd:{SOCKET_FD}", **no_screen}, socket_options,
             ref=("pager", large), may_pause=True),
        Case(("show-telnet-utf8", large), "show list, telnet: utf-8", large, [tools.door],
             {"MIRVANDO_COM1": f"telnet:{SOCKET_FD}", "MIRVANDO_CALLER_CHARSET": "utf-8",
              **no_screen}, socket_options, ref=("show-fd", large), may_pause=True),
    ]
    return cases


def active_ms(result):
    """The wall time of a run without the closing pause, if it paused."""
    wall = result["wall_us"]
    return (wall - PAUSE_US if wall >= PAUSE_SEEN_US else wall) / 1000


def sample(case, result):
    if result["wall_us"] >= PAUSE_SEEN_US:
        if not case.may_pause:
            sys.exit(f"bench: {case.label} ({case.rows} rows) paused although a key was waiting")
        case.paused = True
    case.samples.append({
        "wall": active_ms(result), "cpu": (result["user_us"] + result["sys_us"]) / 1000,
        "peak": result["maxrss_kib"] / 1024, "faults": result["minflt"],
        "pages": result["more"] + result["end"],
    })


def pause_batches(cases, longest_ms):
    """Groups the cases whose runs may pause so that their runs can overlap.

    A run that sleeps through its 1 s pause uses no processor; the next one
    starts `gap` later, once the busy part of the one before is over, and
    every start and busy part of a group lies before the first wake-up. So
    no two busy parts meet, and a round costs about one pause per group
    instead of one per case."""
    gap_ms = max(50.0, 2 * longest_ms + 20)
    per_group = max(1, int((PAUSE_US / 1000 - longest_ms - 100) // gap_ms) + 1)
    return gap_ms, [cases[i:i + per_group] for i in range(0, len(cases), per_group)]


def run_overlapped(tools, group, gap_ms):
    started = []
    for index, case in enumerate(group):
        if index > 0:
            time.sleep(gap_ms / 1000)
        command = case.command(tools)
        started.append((case, command, subprocess.Popen(
            command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)))
    for case, command, process in started:
        stdout, stderr = process.communicate()
        sample(case, call_result(command, process.returncode, stdout, stderr))


def measure(tools, cases, runs, seed, longest_ms, overlap, progress):
    """`runs` rounds; each round runs every case once, in a shuffled order.

    With `overlap`, the cases whose untimed run ended in the unbreakable
    pause run in staggered groups (pause_batches) at a random place of the
    round."""
    order = random.Random(seed)
    for number in range(runs):
        round_cases = list(cases)
        order.shuffle(round_cases)
        if overlap:
            pausing = [case for case in round_cases if case.overlaps]
            steps = [[case] for case in round_cases if not case.overlaps]
            gap_ms, groups = pause_batches(pausing, longest_ms) if pausing else (0, [])
            for group in groups:
                steps.insert(order.randrange(len(steps) + 1), group)
        else:
            gap_ms, steps = 0, [[case] for case in round_cases]
        for step in steps:
            if len(step) == 1:
                sample(step[0], step[0].run(tools))
            else:
                run_overlapped(tools, step, gap_ms)
        progress(f"round {number + 1}/{runs}")


# --- counting passes (not timed) -------------------------------------------

WRITE_CALL = re.compile(r"^(?:\d+\s+)?(?:write|writev|pwrite64|pwritev|send|sendto|sendmsg)"
                        r"\(\d+<([^>]*)>")


def count_writes(tools, case, root):
    """One run under strace: the write calls on the modem line and on the sysop's screen."""
    log = os.path.join(root, "strace.log")
    result = case.run(tools, [tools.strace, "-f", "-y", "-qq", "-o", log, "-e",
                              "trace=write,writev,pwrite64,pwritev,send,sendto,sendmsg"])
    counts = {}
    with open(log, encoding="latin-1") as lines:
        for text in lines:
            found = WRITE_CALL.match(text)
            if found:
                counts[found.group(1)] = counts.get(found.group(1), 0) + 1
    if result["modem"] != "-":
        case.counts["line_writes"] = counts.get(result["modem"], 0)
    if result["local"] != "-":
        case.counts["local_writes"] = counts.get(result["local"], 0)


def count_allocations(tools, case, root):
    """One run under valgrind: the heap allocations of the whole run."""
    log = os.path.join(root, "valgrind.log")
    case.run(tools, [tools.valgrind, "--tool=memcheck", f"--log-file={log}"], ["--timeout", "300"])
    with open(log, encoding="latin-1") as text:
        found = re.search(r"total heap usage: ([\d,]+) allocs, [\d,]+ frees, ([\d,]+) bytes",
                          text.read())
    if found:
        case.counts["allocs"] = int(found.group(1).replace(",", ""))
        case.counts["alloc_bytes"] = int(found.group(2).replace(",", ""))


# --- the tables ------------------------------------------------------------

def median(case, field):
    return statistics.median(s[field] for s in case.samples)


def spread(case, field):
    """The interquartile range: the middle half of the runs lies within it."""
    values = [s[field] for s in case.samples]
    if len(values) < 4:
        return max(values) - min(values)
    quartiles = statistics.quantiles(values, n=4, method="inclusive")
    return quartiles[2] - quartiles[0]


def number(value, digits=2):
    if value is None:
        return "-"
    if isinstance(value, int):
        return f"{value:,}".replace(",", " ")
    return f"{value:.{digits}f}"


def render(header, rows):
    widths = [max(len(str(cell)) for cell in column) for column in zip(header, *rows)]
    lines = []
    for index, cells in enumerate([header, *rows]):
        lines.append("  ".join(str(c).ljust(w) if i == 0 else str(c).rjust(w)
                               for i, (c, w) in enumerate(zip(cells, widths))))
        if index == 0:
            lines.append("  ".join("-" * w for w in widths))
    return "\n".join(lines)


def case_table(cases):
    by_key = {case.key: case for case in cases}
    empty_wall = median(by_key[("empty", 0)], "wall")
    header = ["case", "rows", "wall ms", "IQR", "CPU ms", "IQR", "peak MiB", "faults",
              "wall x ref", "CPU x ref", "wall x empty", "line writes", "per page",
              "screen writes", "heap allocs"]
    rows = []
    for case in cases:
        ref = by_key.get(case.ref)
        pages = case.samples[0]["pages"]
        line_writes = case.counts.get("line_writes")
        label = case.label + (" *" if case.paused else "")
        rows.append([
            label, case.rows or "-",
            number(median(case, "wall")), number(spread(case, "wall")),
            number(median(case, "cpu")), number(spread(case, "cpu")),
            number(median(case, "peak"), 1), number(int(median(case, "faults"))),
            number(median(case, "wall") / median(ref, "wall")) if ref else "",
            number(median(case, "cpu") / median(ref, "cpu")) if ref else "",
            number(median(case, "wall") / empty_wall),
            number(line_writes) if line_writes is not None else "",
            number(line_writes / pages) if line_writes is not None and pages else "",
            number(case.counts["local_writes"]) if "local_writes" in case.counts else "",
            number(case.counts["allocs"]) if "allocs" in case.counts else "",
        ])
    return render(header, rows)


def growth_table(cases):
    small, large = sorted(SIZES)[-2:]
    by_key = {case.key: case for case in cases}
    header = ["case", "wall x", "CPU x", "peak x", "faults x", "line writes x", "allocs x",
              "wall us/row", "CPU us/row"]
    rows = []
    for case in cases:
        if case.rows != large or (case.key[0], small) not in by_key:
            continue
        before = by_key[(case.key[0], small)]

        def ratio(field):
            return median(case, field) / median(before, field)

        def counted(field):
            if field not in case.counts or not before.counts.get(field):
                return ""
            return number(case.counts[field] / before.counts[field])

        extra_rows = large - small
        rows.append([
            case.label, number(ratio("wall")), number(ratio("cpu")), number(ratio("peak")),
            number(ratio("faults")), counted("line_writes"), counted("allocs"),
            number(1000 * (median(case, "wall") - median(before, "wall")) / extra_rows, 3),
            number(1000 * (median(case, "cpu") - median(before, "cpu")) / extra_rows, 3),
        ])
    return render(header, rows)


def goals(cases):
    by_key = {case.key: case for case in cases}
    large = max(SIZES)
    small = min(SIZES)

    def wall_ratio(key, ref):
        return median(by_key[key], "wall") / median(by_key[ref], "wall")

    def verdict(value, limit):
        return "met" if value <= limit else "missed"

    lines = []
    for rows in SIZES:
        record = wall_ratio(("record", rows), ("durable", rows))
        lines.append(f"record only, {rows} rows: {record:.2f} x the durable copy "
                     f"(goal at most 1.1): {verdict(record, 1.1)}")
    start = wall_ratio(("record", small), ("empty", 0))
    lines.append(f"record only, {small} rows: {start:.2f} x empty program (goal at most 1.3): "
                 f"{verdict(start, 1.3)}")
    for rows in SIZES:
        for key in ("record", "show", "show-mirror"):
            peak = median(by_key[(key, rows)], "peak")
            lines.append(f"peak memory, {by_key[(key, rows)].label}, {rows} rows: {peak:.1f} MiB "
                         f"(goal at most 6): {verdict(peak, 6)}")
    for key, ref in (("show", "pager"), ("show-mirror", "pager-mirror")):
        shown = wall_ratio((key, large), (ref, large))
        lines.append(f"{by_key[(key, large)].label}, {large} rows: {shown:.2f} x pager yardstick "
                     f"(goal at most 1.1): {verdict(shown, 1.1)}")
        case = by_key[(key, large)]
        if "line_writes" in case.counts:
            writes, pages = case.counts["line_writes"], case.samples[0]["pages"]
            # After the last key the door still clears the caller's screen and,
            # after its pause, sends the closing texts: two writes that are no page.
            lines.append(f"{case.label}, {large} rows: {writes} writes on the line for {pages} "
                         f"pages (goal at most one a page, and the 2 closing writes): "
                         f"{verdict(writes, pages + 2)}")
    mid = sorted(SIZES)[-2]
    slopes = {}
    for key in ("record", "show", "show-mirror"):
        low, high = by_key[(key, mid)].counts, by_key[(key, large)].counts
        if "allocs" in low and "allocs" in high:
            slopes[key] = (high["allocs"] - low["allocs"]) / (large - mid)
            lines.append(f"{by_key[(key, large)].label}: {slopes[key]:.2f} heap allocations "
                         f"per row ({mid} -> {large} rows)")
    for key in ("show", "show-mirror"):
        if key in slopes and "record" in slopes:
            # What showing adds per row, over what recording it costs.
            per_line = slopes[key] - slopes["record"]
            lines.append(f"{by_key[(key, large)].label}: {per_line:.2f} heap allocations per line "
                         f"shown (goal none): {verdict(per_line, 0.5)}")
    telnet = by_key[("show-telnet-utf8", large)]
    cost = wall_ratio(("show-telnet-utf8", large), ("show-fd", large))
    lines.append(f"{telnet.label}, {large} rows: {cost:.2f} x the same call on fd: in cp437 "
                 f"(goal at most 1.1): {verdict(cost, 1.1)}")
    for key in ("show-fd", "show-telnet-utf8"):
        case = by_key[(key, large)]
        if "line_writes" in case.counts:
            writes, pages = case.counts["line_writes"], case.samples[0]["pages"]
            lines.append(f"{case.label}, {large} rows: {writes} writes on the line for {pages} "
                         f"pages (goal at most one a page, and the 2 closing writes): "
                         f"{verdict(writes, pages + 2)}")
    worst = 0.0
    for case in cases:
        if (case.rows == large and
                case.key[0] not in ("pager", "pager-mirror", "cp", "durable") and
                (case.key[0], mid) in by_key):
            before = by_key[(case.key[0], mid)]
            for field in ("wall", "cpu", "peak", "faults"):
                worst = max(worst, median(case, field) / median(before, field))
    lines.append(f"growth {mid} -> {large} rows (x{large / mid:.2f}): the door's figures grow at "
                 f"most x{worst:.2f}: {verdict(worst, large / mid)}")
    return "\n".join(lines)


def load():
    """The one-minute load average: other work on the machine widens the spread."""
    try:
        return f"{os.getloadavg()[0]:.1f}"
    except OSError:
        return "?"


def machine():
    model = "?"
    try:
        with open("/proc/cpuinfo") as info:
            for text in info:
                if text.startswith("model name"):
                    model = text.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} CPUs, Linux {platform.release()}"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--door", required=True)
    parser.add_argument("--tools", required=True)
    parser.add_argument("--runs", type=int, default=40)
    parser.add_argument("--seed", type=int, default=10)
    parser.add_argument("--grow-all", action="store_true",
                        help="write every row of the largest list by a door run of its own")
    parser.add_argument("--no-counts", action="store_true",
                        help="skip the strace and valgrind passes")
    parser.add_argument("--no-overlap", action="store_true",
                        help="run every case on its own, pauses included (slower)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    parser.add_argument("--revision", default="")
    args = parser.parse_args()
    tools = Tools(args)

    def progress(text):
        print(f"  {text}", file=sys.stderr, flush=True)

    root = tempfile.mkdtemp(prefix="mirvando-bench.")
    try:
        progress("writing the lists")
        folders, how, took = prepare(tools, root, args.grow_all)
        progress(f"lists ready in {took:.1f} s ({how})")
        cases = make_cases(tools, folders)
        # One untimed run of each: the files reach their steady size (a run
        # at full length adds one row and drops the oldest) and the page
        # cache holds everything.
        # Only a case whose untimed run paused runs in the staggered groups:
        # a run that starts after a group's sleep finds the processor idle
        # for a while (a lower clock, cold caches), which a run that does not
        # sleep must not be charged with (the door without a screen does not
        # pause).
        longest_ms = 0.0
        for case in cases:
            result = case.run(tools)
            case.overlaps = case.may_pause and result["wall_us"] >= PAUSE_SEEN_US
            if case.overlaps:
                longest_ms = max(longest_ms, active_ms(result))
        load_before = load()
        began = time.monotonic()
        measure(tools, cases, args.runs, args.seed, longest_ms, not args.no_overlap, progress)
        measured = time.monotonic() - began
        load_after = load()
        if not args.no_counts:
            progress("counting writes (strace) and heap allocations (valgrind)")
            for case in cases:
                if tools.strace and case.key[0] not in ("empty", "cp", "durable"):
                    count_writes(tools, case, root)
                if tools.valgrind and case.argv[0] == tools.door:
                    count_allocations(tools, case, root)
        for rows in SIZES:
            found = row_count(read_lists(folders[("record", rows)])[0])
            if found != rows:
                sys.exit(f"bench: the {rows}-row list holds {found} rows after the runs")
    finally:
        if args.keep:
            progress(f"kept {root}")
        else:
            shutil.rmtree(root, ignore_errors=True)

    print(f"MIRVANDO call benchmark, {time.strftime('%Y-%m-%d %H:%M')}"
          f"{', ' + args.revision if args.revision else ''}")
    print(f"{machine()}, load {load_before} before, {load_after} after")
    print(f"{args.runs} interleaved runs of each case ({measured:.0f} s); "
          f"medians, IQR = interquartile range")
    print(f"lists: {how}")
    print()
    print(case_table(cases))
    if any(case.paused for case in cases):
        print("* the door's 1 s closing pause (no local screen, so no key can end it) "
              "is taken off its wall time")
    print("mirror: a key waiting on the sysop's keyboard ends the closing pause as it begins")
    print()
    print(f"Growth from {sorted(SIZES)[-2]} to {max(SIZES)} rows "
          f"(rows x{max(SIZES) / sorted(SIZES)[-2]:.2f}):")
    print(growth_table(cases))
    print()
    print("Goals:")
    print(goals(cases))


if __name__ == "__main__":
    main()
