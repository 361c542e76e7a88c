#!/usr/bin/env bash
# Runs a gep-lab study on a Slurm cluster: one job array whose tasks each run
# one contiguous shard of the seed range, then one job, started only when every
# shard succeeded, that merges the shards into a single summary.
set -euo pipefail

usage() {
  cat <<'TEXT'
Usage: slurm-study.sh --runs N --shards K --out DIR [options] [-- SBATCH_OPTION...]

Submits seeds S..S+N-1 as a job array of K tasks (task I runs
`gep-lab batch --shard I/K` into DIR/shard-I.jsonl) and a job that runs after
all of them succeeded and writes `gep-lab summarize` of the shards to
DIR/summary.txt. Job logs go to DIR/logs/.

  --runs N             number of seeds in the study
  --first-seed S       first seed (default 1)
  --shards K           number of array tasks, each one contiguous slice of the seeds
  --out DIR            output folder (created; must be visible from every node)
  --gep-lab PATH       gep-lab binary, at a path every node can read
                       (default: build/release/gep-lab of this checkout)
  --cpus-per-task C    cores per shard, passed to gep-lab as --jobs (default 1)
  --partition P        Slurm partition for every job
  --time T             time limit per job, in any form sbatch accepts
  --force              replace the shards and summary of an earlier study in DIR
  --wait               return only when the study has finished; the exit status
                       is 0 when DIR/summary.txt was written
  -h, --help           show this text
Everything after `--` is passed to both sbatch calls (e.g. --account=NAME).
TEXT
}

fail() {
  echo "slurm-study.sh: $*" >&2
  exit 2
}

# Prints a decimal whole number from the smallest to the largest without its
# leading zeros, which bash arithmetic would take for octal; refuses anything else.
decimal() {  # option, value, smallest, largest
  [[ $2 =~ ^0*([0-9]{1,10})$ ]] && (((10#${BASH_REMATCH[1]}) >= $3 && (10#${BASH_REMATCH[1]}) <= $4)) ||
    fail "$1 must be a whole number from $3 to $4, not '$2'"
  echo $((10#${BASH_REMATCH[1]}))
}

runs="" first_seed=1 shards="" out="" cpus=1 force=0 wait=0
gep_lab="$(cd "$(dirname "$0")/.." && pwd)/build/release/gep-lab"
common=()  # sbatch options shared by the array and the summary job
while [ "$#" -gt 0 ]; do
  case $1 in
    --runs | --first-seed | --shards | --out | --gep-lab | --cpus-per-task | --partition | --time)
      [ "$#" -ge 2 ] || fail "$1 needs a value"
      case $1 in
        --runs) runs=$2 ;;
        --first-seed) first_seed=$2 ;;
        --shards) shards=$2 ;;
        --out) out=$2 ;;
        --gep-lab) gep_lab=$2 ;;
        --cpus-per-task) cpus=$2 ;;
        --partition) common+=("--partition=$2") ;;
        --time) common+=("--time=$2") ;;
      esac
      shift 2 ;;
    --force) force=1; shift ;;
    --wait) wait=1; shift ;;
    -h | --help) usage; exit 0 ;;
    --) shift; common+=("$@"); break ;;
    *) fail "unknown option '$1' (see --help)" ;;
  esac
done

[ -n "$runs" ] || fail "--runs is required"
[ -n "$shards" ] || fail "--shards is required"
[ -n "$out" ] || fail "--out is required"
first_seed=$(decimal --first-seed "$first_seed" 0 4294967295)
runs=$(decimal --runs "$runs" 1 4294967296)
shards=$(decimal --shards "$shards" 1 "$runs")
cpus=$(decimal --cpus-per-task "$cpus" 1 4096)
[ $((first_seed + runs - 1)) -le 4294967295 ] ||
  fail "seeds $first_seed to $((first_seed + runs - 1)) pass the largest seed, 4294967295"
# A backslash in an sbatch --output path turns off the %a and %% patterns we rely on.
[[ $out != *\\* ]] || fail "--out must not contain a backslash: '$out'"
command -v sbatch >/dev/null || fail "sbatch not found: run this on a Slurm submit host"

