#!/usr/bin/env python3
"""Times `vardlune scan` against find, du, ncdu, gdu and the minimal reference
walker on the same generated home-like trees, and checks the scan's peak
memory on a large tree.  It prints figures; it never fails on a time.

Usage (from the repository root, after building):
    python3 bench/compare.py [--vardlune build/vardlune] [--rounds 7]
        [--entries 200000] [--memory-entries 1000000] [--keep]

Every tree is made by make_tree in a temp folder that this script creates and
removes at the end (unless --keep).  Children run without a shell, with exact
argument lists; wall time is measured around spawn and wait.  Peak memory is
the maximum resident set size that /usr/bin/time reports (Debian package
`time`): the kernel's figure for a child includes the memory of the process
that forked it, so it is read through that small program rather than from
this one (about 1 MiB floor).  For vardlune it covers its du children too: the
kernel reports the largest of them.
"""

import argparse
import json
import os
import re
import shutil
import statistics
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
LARGE = "100000000"

# Goals, as the scan's time divided by each tool's, per tree.
GOALS = {"walk": {"min_walk": 1.10, "ncdu": 0.45, "find": 0.60}, "realistic": {"ncdu": 0.45}}
# With the page cache dropped before every run.
COLD_GOALS = {"realistic": {"ncdu": 0.35, "gdu": 1.00}}
DROP_CACHES = "/proc/sys/vm/drop_caches"
# Times keys of the report, the only bytes the one-thread scan may differ in.
TIME_KEYS = ("scannedAtEpochMs", "durationMs")
MEMORY_GOAL_MIB = 32


def parse_args():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--vardlune", default=str(REPO / "build" / "vardlune"),
                   help="the vardlune program (default: build/vardlune in the repository)")
    p.add_argument("--bench-bin", help="folder with make_tree and min_walk (default: bench/ beside the "
                   "vardlune program, which is where the build puts them)")
    p.add_argument("--entries", type=int, default=200000, help="entries per timed tree (default 200000)")
    p.add_argument("--profiles", default="walk,realistic", help="trees to time: walk, realistic or both")
    p.add_argument("--rounds", type=int, default=7, help="timed rounds after one warm-up round (default 7)")
    p.add_argument("--seed", type=int, default=1, help="tree seed (default 1)")
    p.add_argument("--memory-entries", type=int, default=1000000,
                   help="entries of the memory-check tree; 0 skips the check (default 1000000)")
    p.add_argument("--tools", default="vardlune,vardlune1,min_walk,find,du,ncdu,gdu",
                   help="commands to time, comma separated, any subset (vardlune is always timed; "
                   "vardlune1 is the scan with --threads 1)")
    p.add_argument("--chain-depths", default="1500,3000,6000",
                   help="folder chains scanned with --max-depth 100000 for memory and time; empty skips")
    p.add_argument("--bushy-depths", default="500,1000,2000,4000",
                   help="chains whose every folder also holds an 11-deep side branch, scanned with "
                   "--max-depth 100000 for time per level; empty skips")
    p.add_argument("--flat-entries", type=int, default=1000000,
                   help="files made directly in the home folder for the memory check; 0 skips")
    p.add_argument("--cold", action="store_true",
                   help="drop the page cache before every timed run (needs root; affects the whole machine), "
                   "compare the scan's report with --threads 1's, and time what the disk itself allows")
    p.add_argument("--limit-threads", type=int, default=32,
                   help="threads of the cold mode's disk-limit probe (default 32)")
    p.add_argument("--workdir", help="where to create the temp folder (default: the system temp folder)")
    p.add_argument("--keep", action="store_true", help="keep the trees and print where they are")
    return p.parse_args()


class Run:
    def __init__(self, seconds, cpu, maxrss_kib, code, stderr, stdout):
        self.seconds, self.cpu, self.maxrss_kib = seconds, cpu, maxrss_kib
        self.code, self.stderr, self.stdout = code, stderr, stdout


TIME = shutil.which("time", path="/usr/bin:/bin")


