#!/usr/bin/env python3
"""Speed and memory of `vestrim --rescue-run` on the generated benchmark corpora.

Builds the corpora with ../shared/bench/gen_corpus.py into a scratch folder
(kept there for the next run, never inside the repository), runs the program
on each several times, and prints the median messages per second, wall, user
and system time and peak memory (from /usr/bin/time -v), with the machine's
core count and CPU model.

    bench/rescue_run_bench.py --program build-release/vestrim --cpu 3

Given --program more than once, the programs take turns run by run, so that
a change in the machine's load falls on all of them alike. Measure a release build (cmake -DCMAKE_BUILD_TYPE=Release) on one core
(--cpu pins every run to that core with taskset).
"""
import argparse, os, platform, re, shutil, statistics, subprocess, sys, tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GENERATOR = os.path.join(ROOT, "..", "shared", "bench", "gen_corpus.py")

# (label, generator arguments, input inside the corpus folder)
CORPORA = [
    ("1,000 .eml (seed 1)", ["--seed", "1", "--eml", "1000", "--mbox", "1000", "--mbox-name", "small.mbox"], "eml"),
    ("1,000-message mbox (seed 1)", None, "small.mbox"),
    ("200 MiB mbox (seed 2)", ["--seed", "2", "--eml", "0", "--mbox-mb", "200", "--mbox-name", "large.mbox"],
     "large.mbox"),
]


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def generate(scratch, label, args):
    folder = os.path.join(scratch, "seed" + args[1])
    stamp = os.path.join(folder, ".complete")
    if not os.path.exists(stamp):
        print(f"generating {label} into {folder} ...", file=sys.stderr)
        shutil.rmtree(folder, ignore_errors=True)
        subprocess.run([sys.executable, GENERATOR, "--out", folder] + args, check=True)
        open(stamp, "w").close()
    return folder


def one_run(program, source, out, cpu):
    shutil.rmtree(out, ignore_errors=True)
    cmd = ["/usr/bin/time", "-v"]
    if cpu is not None:
        cmd += ["taskset", "-c", str(cpu)]
    cmd += [program, "--rescue-run", source, out]
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace")
    summary = [l for l in done.stdout.splitlines() if l.startswith("SUMMARY:")]
    if done.returncode != 0 or not summary:
        sys.exit(f"run failed ({done.returncode}): {' '.join(cmd)}\n{done.stdout[-2000:]}{done.stderr[-2000:]}")
    m = re.search(r"(\d+) message\(s\) .* in ([0-9.]+) s \(([0-9.]+) msg/s\)", summary[-1])
    t = done.stderr

    def field(name):
        return re.search(re.escape(name) + r": (.*)", t).group(1).strip()

    wall_parts = [float(p) for p in field("Elapsed (wall clock) time (h:mm:ss or m:ss)").split(":")]
    wall = 0.0
    for p in wall_parts:
        wall = wall * 60 + p
    shutil.rmtree(out, ignore_errors=True)
    return {
        "messages": int(m.group(1)),
        "rate": float(m.group(3)),
        "wall": wall,
        "user": float(field("User time (seconds)")),
        "sys": float(field("System time (seconds)")),
        "peak": int(field("Maximum resident set size (kbytes)")) / 1024.0,
    }


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--program", action="append", help="the program to time (default: build/vestrim); repeatable")
    ap.add_argument("--scratch", default=os.path.join(tempfile.gettempdir(), "vestrim-bench"),
                    help="where the corpora and the output go (default: %(default)s)")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--cpu", type=int, default=None, help="pin every run to this core (taskset)")
    a = ap.parse_args()
    programs = [os.path.abspath(p) for p in (a.program or [os.path.join(ROOT, "build", "vestrim")])]
    scratch = os.path.abspath(a.scratch)
    if scratch == ROOT or scratch.startswith(ROOT + os.sep):
        sys.exit("the scratch folder must lie outside the repository")
    for tool in ["/usr/bin/time"] + (["taskset"] if a.cpu is not None else []):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is needed (Debian packages time and util-linux)")
    if not os.path.exists(GENERATOR):
        sys.exit(f"the corpus generator is missing: {GENERATOR}")
    os.makedirs(scratch, exist_ok=True)

    print(f"machine: {os.cpu_count()} cores, {cpu_model()}; pinned to core: "
          f"{a.cpu if a.cpu is not None else 'no'}; median of {a.runs} runs")
    for i, program in enumerate(programs):
        print(f"program {i + 1}: {program}")
    print(f"{'input':30} {'program':>7} {'messages':>8} {'msg/s':>8} {'wall s':>7} {'user s':>7} {'sys s':>7} "
          f"{'peak MiB':>9}")
    folder = None
    for label, args, name in CORPORA:
        if args is not None:
            folder = generate(scratch, label, args)
        runs = [[] for _ in programs]
        for _ in range(a.runs):
            for i, program in enumerate(programs):
                runs[i].append(one_run(program, os.path.join(folder, name), os.path.join(scratch, "out"), a.cpu))
        for i, program_runs in enumerate(runs):
            med = {k: statistics.median(r[k] for r in program_runs) for k in program_runs[0]}
            print(f"{label:30} {i + 1:>7} {program_runs[0]['messages']:>8} {med['rate']:>8.1f} {med['wall']:>7.2f} "
                  f"{med['user']:>7.2f} {med['sys']:>7.2f} {med['peak']:>9.1f}", flush=True)
    print("msg/s is the rate of the SUMMARY line (from the clock's start, after the output folder is made).")


if __name__ == "__main__":
    main()
