#!/usr/bin/env bash
# Start-up benchmark of the main program, on a display of its own (Xvfb and a
# window manager) in a fresh temporary home, with a virtual deck attached:
#   - milliseconds from the process start to the main window shown and to the
#     first key image on the deck, with 1 and with 300 profiles, and with 1
#     without the browser preload (a prepared loading state 2 skips it); the
#     three cases take turns in every round (each round starting with the next
#     case), so a change of the machine's load falls on all of them; medians
#     over the rounds, median against median, with each case's slowest and
#     fastest round; the cost of each profile beyond the first. Every start is
#     a fresh process in a fresh home: nothing is kept but the system's own
#     file cache;
#   - forced disk syncs (fsync, fdatasync) of a start, with 1 and 300 profiles,
#     counted by strace -c where it is installed;
#   - resident memory of the main process and of its helper processes 10 s
#     after the start, and the CPU time both used over the next 30 s of idle.
# Memory is printed in MiB (1 MiB = 1024 KiB = 1048576 bytes).
# Targets: each profile beyond the first costs under 1 ms and no sync; under
# 120 MiB resident for the main process; under 1 % idle CPU.
# Usage: bench_mainwindow [rounds] (default 5).
set -u
program_dir=${TB_PROGRAM_DIR:-@TB_PROGRAM_DIR@}
runs=${1:-5}

source_dir="@PROJECT_SOURCE_DIR@"
. "$source_dir/bench/benchdisplay.sh"
model="TessaBoard[428V4]"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# The main process and every process below it.
cpu_ticks() { local t=0 p; for p in "$@"; do t=$(( t + $(awk '{print $14 + $15}' "/proc/$p/stat" 2>/dev/null || echo 0) )); done; echo $t; }
rss_kb() { local t=0 p; for p in "$@"; do t=$(( t + $(status_kb "$p" VmRSS || true) + 0 )); done; echo $t; }

# prepare PROFILES [skip]: a fresh home with that many profiles of the deck's
# model and the deck attached ($deck runs; its log is $deck_log).
prepare() {
  home=$(mktemp -d)
  export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config \
         XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/run
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  local root="$XDG_DATA_HOME/VelMora/TessaBoard"
  mkdir -p "$root/config"
  printf '[TessaBoardCurrentDevice]\nDevice=%s\n' "$model" > "$root/config/TessaBoardConfig.ini"
  [ "${2:-}" = skip ] && printf '[TessaBoardLoadingState]\nLoadingState=2\n' >> "$root/config/TessaBoardConfig.ini"
  # A key with a title of its own, so the page has a key image to upload.
  local i key='{"UUID": "com.velmora.tessaboard.system.hotkey", "ActionID": "6f1c2a3b-0000-4000-8000-000000000001", "State": 0, "States": [{"Title": "K1"}]}'
  for i in $(seq "$1"); do
    mkdir -p "$root/profiles/BENCH-$i.sdProfile"
    printf '{"Actions": {"0,0": %s}, "DeviceUUID": "%s", "Name": "Profile %s", "Version": "1.0"}\n' \
      "$key" "$model" "$i" \
      > "$root/profiles/BENCH-$i.sdProfile/manifest.json"
  done
  deck_log=$home/deck.log
  mkfifo "$home/deck.in"
  "$program_dir/VirtualDeck" --headless --serial BENCH --model "$model" --log "$deck_log" \
    < "$home/deck.in" > "$home/deck.out" 2>&1 &
  deck=$!
  exec 9> "$home/deck.in"   # keeps the deck's standard input open
  for _ in $(seq 1000); do grep -q "ready BENCH" "$home/deck.out" 2>/dev/null && break; sleep 0.01; done
}

window_shown() { xdotool search --onlyvisible --name "^$product\$" >/dev/null 2>&1; }
key_image_sent() { grep -q '"cmd":"image"' "$deck_log" 2>/dev/null; }

# one_run PROFILES [skip]: sets $window_ms and $image_ms (ms from the process
# start; "-" when never seen within 60 s); leaves $pid running.
one_run() {
  prepare "$@"
  local start end
  start=$(now_ms)
  "$program_dir/PanelConductor" >/dev/null 2>&1 &
  pid=$!
  window_ms=- image_ms=-
  end=$(( start + ${TB_BENCH_WAIT_MS:-60000} ))
  while [ "$(now_ms)" -lt "$end" ] && { [ "$window_ms" = - ] || [ "$image_ms" = - ]; }; do
    [ "$window_ms" = - ] && window_shown && window_ms=$(( $(now_ms) - start ))
    [ "$image_ms" = - ] && key_image_sent && image_ms=$(( $(now_ms) - start ))
    sleep 0.005
  done
}

