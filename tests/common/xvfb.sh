# shellcheck shell=bash
# Starts a private Xvfb for the real-window tests and the benchmarks. With
# -displayfd the server picks a free display number itself and writes it once
# it accepts clients, so two runs at the same time never race for a number.
#
#   xvfb_start GEOMETRY LOGFILE [Xvfb options...]
#
# Sets XVFB_PID, exports DISPLAY and drops XAUTHORITY; the caller stops the
# server. Returns 1, with the reason on stderr, when the server does not come
# up within 10 s.
xvfb_start() {
  local geometry=$1 log=$2 fdfile deadline
  shift 2
  fdfile=$(mktemp "${TMPDIR:-/tmp}/tolvar-xvfb.XXXXXX") || return 1
  Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp "$@" 3>"$fdfile" >"$log" 2>&1 &
  XVFB_PID=$!
  deadline=$(($(date +%s%3N) + 10000))
  # The number is complete once its line has ended.
  until [ "$(wc -l <"$fdfile")" -ge 1 ]; do
    if ! kill -0 "$XVFB_PID" 2>/dev/null; then
      echo "Xvfb did not start (see $log)" >&2
      rm -f "$fdfile"
      return 1
    fi
    if [ "$(date +%s%3N)" -ge $deadline ]; then
      echo "Xvfb gave no display number within 10 s (see $log)" >&2
      rm -f "$fdfile"
      return 1
    fi
    sleep 0.05
  done
  DISPLAY=:$(head -n1 "$fdfile")
  export DISPLAY
  unset XAUTHORITY
  rm -f "$fdfile"
}
