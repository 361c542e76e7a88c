#!/usr/bin/env python3
"""Large data: one run of a two-variable experiment (population 500, 5 genes,
head 10, functions +-*/, 10 generations) at each case count, timed with
/usr/bin/time -v: CPU seconds, peak memory (maximum resident set) and node
evaluations per second, where a node evaluation is one function of an
expressed tree at one case, counted over every chromosome of every listed
generation (the work a walk without the gene-value cache does). With
--threads, each case count is run on each number of threads (gep-lab run
--jobs), with wall seconds and the speed-up over the first, and the runs must
write the same report and result line.

    bench/large_data.py --gep-lab build/release/gep-lab --cases 1000,10000,100000
    bench/large_data.py --gep-lab build/release/gep-lab --cases 100000 --threads 1,2
"""

import hashlib

import argparse
import os
import re
import subprocess
import sys
import tempfile

HEAD = 10
GENES = 5
ARITY = {"+": 2, "-": 2, "*": 2, "/": 2}
TAIL = HEAD + 1
GENE_LENGTH = HEAD + TAIL


def write_experiment(folder, cases):
    """Cases of a and b from a fixed sequence; a target no run meets in 10 generations."""
    state = 12345
    with open(os.path.join(folder, "data.csv"), "w") as data:
        data.write("a,b,y\n")
        for _ in range(cases):
            state = (state * 1103515245 + 12345) % 2**31
            a = (state % 20001) / 2000.0 - 5.0
            state = (state * 1103515245 + 12345) % 2**31
            b = (state % 20001) / 2000.0 - 5.0
            data.write(f"{a!r},{b!r},{a * a * a / 3.7 + a * b - 1.9 * b!r}\n")
    with open(os.path.join(folder, "experiment.toml"), "w") as experiment:
        experiment.write(f'population_size = 500\ngenes = {GENES}\nhead_length = {HEAD}\n'
                         'functions = "+-*/"\ngenerations = 10\ncases = "data.csv"\n')


def functions_in_tree(gene):
    """Functions of the level-order tree at the start of `gene`."""
    needed, position, functions = 1, 0, 0
    while position < needed:
        arity = ARITY.get(gene[position], 0)
        functions += 1 if arity else 0
        needed += arity
        position += 1
    return functions


def node_evaluations(report, cases):
    total = 0
    row = re.compile(r"^([-+*/ab]{%d})-\[" % (GENES * GENE_LENGTH))
    with open(report) as lines:
        for line in lines:
            match = row.match(line)
            if not match:
                continue
            chromosome = match.group(1)
            for gene in range(GENES):
                total += functions_in_tree(chromosome[gene * GENE_LENGTH:(gene + 1) * GENE_LENGTH])
    return total * cases


def seconds(clock):
    """Seconds of a time's "h:mm:ss" or "m:ss.ss"."""
    total = 0.0
    for part in clock.split(":"):
        total = total * 60 + float(part)
    return total


def measure(gep_lab, cases, seed, threads):
    with tempfile.TemporaryDirectory() as folder:
        write_experiment(folder, cases)
        report = os.path.join(folder, "report.txt")
        timed = subprocess.run(
            ["/usr/bin/time", "-v", gep_lab, "run", "--seed", str(seed), "--jobs", str(threads),
             "--experiment", os.path.join(folder, "experiment.toml"), "--report", report],
            capture_output=True, text=True, check=True)
        figures = dict(re.findall(r"^\s*(.+?): (\S+)$", timed.stderr, re.MULTILINE))
        cpu = float(figures["User time (seconds)"]) + float(figures["System time (seconds)"])
        wall = seconds(figures["Elapsed (wall clock) time (h:mm:ss or m:ss)"])
        peak = int(figures["Maximum resident set size (kbytes)"]) / 1024.0
        nodes = node_evaluations(report, cases)
        with open(report, "rb") as written:
            digest = hashlib.sha256(written.read()).hexdigest()
        result = timed.stdout.strip().splitlines()[-1]
    return {"cpu": cpu, "system": float(figures["System time (seconds)"]), "wall": wall,
            "peak": peak, "rate": nodes / cpu, "result": result, "report": digest}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--gep-lab", required=True)
    parser.add_argument("--cases", default="1000,10000,100000")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--threads", default="1", help="threads of each run, e.g. 1,2")
    options = parser.parse_args()
    threads = [int(count) for count in options.threads.split(",")]
    print("| cases | threads | wall s | CPU s (system) | peak memory | node evaluations/CPU s "
          "| wall speed-up |")
    print("|---|---|---|---|---|---|---|")
    same = True
    for cases in [int(count) for count in options.cases.split(",")]:
        first = None
        for count in threads:
            run = measure(options.gep_lab, cases, options.seed, count)
            first = first or run
            same = same and (run["result"], run["report"]) == (first["result"], first["report"])
            print(f"| {cases:,} | {count} | {run['wall']:.2f} | {run['cpu']:.2f} "
                  f"({run['system']:.2f}) | {run['peak']:,.0f} MiB | {run['rate'] / 1e6:,.0f} M "
                  f"| {first['wall'] / run['wall']:.2f}x |")
            print(run["result"][:160], file=sys.stderr)
    if not same:
        sys.exit("the runs on other numbers of threads wrote another report or result")


if __name__ == "__main__":
    main()
