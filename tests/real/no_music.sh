#!/usr/bin/env bash
# A program started without Music.mid in its working directory, or on a
# machine without the General MIDI sound font (with "sound-font" as the fifth
# argument), never shows its game window: it reports the error in an
# "Application Error" box and, once the player has dismissed it with Enter,
# ends with exit code 1.
source "$(dirname "$0")/lib.sh"
[ -n "$PROGRAM" ] || fail "no program named"
MISSING=${5:-Music.mid}
SOUND_FONTS=/usr/share/sounds

if [ "$MISSING" = sound-font ]; then
  # The sound fonts' folder is hidden behind an empty one, for the program alone.
  if ! unshare -m --propagation private mount -t tmpfs none "$SOUND_FONTS" 2>/dev/null; then
    skip "cannot hide $SOUND_FONTS in a private mount namespace"
  fi
  start_program() {
    (cd "$WORK" && SDL_AUDIODRIVER=dummy exec unshare -m --propagation private sh -c \
      'mount -t tmpfs none "$1" && exec "$0"' "$BIN_DIR/$PROGRAM" "$SOUND_FONTS") \
      >"$OUT_DIR/$PROGRAM.log" 2>&1 &
    PROG_PID=$!
  }
fi

start_xvfb
# Every window that is created or mapped on the screen, however briefly. A
# property set on the root window shows when the log is listening.
stdbuf -oL xev -root -event substructure -event property >"$OUT_DIR/xev.log" 2>&1 &
HELPER_PIDS+=($!)
xev_listens() {
  xprop -root -f _TOLVAR_PROBE 8s -set _TOLVAR_PROBE ready
  grep -q '^PropertyNotify' "$OUT_DIR/xev.log"
}
wait_until 5000 "xev does not log the screen's windows" xev_listens

if [ "$MISSING" = sound-font ]; then
  prepare_workdir
else
  prepare_workdir Music.mid
fi
start_program

# The box is looked at once it shows its message, then answered with Enter
# for as long as it is open, until the program ends.
box=
box_answered() {
  local id
  program_ended && return 0
  # The box's title is a UTF-8 name, which xdotool's search does not read.
  id=$(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) "Application Error".*/\1/p' | head -n1)
  if [ -n "$id" ] && window_viewable "$id"; then
    if [ -z "$box" ]; then
      wait_until 5000 "the error box shows no message" text_shown "$id" box
      box=$id
    fi
    timeout 5 xdotool windowfocus --sync "$id" key Return 2>/dev/null || true
  fi
  WHY="error box: ${box:-none seen}"
  return 1
}
wait_until 15000 "$PROGRAM did not end" box_answered
wait_exit 1000
note "$PROGRAM ended with exit code $PROG_RC; output: $(tr '\n' ' ' <"$OUT_DIR/$PROGRAM.log")"

[ "$PROG_RC" -eq 1 ] || fail "$PROGRAM ended with exit code $PROG_RC, expected 1"
[ -n "$box" ] || fail "no \"Application Error\" box was shown"
if [ "$MISSING" = sound-font ]; then
  grep -q "sound font" "$OUT_DIR/$PROGRAM.log" || fail "the report does not name the sound font"
fi

# No window but the error box was ever mapped, and no window of the game
# window's size was even created: read once xev has logged all up to a last
# probe.
probes=$(grep -c '^PropertyNotify' "$OUT_DIR/xev.log")
xprop -root -f _TOLVAR_PROBE 8s -set _TOLVAR_PROBE done
xev_caught_up() { [ "$(grep -c '^PropertyNotify' "$OUT_DIR/xev.log")" -gt "$probes" ]; }
wait_until 5000 "xev does not log the last probe" xev_caught_up
mapped=$(awk '/^MapNotify/ { getline; sub(/.*window /, ""); sub(/,.*/, ""); print }' "$OUT_DIR/xev.log" | sort -u)
[ -n "$mapped" ] || fail "the window log saw no window at all; it cannot be trusted"
box_hex=$(printf '0x%x' "$box")
for w in $mapped; do
  [ "$(printf '0x%x' "$w")" = "$box_hex" ] || fail "a window other than the error box was shown: $w (see $OUT_DIR/xev.log)"
done
! grep -q "width $WIN_W, height $WIN_H" "$OUT_DIR/xev.log" ||
  fail "a $WIN_W x $WIN_H window was created (see $OUT_DIR/xev.log)"
note "PASS: $PROGRAM without $MISSING"
