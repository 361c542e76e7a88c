#!/usr/bin/env bash
# Runs a small study through scripts/slurm-study.sh on a one-node Slurm
# cluster started here on localhost, and checks that its summary equals one
# local `gep-lab batch` over the same seeds. Installs Slurm and munge from
# Debian when missing (install-deps.sh --slurm). Every daemon runs as a plain
# background process of this script, with its state in a temporary folder, and
# is stopped on exit.
#
# Usage: test-slurm.sh BUILD_DIR   (the build folder holding gep-lab)
set -euo pipefail

[ "$#" -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
gep_lab="$(realpath -- "$1")/gep-lab"
[ -x "$gep_lab" ] || { echo "test-slurm.sh: no gep-lab in '$1'" >&2; exit 2; }
study_script="$(cd "$(dirname "$0")" && pwd)/slurm-study.sh"
# Shards long enough (several seconds each) to be requeued while they run.
first_seed=101 runs=24000 shards=4

if [ "$(id -u)" -ne 0 ]; then
  # slurmd starts job steps as their owner, which takes root.
  echo "test-slurm.sh: the one-node cluster runs as root; skipped" >&2
  exit 0
fi
"$(dirname "$0")/install-deps.sh" --slurm

work=$(mktemp -d)
chmod 755 "$work"  # munged checks that its socket's folder is traversable
mkdir -p "$work"/{state,spool,log}
export SLURM_CONF="$work/slurm.conf"
socket="$work/munge.sock"
node=ci1
pids=()
study_pid=""

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# The controller takes the port, the node daemon the next one.
port=""
for _ in $(seq 50); do
  candidate=$((20000 + 2 * (RANDOM % 20000)))
  port_free "$candidate" && port_free $((candidate + 1)) && { port=$candidate; break; }
done
[ -n "$port" ] || { echo "test-slurm.sh: found no free port pair" >&2; exit 1; }

show_logs() {
  for log in "$work"/log/*.log "$work"/study*/logs/*.out; do
    [ -e "$log" ] && { echo "== $log"; tail -n 20 -- "$log"; }
  done
}

# Cancels the jobs first and waits for their step daemons to end, which would
# otherwise outlive slurmd; then stops the daemons, newest first.
stop_cluster() {
  local status=$?
  set +e
  trap '' PIPE  # a closed output must not cut the clean-up short
  [ "$status" -eq 0 ] || show_logs >&2
  [ -z "$study_pid" ] || kill "$study_pid" 2>/dev/null
  if [ "${#pids[@]}" -ge 2 ] && kill -0 "${pids[1]}" 2>/dev/null; then
    scancel --partition=debug
    for _ in $(seq 100); do
      [ -z "$(squeue --noheader)" ] && ! compgen -G "$work/spool/${node}_*" >/dev/null && break
      sleep 0.1
    done
  fi
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  for _ in $(seq 50); do
    alive=0
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [ "$alive" = 0 ] && break
    sleep 0.2
  done
  [ "$alive" = 0 ] || kill -9 "${pids[@]}" 2>/dev/null
  rm -rf -- "$work"
  exit "$status"
}
trap stop_cluster EXIT
# Bash skips the exit trap when a signal kills it: turn the usual ones into exits.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 141' PIPE
trap 'exit 143' TERM

mungekey -c -k "$work/munge.key"
munged -F --key-file="$work/munge.key" --socket="$socket" --pid-file="$work/munged.pid" \
  --log-file="$work/log/munged.log" --seed-file="$work/munged.seed" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S "$socket" ] && break; sleep 0.1; done
munge -S "$socket" -n | unmunge -S "$socket" >/dev/null

cat >"$SLURM_CONF" <<CONF
ClusterName=ci
SlurmctldHost=localhost
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
# cred_expire also holds a requeued job back that long (120 s by default).
AuthInfo=socket=$socket,cred_expire=10
SlurmctldPort=$port
SlurmdPort=$((port + 1))
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
MailProg=/bin/true
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MinJobAge=5
NodeName=$node NodeHostname=localhost NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=debug Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
slurmctld -D -f "$SLURM_CONF" >/dev/null 2>&1 &
pids+=($!)
slurmd -N "$node" -D -f "$SLURM_CONF" >/dev/null 2>&1 &
pids+=($!)
for i in $(seq 60); do
  [ "$(sinfo --noheader --nodes="$node" --format=%t 2>/dev/null)" = idle ] && break
  [ "$i" -lt 60 ] || { echo "test-slurm.sh: the node never became idle" >&2; exit 1; }
  sleep 0.5
done

# A space in the folder checks that every path survives quoting on its way into the jobs.
study="$work/study out"
# In the background, so that a signal reaches the clean-up at once.
timeout 600 "$study_script" --runs "$runs" --first-seed "$first_seed" --shards "$shards" \
  --out "$study" --gep-lab "$gep_lab" --time 10 --wait >/dev/null &
study_pid=$!

# Requeue shard 1 once it has written runs, as a preemption or a failed node
# would: Slurm stops it with SIGTERM and starts it again, and it must go on
# from its partial file.
requeued=0
for _ in $(seq 1200); do
  array_id=$(sed -n 's/^shard array job \([0-9][0-9]*\)$/\1/p' "$study/study.txt" 2>/dev/null || true)
  if [ -n "$array_id" ] && [ -s "$study/shard-1.jsonl.partial" ]; then
    scontrol requeue "${array_id}_1" && requeued=1
    break
  fi
  sleep 0.05
done
[ "$requeued" = 1 ] || { echo "test-slurm.sh: shard 1 could not be requeued while it ran" >&2; exit 1; }
wait "$study_pid"
grep -q "^gep-lab batch: stopped by SIGTERM after [0-9]* of $((runs / shards)) runs;" \
  "$study/logs/shard-1.out" ||
  { echo "test-slurm.sh: shard 1 was not stopped mid-way by its requeue" >&2; exit 1; }

for ((index = 1; index <= shards; index++)); do
  [ -s "$study/shard-$index.jsonl" ] || { echo "test-slurm.sh: shard $index is missing" >&2; exit 1; }
done
drop_timing() { grep -v '^Runs per second:' || true; }
diff <(drop_timing <"$study/summary.txt") \
  <("$gep_lab" batch --first-seed "$first_seed" --runs "$runs" --quiet | drop_timing) ||
  { echo "test-slurm.sh: the cluster's summary differs from a local batch" >&2; exit 1; }

# The finished study's folder is refused without --force, before anything is submitted.
status=0
"$study_script" --runs "$runs" --shards "$shards" --out "$study" --gep-lab "$gep_lab" \
  >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] && [ -z "$(squeue --noheader)" ] ||
  { echo "test-slurm.sh: an existing study was not refused (status $status)" >&2; exit 1; }

echo "test-slurm.sh: seeds $first_seed to $((first_seed + runs - 1)) in $shards shards on Slurm" \
  "match a local batch"
