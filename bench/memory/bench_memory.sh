#!/usr/bin/env bash
# Memory benchmark of the main program, on a display of its own (Xvfb and a
# window manager) in a fresh temporary home, with a virtual deck attached:
# 10 s after the start, the resident memory (RSS) of the main process, the part
# of it in shared libraries, and the memory of its helper processes (the
# browser engine's, any plugin's): their RSS summed, which counts the pages
# they share once per process, and their PSS summed, which shares those pages
# out (among every process mapping them, other programs' on the machine too, so
# it moves with what else runs). Medians over the runs.
# Reference, a peer desktop host in Python on the same machine: 82.5 MB main
# process. Target: under 120 MB main process.
# Usage: bench_memory [runs] (default 3).
set -u
program_dir=${TB_PROGRAM_DIR:-@TB_PROGRAM_DIR@}
runs=${1:-3}

source_dir="@PROJECT_SOURCE_DIR@"
. "$source_dir/bench/benchdisplay.sh"


mains=() libs=() helpers=() shares=() counts=()
for _ in $(seq "$runs"); do
  home=$(mktemp -d)
  export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config \
         XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/run
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  "$program_dir/VirtualDeck" --headless --serial VD1 --log "$home/deck.log" </dev/null >"$home/deck.out" 2>&1 &
  deck=$!
  for _ in $(seq 200); do grep -q "ready VD1" "$home/deck.out" && break; sleep 0.05; done
  "$program_dir/PanelConductor" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 3000); do
    xdotool search --onlyvisible --name "^$product" >/dev/null 2>&1 && break
    sleep 0.005
  done
  sleep 10
  grep -q '"cmd":"open"' "$home/deck.log" 2>/dev/null || echo "warning: the deck was not opened" >&2
  mains+=("$(status_kb "$pid" VmRSS)")
  libs+=("$(awk '/^[0-9a-f]+-/ {lib = ($6 ~ /\.so/)} lib && /^Rss:/ {s += $2} END {print s + 0}' "/proc/$pid/smaps")")
  sum=0 pss=0 n=0
  for h in $(descendants "$pid"); do
    r=$(status_kb "$h" VmRSS); [ -n "$r" ] || continue
    p=$(awk '$1 == "Pss:" {print $2}' "/proc/$h/smaps_rollup" 2>/dev/null)
    sum=$(( sum + r )); pss=$(( pss + ${p:-0} )); n=$(( n + 1 ))
  done
  helpers+=("$sum") shares+=("$pss") counts+=("$n")
  kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  kill -TERM "$deck" 2>/dev/null; wait "$deck" 2>/dev/null
  rm -rf "$home"
done

mib() { awk -v k="$1" 'BEGIN {printf "%.1f MiB (%.1f MB)", k / 1024, k * 1.024 / 1000}'; }
echo "main process RSS 10 s after start, deck attached: $(mib "$(median "${mains[@]}")")  [runs: ${mains[*]} KiB]"
echo "  of it in shared libraries: $(mib "$(median "${libs[@]}")")"
echo "helper processes, $(median "${counts[@]}") of them: RSS summed $(mib "$(median "${helpers[@]}")"), PSS summed $(mib "$(median "${shares[@]}")")"
echo "reference: a peer desktop host in Python, 82.5 MB main process; target: under 120 MB"