def spawn(argv, env=None, capture=False):
    """Runs argv (argv[0] an absolute path) with stdin and stdout on /dev/null
    (stdout captured when asked) and returns a Run."""
    with tempfile.TemporaryFile() as err, tempfile.TemporaryFile() as out, \
            tempfile.NamedTemporaryFile(mode="r") as rss:
        if TIME:
            argv = [TIME, "-q", "-f", "%M", "-o", rss.name] + list(argv)
        actions = [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
                   (os.POSIX_SPAWN_DUP2, err.fileno(), 2)]
        if capture:
            actions.append((os.POSIX_SPAWN_DUP2, out.fileno(), 1))
        else:
            actions.append((os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0))
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, env if env is not None else os.environ, file_actions=actions)
        _, status, usage = os.wait4(pid, 0)
        seconds = time.perf_counter() - start
        err.seek(0)
        out.seek(0)
        maxrss = int(rss.read().split()[-1]) if TIME else usage.ru_maxrss
        return Run(seconds, usage.ru_utime + usage.ru_stime, maxrss, os.waitstatus_to_exitcode(status),
                   err.read().decode(errors="replace"), out.read().decode(errors="replace") if capture else "")


def program(name, folder=None):
    if folder is not None:
        path = Path(folder) / name
        return str(path) if os.access(path, os.X_OK) else None
    return shutil.which(name)


def make_tree(make_tree_bin, root, entries, profile, seed):
    start = time.perf_counter()
    run = spawn([make_tree_bin, "--seed", str(seed), "--entries", str(entries), "--profile", profile, str(root)],
                capture=True)
    if run.code != 0:
        sys.exit(f"compare: make_tree failed: {run.stderr.strip()}")
    stats = json.loads(run.stdout)
    print(f"made the {profile} tree in {time.perf_counter() - start:.1f}s: {stats['entries']:,} entries "
          f"({stats['files']:,} files, {stats['dirs']:,} folders, {stats['links']:,} links, "
          f"depth {stats['maxDepth']})")
    print(f"  the scan reads {stats['scanEntries']:,} entries, measures {stats['measuredDirs']:,} folders "
          f"({stats['measuredEntries']:,} entries) with du and leaves out {stats['skippedDirs']:,} "
          f"({stats['skippedEntries']:,} entries)")
    return stats


def commands(args, tools, tree, max_entries=LARGE):
    """The command line of every tool that was found, by name."""
    home_env = dict(os.environ, HOME=str(tree))
    scan = ["scan", "--json", "--max-entries", max_entries, "--max-depth", "64"]
    table = {
        "vardlune": lambda path: ([path] + scan, home_env),
        "vardlune1": lambda path: ([path] + scan + ["--threads", "1"], home_env),
        "min_walk": lambda path: ([path, str(tree)], None),
        "find": lambda path: ([path, str(tree), "-printf", r"%s\n"], None),
        "du": lambda path: ([path, "-sk", str(tree)], None),
        "ncdu": lambda path: ([path, "-0", "-o", os.devnull, str(tree)], None),
        "gdu": lambda path: ([path, "-n", "-p", "-c", str(tree)], None),
    }
    return {name: table[name](path) for name, path in tools.items() if name in table}


def check_scan(run, stats, label):
    """Warns when the scan's report does not show the tree make_tree made."""
    if run.code != 0:
        sys.exit(f"compare: vardlune failed on the {label} tree: {run.stderr.strip()}")
    report = json.loads(run.stdout)
    limited = [s["reason"] for s in report["skipped"] if s["reason"].startswith("entry limit")]
    if limited or report["totalFiles"] != stats["scanFiles"] or report["totalDirs"] != stats["scanDirs"]:
        print(f"  WARNING: the scan counted {report['totalFiles']:,} files and {report['totalDirs']:,} folders, "
              f"make_tree expected {stats['scanFiles']:,} and {stats['scanDirs']:,} {limited}")


def check_min_walk(run, stats):
    fields = dict(part.split("=") for part in run.stdout.split())
    if run.code != 0 or int(fields.get("entries", 0)) != stats["entries"] + 1:
        print(f"  WARNING: min_walk saw {fields.get('entries')} entries, expected {stats['entries'] + 1}")


def drop_caches():
    os.sync()
    with open(DROP_CACHES, "w") as f:
        f.write("3\n")


def check_cold_allowed():
    if os.geteuid() != 0 or not os.access(DROP_CACHES, os.W_OK):
        sys.exit(f"compare: --cold needs root: it writes {DROP_CACHES} before every timed run")


def same_report(a, b):
    """Whether two scan reports are the same byte for byte but for the
    values of their time keys."""
    def without_times(text):
        for key in TIME_KEYS:
            text = re.sub(rf'"{key}"\s*:\s*\d+', f'"{key}":0', text)
        return text
    return without_times(a) == without_times(b)


