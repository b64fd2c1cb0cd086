#!/usr/bin/env bash
# Memory and idle benchmark, on a display of its own (Xvfb and a window
# manager), each run in a fresh temporary home. Four subjects, in alternating
# rounds (the order turns every round):
#   - the main program with a virtual deck attached and one key of the echo
#     test plugin;
#   - the same with the browser preload skipped (a prepared loading state 2),
#     which gives the preload's share;
#   - two references: a plain Qt Widgets window, and a Qt window with one web
#     view (bench/references/memory_plain and memory_webview).
# Read 10 s after the start, and again after 60 s of a key retitled once a
# second (the plugin's setTitle; the references retitle a label): RSS with its
# anonymous, file-backed and shared-memory parts (/proc/PID/status) and PSS
# (smaps_rollup), of the main process only. Between the two, an idle window
# (nothing retitled): wake-ups per second (voluntary and involuntary context
# switches of every thread) and CPU in % of one core (the threads' run time
# from schedstat). Medians over the rounds, the spread in brackets; the
# program's threads that woke most in the last round are listed.
# Targets: 10 s after start RSS <= 120 MiB, anonymous <= 24 MiB; after the 60 s
# of retitling under 5 MiB more; idle <= 10 wake-ups/s and <= 0.2 % of a core.
# Nothing is cached between runs: every run starts in a new home.
# Usage: bench_memory [rounds] (default 3). TB_BENCH_IDLE_S: idle window (10).
set -u
program_dir=${TB_PROGRAM_DIR:-@TB_PROGRAM_DIR@}
references=${TB_BENCH_REFERENCES:-@CMAKE_BINARY_DIR@/bench/references}
rounds=${1:-3}
idle_s=${TB_BENCH_IDLE_S:-10}
retitle_s=60

source_dir="@PROJECT_SOURCE_DIR@"
. "$source_dir/bench/benchdisplay.sh"
model="TessaBoard[428V4]"
fixtures=$source_dir/tests/fixtures
[ -d "$fixtures/plugins/node_modules/ws" ] || { echo "run scripts/prepare.sh first (the echo plugin needs ws)" >&2; exit 1; }

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# Sleeps until MS milliseconds after $start.
sleep_until() { local left=$(( $1 - ($(now_ms) - start) )); [ "$left" -gt 0 ] && sleep "$(awk -v m="$left" 'BEGIN {print m / 1000}')"; }
# Context switches of every thread of a process, summed.
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^(non)?voluntary_ctxt_switches:/ {s += $2} END {print s + 0}'; }
# Run time of every thread of a process in ns, summed.
run_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f\n", s}'; }
# "tid name switches" of every thread, for the breakdown.
thread_switches() {
  local t
  for t in /proc/"$1"/task/*; do
    awk -v id="${t##*/}" -v n="$(tr ' ' '_' < "$t/comm" 2>/dev/null)" \
      '/^(non)?voluntary_ctxt_switches:/ {s += $2} END {print id, n, s + 0}' "$t/status" 2>/dev/null
  done
}
# The wake-ups per second of each thread between two thread_switches tables.
thread_rates() {
  awk -v s="$3" 'NR == FNR {a[$1] = $3; next} ($1 in a) {printf "%s\t%.2f\n", $2, ($3 - a[$1]) / s}' \
    <(echo "$1") <(echo "$2") | sort -t$'\t' -k2 -gr | head -10 | awk -F'\t' '{printf "  %-24s %s\n", $1, $2}'
}
# RSS, its anonymous, file and shared-memory parts, and PSS, in KiB.
memory() {
  local rss anon file shm pss
  rss=$(status_kb "$1" VmRSS) anon=$(status_kb "$1" RssAnon) file=$(status_kb "$1" RssFile) shm=$(status_kb "$1" RssShmem)
  pss=$(awk '$1 == "Pss:" {print $2}' "/proc/$1/smaps_rollup" 2>/dev/null)
  echo "${rss:-0} ${anon:-0} ${file:-0} ${shm:-0} ${pss:-0}"
}

