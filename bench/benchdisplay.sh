# Shared by the whole-program benchmarks, sourced after they set source_dir:
# the benchmark runs again on a display of its own (Xvfb and a window manager)
# in the environment the program runs in there, finds the product name, and
# reads the processes and memory of what it started.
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

export QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 TB_PLUGIN_SERVER_PORT=0 TB_DEVICE_BACKEND=virtual
product=$(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(next(iter(d["Software"].values()))["SoftwareName"])' \
  "$source_dir/src/resources/editions/Velmora.json" 2>/dev/null || echo "Panel Conductor")

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
# Every process below a process (its helpers), depth first.
descendants() { local p; for p in $(pgrep -P "$1"); do echo "$p"; descendants "$p"; done; }
# A field of a process's status in KiB ("VmRSS"); empty once it has gone.
status_kb() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status" 2>/dev/null; }