finish() {
  kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  exec 9>&-
  kill -TERM "$deck" 2>/dev/null; wait "$deck" 2>/dev/null
  rm -rf "$home"
}

modes=(1 300 "1 skip")
label_of() { case $1 in "1 skip") echo "1 profile, no browser preload" ;; 1) echo "1 profile" ;; *) echo "$1 profiles" ;; esac; }
spread() { printf '%s\n' "$@" | grep -v '^-$' | sort -n | awk 'NR == 1 {lo = $1} {hi = $1} END {printf "%s-%s", lo, hi}'; }
declare -A windows images
# A first start of each case, not counted, warms the system's file cache for
# all of them alike.
for mode in "${modes[@]}"; do
  # shellcheck disable=SC2086
  one_run $mode
  finish
done
for round in $(seq "$runs"); do
  for k in $(seq 0 $(( ${#modes[@]} - 1 ))); do
    mode=${modes[$(( (round - 1 + k) % ${#modes[@]} ))]}
    # shellcheck disable=SC2086
    one_run $mode
    windows[$mode]="${windows[$mode]:-} $window_ms" images[$mode]="${images[$mode]:-} $image_ms"
    finish
  done
done
declare -A window_median image_median
echo "start-up, $runs alternating rounds (a fresh process and home each): median, slowest-fastest round (every round)"
for mode in "${modes[@]}"; do
  # shellcheck disable=SC2086
  window_median[$mode]=$(median ${windows[$mode]}) image_median[$mode]=$(median ${images[$mode]})
  # shellcheck disable=SC2086
  printf '%-32s window shown %6s ms (%s;%s), first key image %6s ms (%s;%s)\n' "$(label_of "$mode"):" \
    "${window_median[$mode]}" "$(spread ${windows[$mode]})" "${windows[$mode]}" \
    "${image_median[$mode]}" "$(spread ${images[$mode]})" "${images[$mode]}"
done
awk -v a="${window_median[1]}" -v b="${window_median[300]}" \
  'BEGIN { printf "each profile beyond the first: %.2f ms (target under 1 ms), median against median\n", (b - a) / 299 }'
awk -v a="${window_median[1]}" -v b="${window_median[1 skip]}" -v c="${image_median[1]}" -v d="${image_median[1 skip]}" \
  'BEGIN { printf "without the browser preload: window shown %+.0f ms, first key image %+.0f ms, median against median\n", b - a, d - c }'

# Forced syncs of one start, the main process and its helpers, until the window is shown.
if command -v strace >/dev/null; then
  for profiles in 1 300; do
    prepare "$profiles"
    strace -f -c -e trace=fsync,fdatasync -o "$home/strace.txt" "$program_dir/PanelConductor" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1200); do window_shown && break; sleep 0.05; done
    sleep 1
    main=$(pgrep -P "$pid" -x PanelConductor | head -1)
    [ -n "$main" ] && kill -TERM "$main" 2>/dev/null
    wait "$pid" 2>/dev/null
    syncs=$(awk '$NF == "fsync" || $NF == "fdatasync" {n += $4} END {print n + 0}' "$home/strace.txt")
    echo "forced disk syncs of a start, $profiles profile(s): $syncs"
    pid=
    finish
  done
else
  echo "forced disk syncs: strace is not installed"
fi

one_run 1
sleep 10
procs="$pid $(descendants "$pid")"
helpers=$(descendants "$pid")
# shellcheck disable=SC2086
awk -v m="$(rss_kb "$pid")" -v h="$(rss_kb $helpers)" -v n="$(echo $helpers | wc -w)" \
  'BEGIN { printf "resident memory 10 s after the start: main process %.1f MiB, its %d helper processes %.1f MiB\n", m / 1024, n, h / 1024 }'
# shellcheck disable=SC2086
main_before=$(cpu_ticks "$pid") all_before=$(cpu_ticks $procs)
sleep 30
# shellcheck disable=SC2086
main_after=$(cpu_ticks "$pid") all_after=$(cpu_ticks $procs)
hz=$(getconf CLK_TCK)
awk -v m=$(( main_after - main_before )) -v a=$(( all_after - all_before )) -v hz="$hz" \
  'BEGIN { printf "idle CPU over 30 s: main process %.2f %%, with its helpers %.2f %% of one core\n", 100 * m / hz / 30, 100 * a / hz / 30 }'
finish