# prepare [skip]: a fresh home with one profile whose first key is the echo
# plugin's, the plugin installed, and the deck attached.
prepare() {
  home=$(mktemp -d)
  export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config \
         XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/run
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  local root="$XDG_DATA_HOME/VelMora/TessaBoard"
  mkdir -p "$root/config" "$root/plugins" "$root/profiles/BENCH.sdProfile"
  printf '[TessaBoardCurrentDevice]\nDevice=%s\n' "$model" > "$root/config/TessaBoardConfig.ini"
  [ "${1:-}" = skip ] && printf '[TessaBoardLoadingState]\nLoadingState=2\n' >> "$root/config/TessaBoardConfig.ini"
  cp -r "$fixtures/plugins/com.test.echo.sdPlugin" "$root/plugins/"
  printf '{"Actions": {"0,0": {"UUID": "com.test.echo.act", "ActionID": "6f1c2a3b-0000-4000-8000-0000000000e1", "State": 0, "States": [{"Title": "K1"}]}}, "DeviceUUID": "%s", "Name": "Bench", "Version": "1.0"}\n' \
    "$model" > "$root/profiles/BENCH.sdProfile/manifest.json"
  export TB_TEST_FIXTURES=$fixtures TB_ECHO_LOG=$home/echo.log TB_ECHO_CMD=$home/echo.cmd
  mkfifo "$TB_ECHO_CMD"
  mkfifo "$home/deck.in"
  "$program_dir/VirtualDeck" --headless --serial BENCH --model "$model" --log "$home/deck.log" \
    < "$home/deck.in" > "$home/deck.out" 2>&1 &
  deck=$!
  exec 9> "$home/deck.in"   # keeps the deck's standard input open
  for _ in $(seq 1000); do grep -q "ready BENCH" "$home/deck.out" 2>/dev/null && break; sleep 0.01; done
}

# The echo key's context, from the plugin's log of what it was sent.
echo_context() {
  python3 - "$TB_ECHO_LOG" <<'PY'
import json, sys
for line in open(sys.argv[1], errors="replace"):
    try:
        frame = json.loads(json.loads(line).get("frame") or "null")
    except ValueError:
        continue
    if isinstance(frame, dict) and frame.get("event") == "willAppear":
        print(frame.get("context", ""))
        break
PY
}

# retitle N: one new title a second, N times, for the subject running.
retitle() {
  local i context=
  if [ "$kind" = program ]; then
    context=$(echo_context)
    [ -n "$context" ] || echo "warning: the echo key never appeared; nothing retitled" >&2
  fi
  for i in $(seq "$1"); do
    [ -n "$context" ] && printf '{"event":"setTitle","context":"%s","payload":{"title":"T%05d","target":0}}\n' \
      "$context" "$i" > "$TB_ECHO_CMD"
    sleep_until $(( (10 + idle_s + i) * 1000 ))
  done
}

# one_run SUBJECT: appends its figures to the arrays named after the subject.
one_run() {
  local subject=$1
  case "$subject" in
    program) kind=program; prepare; start=$(now_ms); "$program_dir/PanelConductor" >/dev/null 2>&1 & pid=$! ;;
    nopreload) kind=program; prepare skip; start=$(now_ms); "$program_dir/PanelConductor" >/dev/null 2>&1 & pid=$! ;;
    plain) kind=reference; home=$(mktemp -d); start=$(now_ms)
      "$references/memory_plain" --retitle-from $(( 10 + idle_s )) >/dev/null 2>&1 & pid=$! ;;
    web) kind=reference; home=$(mktemp -d); start=$(now_ms)
      "$references/memory_webview" --retitle-from $(( 10 + idle_s )) >/dev/null 2>&1 & pid=$! ;;
  esac
  sleep_until 10000
  if [ "$kind" = program ] && ! grep -q '"cmd":"open"' "$home/deck.log" 2>/dev/null; then
    echo "warning: the deck was not opened ($subject)" >&2
  fi
  local at10 w0 c0 w1 c1 atend
  at10=$(memory "$pid")
  local t0 t1
  t0=$(thread_switches "$pid") w0=$(switches "$pid") c0=$(run_ns "$pid")
  sleep_until $(( (10 + idle_s) * 1000 ))
  w1=$(switches "$pid") c1=$(run_ns "$pid") t1=$(thread_switches "$pid")
  [ "$kind" = program ] && eval "${subject}_threads=\$(thread_rates \"\$t0\" \"\$t1\" \"\$idle_s\")"
  retitle "$retitle_s"
  atend=$(memory "$pid")
  eval "${subject}_at10+=(\"\$at10\") ${subject}_atend+=(\"\$atend\")"
  eval "${subject}_wakes+=($(awk -v a="$w0" -v b="$w1" -v s="$idle_s" 'BEGIN {printf "%.2f", (b - a) / s}'))"
  eval "${subject}_cpu+=($(awk -v a="$c0" -v b="$c1" -v s="$idle_s" 'BEGIN {printf "%.3f", (b - a) / (s * 1e7)}'))"
  kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  if [ "$kind" = program ]; then
    exec 9>&-
    kill -TERM "$deck" 2>/dev/null; wait "$deck" 2>/dev/null
  fi
  rm -rf "$home"
}