# Jobs start in other working directories, on other machines: hand them absolute paths.
case $gep_lab in
  */*) gep_lab="$(realpath -m -- "$gep_lab")"
       [ -x "$gep_lab" ] || fail "gep-lab binary not found or not executable: '$gep_lab'" ;;
esac
out="$(realpath -m -- "$out")"

# A study folder holds one study. Its record, study.txt, is written before
# anything is submitted, so a second study cannot slip in while the first
# one's jobs are still queued.
mkdir -p -- "$out/logs" || fail "cannot create the study folder '$out'"
earlier=()
for existing in "$out"/shard-*.jsonl "$out"/shard-*.jsonl.partial "$out/summary.txt" \
  "$out/study.txt"; do
  [ -e "$existing" ] && earlier+=("$existing")
done
if [ "${#earlier[@]}" -gt 0 ]; then
  [ "$force" = 1 ] || fail "'$out' already holds a study (${earlier[0]}); use --force to replace it"
  # Even --force leaves a study alone while its jobs could still write into the folder.
  earlier_jobs=$(sed -n 's/^.* job \([0-9][0-9]*\)$/\1/p' "$out/study.txt" 2>/dev/null | paste -sd, -)
  if [ -n "$earlier_jobs" ] &&
    [ -n "$(squeue --noheader --jobs="$earlier_jobs" --format=%i 2>/dev/null)" ]; then
    fail "the earlier study's jobs $earlier_jobs are still queued or running; scancel them first"
  fi
  rm -f -- "${earlier[@]}"
fi
last_seed=$((first_seed + runs - 1))
printf 'seeds %s to %s in %s shards\n' "$first_seed" "$last_seed" "$shards" >"$out/study.txt"

# The job scripts take every path as an argument, so no path is ever parsed by a shell.
cat >"$out/logs/shard.sbatch" <<'JOB'
#!/bin/bash
# Arguments: gep-lab, first seed, runs, shards, cores, output folder.
set -eu
index=${SLURM_ARRAY_TASK_ID:?not started as a job array task}
# A requeued task (preempted, its node lost, or `scontrol requeue`) goes on
# with the runs its earlier start left in the partial file: --resume. --force:
# the study script has already claimed the folder, and a task requeued after
# it had published its shard finds that shard here.
exec "$1" batch --first-seed "$2" --runs "$3" --shard "$index/$4" --jobs "$5" \
  --out "$6/shard-$index.jsonl" --force --resume --quiet
JOB
cat >"$out/logs/summarize.sbatch" <<'JOB'
#!/bin/bash
# Arguments: gep-lab, output folder, shard files. The summary appears whole or not at all.
set -eu
gep_lab=$1 out=$2
shift 2
"$gep_lab" summarize "$@" >"$out/summary.txt.partial"
mv -f -- "$out/summary.txt.partial" "$out/summary.txt"
JOB

logs="${out//%/%%}/logs"  # sbatch reads % in --output as a pattern
# --requeue: a task stopped by the cluster starts again and resumes; its log
# goes on rather than starting afresh.
if ! array_id=$(sbatch --parsable --job-name=gep-study --array="1-$shards" --requeue \
  --open-mode=append --cpus-per-task="$cpus" --output="$logs/shard-%a.out" "${common[@]}" \
  "$out/logs/shard.sbatch" "$gep_lab" "$first_seed" "$runs" "$shards" "$cpus" "$out"); then
  rm -f -- "$out/study.txt"
  fail "the shard job array was not accepted"
fi
array_id=${array_id%%;*}  # a federated cluster appends ";cluster"

shard_files=()
for ((index = 1; index <= shards; index++)); do shard_files+=("$out/shard-$index.jsonl"); done
# Without --kill-on-invalid-dep a failed shard leaves the summary job pending forever.
if ! summary_id=$(sbatch --parsable --job-name=gep-study-summary --dependency="afterok:$array_id" \
  --kill-on-invalid-dep=yes --output="$logs/summarize.out" "${common[@]}" \
  "$out/logs/summarize.sbatch" "$gep_lab" "$out" "${shard_files[@]}"); then
  scancel "$array_id" || true  # shards nobody would summarise
  fail "the summary job was not accepted; cancelled job array $array_id"
fi
summary_id=${summary_id%%;*}

printf 'shard array job %s\nsummary job %s\n' "$array_id" "$summary_id" >>"$out/study.txt"
echo "Submitted seeds $first_seed to $last_seed as job array $array_id ($shards shards)" \
  "and summary job $summary_id."
echo "Summary: $out/summary.txt"

[ "$wait" = 1 ] || exit 0
# Both jobs must leave the queue: a failed shard cancels the summary job while
# other shards may still be running.
failures=0
while :; do
  if ! queued=$(squeue --noheader --jobs="$array_id,$summary_id" --format=%i 2>/dev/null); then
    # squeue fails once both jobs are purged from the controller; a failure of
    # the whole queue listing is worth a retry, for about five minutes.
    if ! queued=$(squeue --noheader --format=%i); then
      failures=$((failures + 1))
      [ "$failures" -lt 60 ] || { echo "slurm-study.sh: gave up waiting: squeue keeps failing" >&2; exit 1; }
      sleep 5
      continue
    fi
    queued=$(grep -E "^($array_id|$summary_id)(_|$)" <<<"$queued" || true)
  fi
  failures=0
  [ -z "$queued" ] && break
  sleep 2
done
if [ -e "$out/summary.txt" ]; then
  cat -- "$out/summary.txt"
  exit 0
fi
echo "slurm-study.sh: the study failed; see the logs in $out/logs" >&2
exit 1
