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
  local geometry=$1 log=$2
  shift 2
  x_server_start "$log" Xvfb -screen 0 "$geometry" -nolisten tcp "$@" || return 1
  XVFB_PID=$X_SERVER_PID
}

# The same for any X server that takes -displayfd (Xorg with the dummy
# driver, say):
#
#   x_server_start LOGFILE COMMAND [ARGS...]
#
# Sets X_SERVER_PID instead of XVFB_PID.
x_server_start() {
  local log=$1 name=$2 fdfile deadline
  shift
  fdfile=$(mktemp "${TMPDIR:-/tmp}/tolvar-xvfb.XXXXXX") || return 1
  "$@" -displayfd 3 3>"$fdfile" >"$log" 2>&1 &
  X_SERVER_PID=$!
  deadline=$(($(date +%s%3N) + 10000))
  # The number is complete once its line has ended.
  until [ "$(wc -l <"$fdfile")" -ge 1 ]; do
    if ! kill -0 "$X_SERVER_PID" 2>/dev/null; then
      echo "$name did not start (see $log)" >&2
      rm -f "$fdfile"
      return 1
    fi
    if [ "$(date +%s%3N)" -ge $deadline ]; then
      echo "$name gave no display number within 10 s (see $log)" >&2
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