subjects=(program nopreload plain web)
for s in "${subjects[@]}"; do eval "${s}_at10=() ${s}_atend=() ${s}_wakes=() ${s}_cpu=()"; done
for r in $(seq "$rounds"); do
  for i in 0 1 2 3; do
    one_run "${subjects[$(( (i + r - 1) % 4 ))]}"
  done
done

# column N of every line given: the median and the spread, in MiB.
mib_col() {
  local n=$1; shift
  local values=() v
  for v in "$@"; do values+=("$(echo "$v" | awk -v n="$n" '{print $n}')"); done
  local sorted; sorted=$(printf '%s\n' "${values[@]}" | sort -n)
  awk -v m="$(median "${values[@]}")" -v lo="$(echo "$sorted" | head -1)" -v hi="$(echo "$sorted" | tail -1)" \
    'BEGIN {printf "%.1f [%.1f-%.1f]", m / 1024, lo / 1024, hi / 1024}'
}
spread() { local sorted; sorted=$(printf '%s\n' "$@" | sort -n); echo "$(median "$@") [$(echo "$sorted" | head -1)-$(echo "$sorted" | tail -1)]"; }
label() { case "$1" in program) echo "program";; nopreload) echo "program, no preload";; plain) echo "plain Qt window";; web) echo "Qt window, one web view";; esac; }

echo "bench_memory: $rounds round(s), idle window ${idle_s} s, ${retitle_s} s of retitling; MiB, median [min-max]; main process only"
printf '%-26s %-6s %-18s %-18s %-18s %-16s %-18s\n' subject read RSS anonymous file-backed shmem PSS
for s in "${subjects[@]}"; do
  eval "a10=(\"\${${s}_at10[@]}\") aend=(\"\${${s}_atend[@]}\")"
  printf '%-26s %-6s %-18s %-18s %-18s %-16s %-18s\n' "$(label "$s")" "10 s" \
    "$(mib_col 1 "${a10[@]}")" "$(mib_col 2 "${a10[@]}")" "$(mib_col 3 "${a10[@]}")" "$(mib_col 4 "${a10[@]}")" "$(mib_col 5 "${a10[@]}")"
  printf '%-26s %-6s %-18s %-18s %-18s %-16s %-18s\n' "" "+60 s" \
    "$(mib_col 1 "${aend[@]}")" "$(mib_col 2 "${aend[@]}")" "$(mib_col 3 "${aend[@]}")" "$(mib_col 4 "${aend[@]}")" "$(mib_col 5 "${aend[@]}")"
done
for s in program nopreload; do
  eval "a10=(\"\${${s}_at10[@]}\") aend=(\"\${${s}_atend[@]}\")"
  growth=()
  for i in "${!a10[@]}"; do growth+=("$(( $(echo "${aend[$i]}" | awk '{print $1}') - $(echo "${a10[$i]}" | awk '{print $1}') ))"); done
  echo "$(label "$s"): RSS growth over the 60 s of retitling $(awk -v k="$(median "${growth[@]}")" 'BEGIN {printf "%.1f", k / 1024}') MiB (target under 5)"
done
p=$(printf '%s\n' "${program_at10[@]}" | awk '{print $1}'); n=$(printf '%s\n' "${nopreload_at10[@]}" | awk '{print $1}')
pa=$(printf '%s\n' "${program_at10[@]}" | awk '{print $2}'); na=$(printf '%s\n' "${nopreload_at10[@]}" | awk '{print $2}')
# shellcheck disable=SC2086
echo "the preload's share at 10 s: RSS $(awk -v a="$(median $p)" -v b="$(median $n)" 'BEGIN {printf "%.1f", (a - b) / 1024}') MiB, anonymous $(awk -v a="$(median $pa)" -v b="$(median $na)" 'BEGIN {printf "%.1f", (a - b) / 1024}') MiB"
echo "idle, after 10 s, over ${idle_s} s:"
for s in "${subjects[@]}"; do
  eval "w=(\"\${${s}_wakes[@]}\") c=(\"\${${s}_cpu[@]}\")"
  printf '  %-26s wake-ups/s %-22s CPU %% of a core %s\n' "$(label "$s")" "$(spread "${w[@]}")" "$(spread "${c[@]}")"
done
echo "targets: RSS <= 120 MiB and anonymous <= 24 MiB at 10 s; under 5 MiB more after the retitling; idle <= 10 wake-ups/s and <= 0.2 % of a core"
echo "the program's threads that woke most in the idle window (wake-ups/s, last round):"
echo "${program_threads:-}"
echo "without the preload:"
echo "${nopreload_threads:-}"
