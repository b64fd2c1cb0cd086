# Shared pieces of the whole-program test scripts; sourced, never run.
# Each script runs inside tb-test-env.sh (a fresh home of its own).
prog="$TB_PROGRAM_DIR/PanelConductor"
root="$XDG_DATA_HOME/VelMora/TessaBoard"
ini="$root/config/TessaBoardConfig.ini"
pids=()

logs() { cat "$root"/logs/log-*.txt 2>/dev/null; }
log_has() { logs | grep -qF -- "$1"; }
# The program's own log goes with a failure: a rare one is then explained.
fail() { echo "FAIL: $*" >&2; logs >&2; exit 1; }
cleanup() { for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done; }
trap cleanup EXIT

# poll ROUNDS CMD...: runs CMD every 50 ms until it succeeds or the rounds are up.
poll() {
  local rounds=$1
  shift
  for _ in $(seq "$rounds"); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}
# wait_until CMD...: polls for up to WAIT_S seconds (10 unless the script or the
# call says otherwise): a guard against hangs, not a timing.
wait_until() { poll $(( ${WAIT_S:-10} * 20 )) "$@"; }
# wait_long CMD...: the same for up to 60 s.
wait_long() { poll 1200 "$@"; }

stop() {  # SIGTERM, then the exit code must be 0
  kill -TERM "$1"
  local rc
  wait "$1"; rc=$?
  [ "$rc" = 0 ] || fail "exit code $rc after SIGTERM"
}

ini_value() {  # ini_value SECTION KEY: '<missing>' when absent
  python3 - "$ini" "$1" "$2" <<'PY'
import configparser, sys
c = configparser.RawConfigParser(strict=False, interpolation=None)
c.optionxform = str
c.read(sys.argv[1], encoding='latin-1')
print(c.get(sys.argv[2], sys.argv[3], fallback='<missing>'))
PY
}
