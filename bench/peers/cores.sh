#!/usr/bin/env bash
# The comparison at equal core budgets: for each budget K, our server with K network
# threads against K relay processes with the rooms split between them, each server pinned
# to the first K cores of the pool and the generator pinned to the rest of the pool. The load
# grows with K (LOADS gives rooms:rate per core), each cell runs REPS times, interleaved
# over budgets, loads and peers so the shared machine's noise falls on all alike. Every run
# records the machine's load average, also printed as it starts. JSON lines go to results/,
# then the medians print. Runs unattended; each run takes about SECONDS_PER_RUN + 15 s.
#   bench/peers/cores.sh
#   CPUS=0-4 CORES="1 2" bench/peers/cores.sh          # a shared machine's benchmark cores
# Env: CORES ("1 2 4"), LOADS ("100:8 100:14 100:20", per core), REPS (3),
# SECONDS_PER_RUN (10), PEERS ("ws qagame"; a path to an adapter folder works too),
# CPUS (the pool, as a taskset list: "0-4", "0,2,4-7"; default every core), GEN_WORKERS
# (generator processes; default one per generator core, at most 12).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
usage="usage: [CPUS=0-14] [CORES=\"1 2 4 8\"] [LOADS=\"100:8 100:14 100:20\"] [REPS=3] [SECONDS_PER_RUN=10] [PEERS=\"ws qagame\"] bench/peers/cores.sh"
[[ $# -eq 0 ]] || { echo "$usage" >&2; exit 2; }
cores="${CORES:-1 2 4}" loads="${LOADS:-100:8 100:14 100:20}" reps="${REPS:-3}" secs="${SECONDS_PER_RUN:-10}"
peers="${PEERS:-ws qagame}"
mkdir -p "$here/results"
out="$here/results/cores-$(date -u +%Y%m%dT%H%M%SZ).jsonl"

# The pool's cores, one per word, from a taskset list.
pool=()
for part in $(echo "${CPUS:-0-$(($(nproc) - 1))}" | tr ',' ' '); do
  [[ "$part" =~ ^([0-9]+)(-([0-9]+))?$ ]] || { echo "cores.sh: CPUS: '$part' is no core or range" >&2; echo "$usage" >&2; exit 2; }
  for ((c = BASH_REMATCH[1]; c <= ${BASH_REMATCH[3]:-${BASH_REMATCH[1]}}; c++)); do pool+=("$c"); done
done
total=${#pool[@]}

list() { (IFS=,; echo "$*"); }
server_cpus() { list "${pool[@]:0:$1}"; }
generator_cpus() { list "${pool[@]:$1}"; }

for k in $cores; do
  ((k < total)) || { echo "cores.sh: $k cores for the server leave none of the pool (${total} cores) for the generator" >&2; exit 2; }
done
runs=$((reps * $(wc -w <<<"$cores") * $(wc -w <<<"$loads") * $(wc -w <<<"$peers")))
echo "cores.sh: $runs runs of ${secs} s (about $((runs * (secs + 15) / 60)) min), pool ${pool[*]}, results in $out" >&2
for rep in $(seq 1 "$reps"); do
  for k in $cores; do
    server_cpus="$(server_cpus "$k")"
    gen_cpus="$(generator_cpus "$k")"
    workers="${GEN_WORKERS:-$(((total - k) < 12 ? total - k : 12))}"
    for load in $loads; do
      rooms=$((${load%%:*} * k)) rate="${load##*:}"
      for peer in $peers; do
        echo "rep $rep/$reps: $k cores ($server_cpus, generator $gen_cpus), $peer rooms=$rooms rate=$rate (load $(cut -d' ' -f1-3 /proc/loadavg))" >&2
        if line="$(SERVER_CPUS="$server_cpus" GEN_CPUS="$gen_cpus" SHARDS="$k" THREADS="$k" \
          "$here/run.sh" "$peer" "$rooms" "$rate" "$secs" --workers "$workers" --json)"; then
          echo "${line%\}},\"cores\":$k,\"server_cpus\":\"$server_cpus\"}" >>"$out"
        else
          echo "{\"peer\":\"$peer\",\"cores\":$k,\"rooms\":$rooms,\"rate\":$rate,\"failed\":true}" >>"$out"
        fi
      done
    done
  done
done
echo "raw runs: $out" >&2
node "$here/loadgen/summarize.js" "$out"