def time_tree(args, tools, tree, stats, label, probe=None):
    cmds = commands(args, tools, tree)
    names = list(cmds)
    # Warm-up: fills the caches and checks that every command works here.
    for name in names:
        argv, env = cmds[name]
        run = spawn(argv, env, capture=name in ("vardlune", "vardlune1", "min_walk"))
        if name in ("vardlune", "vardlune1"):
            check_scan(run, stats, label)
        elif name == "min_walk":
            check_min_walk(run, stats)
        elif run.code != 0:
            print(f"  WARNING: {name} exited with {run.code}: {run.stderr.strip()[:200]}")
    results = {name: [] for name in names}
    reports = {name: [] for name in ("vardlune", "vardlune1")}
    for round_index in range(args.rounds):
        # Each round starts with another command, so no tool always runs
        # right after the same neighbour.
        shift = round_index % len(names)
        for name in names[shift:] + names[:shift]:
            argv, env = cmds[name]
            if args.cold:
                drop_caches()
            run = spawn(argv, env, capture=args.cold and name in reports)
            results[name].append(run)
            if args.cold and name in reports:
                reports[name].append(run.stdout)
    report(results, label, args.rounds, args.cold)
    if args.cold and reports["vardlune"] and reports["vardlune1"]:
        same = [same_report(a, b) for a, b in zip(reports["vardlune"], reports["vardlune1"])]
        print(f"  cold reports of vardlune and vardlune1 the same but for {' and '.join(TIME_KEYS)}: "
              f"{sum(same)} of {len(same)} rounds")
    if args.cold:
        disk_limit(args, tree, probe)


def tree_paths(tree):
    """Every path below tree, folders before their contents, in walk order."""
    paths = []
    for folder, dirs, files in os.walk(tree):
        paths.extend(os.path.join(folder, name) for name in dirs + files)
    return paths


def disk_limit(args, tree, probe):
    """What the disk allows: the metadata of every path of the tree read by
    many threads at once, in an order known beforehand, from a cold cache.
    No listing is needed and no thread waits for another's order: the figure
    a walk is compared with.  The probe is bench/stat_probe (C++): Python's
    threads would measure the interpreter's lock rather than the disk."""
    paths = tree_paths(tree)
    if probe is None:
        print("  disk limit: stat_probe not found (built beside make_tree); not measured\n")
        return
    listing = tree.parent / f"{tree.name}.paths"
    listing.write_bytes(b"".join(os.fsencode(path) + b"\0" for path in paths))
    times = []
    for _ in range(max(1, min(3, args.rounds))):
        drop_caches()
        run = spawn([probe, "--threads", str(args.limit_threads), str(listing)], capture=True)
        if run.code != 0:
            print(f"  disk limit: stat_probe failed ({run.code}): {run.stderr.strip()[:200]}\n")
            return
        result = json.loads(run.stdout)
        if result["paths"] != len(paths) or result["failed"]:
            print(f"  disk limit: stat_probe read {result['paths']:,} paths, {result['failed']:,} failed\n")
        times.append(result["seconds"])
    print(f"  disk limit: lstat of all {len(paths):,} paths by {args.limit_threads} threads, cold: "
          f"median {median(times):.3f}s of {len(times)} runs\n")


def median(values):
    return statistics.median(values)


def report(results, label, rounds, cold=False):
    base = median([r.seconds for r in results["vardlune"]])
    cache = "page cache dropped before every run" if cold else "warm cache"
    print(f"\n{label}: {rounds} rounds after a warm-up round, {cache}; medians "
          f"(load average {os.getloadavg()[0]:.2f})")
    print(f"  {'command':<10}{'wall s':>9}{'min s':>9}{'cpu s':>9}{'peak RSS':>12}"
          f"{'x vardlune':>12}{'vardlune / it':>15}")
    for name, runs in results.items():
        wall = median([r.seconds for r in runs])
        print(f"  {name:<10}{wall:>9.3f}{min(r.seconds for r in runs):>9.3f}"
              f"{median([r.cpu for r in runs]):>9.3f}{max(r.maxrss_kib for r in runs) / 1024:>8.1f} MiB"
              f"{wall / base:>12.2f}{base / wall:>15.2f}")
    if base < 0.5:
        print("  (short runs: process start-up weighs on these ratios; time a larger tree for the goals)")
    # The machine's speed drifts between rounds; the rounds interleave the
    # tools, so the ratio within each round is the steadier figure.  A goal
    # counts as met only when both agree.
    for name, goal in (COLD_GOALS if cold else GOALS).get(label.split()[0], {}).items():
        if name in results:
            ratio = base / median([r.seconds for r in results[name]])
            paired = median([a.seconds / b.seconds for a, b in zip(results["vardlune"], results[name])])
            met = ratio <= goal and paired <= goal
            print(f"  goal: vardlune / {name} <= {goal:.2f}: {ratio:.2f} of medians, {paired:.2f} per round "
                  f"({'met' if met else 'not met'})")
    print()


