#!/usr/bin/env bash
# The comparison at equal core budgets: for each budget K, our server with K network
# threads against K relay processes with the rooms split between them, each server pinned
# to cores FIRST_CPU..FIRST_CPU+K-1 and the generator pinned to every other core. The load
# grows with K (LOADS gives rooms:rate per core), each cell runs REPS times, interleaved
# over budgets, loads and peers so the shared machine's noise falls on all alike. Every run
# records the machine's load average. JSON lines go to results/, then the medians print.
#   bench/peers/cores.sh
# Env: CORES ("1 2 4"), LOADS ("100:8 100:14 100:20", per core), REPS (3),
# SECONDS_PER_RUN (10), PEERS ("ws qagame"), FIRST_CPU (0), GEN_WORKERS (generator
# processes; default one per generator core, at most 12).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cores="${CORES:-1 2 4}" loads="${LOADS:-100:8 100:14 100:20}" reps="${REPS:-3}" secs="${SECONDS_PER_RUN:-10}"
peers="${PEERS:-ws qagame}" first="${FIRST_CPU:-0}"
total="$(nproc)"
mkdir -p "$here/results"
out="$here/results/cores-$(date -u +%Y%m%dT%H%M%SZ).jsonl"

# "a-b" for the server's K cores, the rest as a list for the generator.
generator_cpus() {
  local k="$1" cpus=() c
  for ((c = 0; c < total; c++)); do ((c >= first && c < first + k)) || cpus+=("$c"); done
  (IFS=,; echo "${cpus[*]}")
}

for k in $cores; do
  ((first + k < total)) || { echo "cores.sh: $k cores from cpu $first leave none for the generator" >&2; exit 2; }
done
for rep in $(seq 1 "$reps"); do
  for k in $cores; do
    server_cpus="$first-$((first + k - 1))"
    gen_cpus="$(generator_cpus "$k")"
    workers="${GEN_WORKERS:-$(((total - k) < 12 ? total - k : 12))}"
    for load in $loads; do
      rooms=$((${load%%:*} * k)) rate="${load##*:}"
      for peer in $peers; do
        echo "rep $rep/$reps: $k cores, $peer rooms=$rooms rate=$rate (load $(cut -d' ' -f1 /proc/loadavg))" >&2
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
