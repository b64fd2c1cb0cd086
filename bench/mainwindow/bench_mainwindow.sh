#!/usr/bin/env bash
# Start-up benchmark of the main program, on a display of its own (Xvfb and a
# window manager) in a fresh temporary home:
#   - milliseconds from the process start to the main window shown, once with
#     the browser preload and once without it (a prepared loading state 2 skips it);
#   - resident memory of the main process after 10 s idle;
#   - CPU time the main process used during 10 s of idle, as % of one core.
# Targets: shown within 1500 ms without the preload, under 150 MB resident,
# under 1 % idle CPU. Usage: bench_mainwindow [runs] (default 3).
set -u
program_dir=${TB_PROGRAM_DIR:-@TB_PROGRAM_DIR@}
runs=${1:-3}

if [ -z "${TB_BENCH_INNER:-}" ]; then
  export TB_BENCH_INNER=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    openbox >/dev/null 2>&1 & wm=$!
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
      sleep 0.1
    done
    bash "$0" "$@"; rc=$?
    kill $wm 2>/dev/null
    exit $rc' "$0" "$@"
fi

export QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 TB_PLUGIN_SERVER_PORT=0
product=$(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(next(iter(d["Software"].values()))["SoftwareName"])' \
  "@PROJECT_SOURCE_DIR@/src/resources/editions/Velmora.json" 2>/dev/null || echo "Panel Conductor")

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# one_run SKIP_PRELOAD: prints the time to the window shown (ms); leaves $pid running.
one_run() {
  home=$(mktemp -d)
  export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config \
         XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/run
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  if [ "$1" = skip ]; then
    mkdir -p "$XDG_DATA_HOME/VelMora/TessaBoard/config"
    printf '[TessaBoardLoadingState]\nLoadingState=2\n' \
      > "$XDG_DATA_HOME/VelMora/TessaBoard/config/TessaBoardConfig.ini"
  fi
  start=$(now_ms)
  "$program_dir/PanelConductor" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 3000); do
    xdotool search --onlyvisible --name "^$product\$" >/dev/null 2>&1 && break
    sleep 0.005
  done
  echo $(( $(now_ms) - start ))
}

finish() { kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$home"; }

result=$(mktemp)
for mode in preload skip; do
  times=()
  for _ in $(seq "$runs"); do
    one_run $mode > "$result"
    times+=("$(cat "$result")")
    finish
  done
  echo "window shown ($mode): ${times[*]} ms"
done

one_run skip > "$result"
rm -f "$result"
sleep 10
rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
before=$(cpu_ticks "$pid")
sleep 10
after=$(cpu_ticks "$pid")
hz=$(getconf CLK_TCK)
echo "resident memory after 10 s idle: $(( rss / 1024 )) MB"
awk -v t=$(( after - before )) -v hz="$hz" 'BEGIN { printf "idle CPU over 10 s: %.2f %% of one core\n", 100 * t / hz / 10 }'
finish