def memory_check(args, tools, workdir):
    tree = workdir / "memory"
    stats = make_tree(tools["make_tree"], tree, args.memory_entries, "walk", args.seed)
    max_entries = str(max(2000000, 2 * args.memory_entries))
    cmds = commands(args, tools, tree, max_entries)
    spawn(*cmds.get("min_walk", cmds["vardlune"]))  # warms the cache for all of them
    print(f"\nmemory check: {stats['entries']:,} entries, vardlune --max-entries {max_entries}, one run each")
    for name in ("vardlune", "gdu", "ncdu"):
        if name not in cmds:
            continue
        run = spawn(*cmds[name], capture=name == "vardlune")
        if name == "vardlune":
            check_scan(run, stats, "memory")
        mib = run.maxrss_kib / 1024
        goal = f"  (goal < {MEMORY_GOAL_MIB} MiB: {'met' if mib < MEMORY_GOAL_MIB else 'not met'})" \
            if name == "vardlune" else ""
        print(f"  {name:<10} peak RSS {mib:7.1f} MiB  wall {run.seconds:6.2f}s{goal}")


def scan_once(tools, home, max_depth="64"):
    argv = [tools["vardlune"], "scan", "--json", "--max-entries", LARGE, "--max-depth", max_depth]
    env = dict(os.environ, HOME=str(home))
    spawn(argv, env)  # warm cache
    run = spawn(argv, env, capture=True)
    if run.code != 0:
        sys.exit(f"compare: vardlune failed on {home}: {run.stderr.strip()}")
    return run, json.loads(run.stdout)


def flat_check(args, tools, workdir):
    """Files directly in the home folder: each one is a storage bucket of its own."""
    home = workdir / "flat"
    home.mkdir()
    start = time.perf_counter()
    fd = os.open(home, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for i in range(args.flat_entries):
            os.close(os.open(f"f{i:07d}", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd))
            if i % 997 == 0:
                os.truncate(home / f"f{i:07d}", 1 + i % 5000)
    finally:
        os.close(fd)
    print(f"\nflat home: {args.flat_entries:,} files directly in the home folder "
          f"(made in {time.perf_counter() - start:.1f}s)")
    run, report = scan_once(tools, home)
    mib = run.maxrss_kib / 1024
    print(f"  vardlune   peak RSS {mib:7.1f} MiB  wall {run.seconds:6.2f}s  totalFiles {report['totalFiles']:,}"
          f"  (goal < 64 MiB: {'met' if mib < 64 else 'not met'})")
    shutil.rmtree(home, ignore_errors=True)


SIDE_DEPTH = 11


def make_and_enter(fd, name):
    """Makes folder `name` in the folder open as fd, closes fd and returns the
    new folder open."""
    try:
        os.mkdir(name, dir_fd=fd)
        return os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
    finally:
        os.close(fd)


def make_side_branch(fd, depth):
    """`depth` nested folders named "side" below the folder open as fd."""
    here = os.dup(fd)
    for _ in range(depth):
        here = make_and_enter(here, "side")
    os.close(here)


def make_chain(root, depth, side_depth=0):
    """A chain of `depth` nested folders with one small file in each (and,
    with side_depth, a branch of that many nested folders); built through
    descriptors, since its paths outgrow PATH_MAX."""
    os.mkdir(root)
    fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for level in range(depth):
            file_fd = os.open("file", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
            os.ftruncate(file_fd, 100 + level)
            os.close(file_fd)
            if side_depth:
                make_side_branch(fd, side_depth)
            fd, old = -1, fd
            fd = make_and_enter(old, "level")
    finally:
        if fd >= 0:
            os.close(fd)


def remove_side_branch(fd):
    """Removes the nested "side" folders below the folder open as fd."""
    fds = [os.dup(fd)]
    try:
        while True:
            try:
                fds.append(os.open("side", os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW, dir_fd=fds[-1]))
            except FileNotFoundError:
                break
        while len(fds) > 1:
            os.close(fds.pop())
            os.rmdir("side", dir_fd=fds[-1])
    finally:
        for d in fds:
            os.close(d)


def remove_chain(root):
    """Removes a chain made by make_chain, bottom up through descriptors
    (its paths are too long, and too deep for a recursive removal)."""
    fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    depth = 0
    while True:
        try:
            child = os.open("level", os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW, dir_fd=fd)
        except FileNotFoundError:
            break
        os.close(fd)
        fd, depth = child, depth + 1
    while True:
        for name in os.listdir(fd):
            if name == "side":
                remove_side_branch(fd)
            elif name != "level":
                os.unlink(name, dir_fd=fd)
        parent = os.open("..", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = parent
        if depth == 0:
            break
        os.rmdir("level", dir_fd=fd)
        depth -= 1
    os.close(fd)
    os.rmdir(root)


def chain_check(tools, workdir, depths):
    print("\nfolder chains, --max-depth 100000, one warm run each")
    for depth in depths:
        root = workdir / f"chain-{depth}"
        make_chain(root, depth)
        run, report = scan_once(tools, root, "100000")
        mib = run.maxrss_kib / 1024
        print(f"  {depth:>6} levels: peak RSS {mib:7.1f} MiB  wall {run.seconds:6.3f}s "
              f"({run.seconds / depth * 1e6:6.1f} us per level)  totalDirs {report['totalDirs']:,}"
              f"  (goal < {MEMORY_GOAL_MIB} MiB: {'met' if mib < MEMORY_GOAL_MIB else 'not met'})")
        remove_chain(root)


def bushy_check(tools, workdir, depths):
    """Chains whose every folder holds a side branch deeper than the walk's
    open-folder limit: each branch closes every chain folder above it, so the
    walk must reopen the chain cheaply to stay linear."""
    print(f"\nbushy chains (a {SIDE_DEPTH}-deep side branch and a file per level), --max-depth 100000, "
          "median of 3 warm runs")
    for depth in depths:
        root = workdir / f"bushy-{depth}"
        make_chain(root, depth, SIDE_DEPTH)
        argv = [tools["vardlune"], "scan", "--json", "--max-entries", LARGE, "--max-depth", "100000"]
        env = dict(os.environ, HOME=str(root))
        _, report = scan_once(tools, root, "100000")
        seconds = median([spawn(argv, env).seconds for _ in range(3)])
        print(f"  {depth:>6} levels: wall {seconds:6.3f}s ({seconds / depth * 1e6:7.1f} us per level)  "
              f"totalDirs {report['totalDirs']:,}")
        remove_chain(root)


def find_tools(args):
    bench_bin = Path(args.bench_bin) if args.bench_bin else Path(args.vardlune).resolve().parent / "bench"
    tools = {"vardlune": str(Path(args.vardlune).resolve()) if os.access(args.vardlune, os.X_OK) else None,
             "make_tree": program("make_tree", bench_bin)}
    for name in [n for n in args.tools.split(",") if n]:
        if name == "vardlune1":
            tools[name] = tools["vardlune"]
        elif name not in tools:
            tools[name] = program(name, bench_bin) if name == "min_walk" else program(name)
    if args.cold:
        tools["stat_probe"] = program("stat_probe", bench_bin)
    missing = [name for name in ("vardlune", "make_tree") if tools[name] is None]
    if missing:
        sys.exit(f"compare: not found: {', '.join(missing)} (build first; see bench/README.md)")
    for name in [n for n, path in tools.items() if path is None]:
        print(f"note: {name} not found, not timed")
        del tools[name]
    return tools


def main():
    args = parse_args()
    if args.cold:
        check_cold_allowed()
    tools = find_tools(args)
    if not TIME:
        print("note: /usr/bin/time not found (Debian package time): peak RSS includes this script's own")
    timed = {name: path for name, path in tools.items() if name not in ("make_tree", "stat_probe")}
    workdir = Path(tempfile.mkdtemp(prefix="vardlune-bench-", dir=args.workdir))
    try:
        print(f"trees in {workdir}; {os.cpu_count()} CPUs; load average {os.getloadavg()[0]:.2f}")
        for profile in [p for p in args.profiles.split(",") if p]:
            tree = workdir / profile
            stats = make_tree(tools["make_tree"], tree, args.entries, profile, args.seed)
            time_tree(args, timed, tree, stats, f"{profile} tree", tools.get("stat_probe"))
        if args.cold:
            print("cold mode: the memory, flat, chain and bushy checks run warm; run them without --cold")
            return
        if args.memory_entries > 0:
            memory_check(args, tools, workdir)
        if args.flat_entries > 0:
            flat_check(args, tools, workdir)
        depths = [int(d) for d in args.chain_depths.split(",") if d]
        if depths:
            chain_check(tools, workdir, depths)
        bushy = [int(d) for d in args.bushy_depths.split(",") if d]
        if bushy:
            bushy_check(tools, workdir, bushy)
    finally:
        if args.keep:
            print(f"kept {workdir}")
        else:
            shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
