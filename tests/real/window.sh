#!/usr/bin/env bash
# Start-up of a game window as the player sees it: one borderless 720 x 510
# window at its place on a 1024 x 768 screen, sky-blue border, the start
# picture in the arena, the row of buttons, the window's class and icon for the
# desktop, and Esc ending the program with exit code 0.
source "$(dirname "$0")/lib.sh"
[ -n "$PROGRAM" ] || fail "no program named"

launch_game
note "window $WIN of $PROGRAM is up"

# Place, size and frame.
info=$(xwininfo -id "$WIN")
geometry() { echo "$info" | sed -n "s/^ *$1: *//p"; }
x=$(geometry 'Absolute upper-left X')
y=$(geometry 'Absolute upper-left Y')
w=$(geometry 'Width')
h=$(geometry 'Height')
border=$(geometry 'Border width')
[ "$x,$y" = "$WIN_X,$WIN_Y" ] || fail "window at $x,$y, expected $WIN_X,$WIN_Y"
[ "$w x $h" = "$WIN_W x $WIN_H" ] || fail "window is $w x $h, expected $WIN_W x $WIN_H"
[ "$border" = 0 ] || fail "window has a border of $border pixels"
xwininfo -id "$WIN" -children | grep -q 'Parent window id: .*(the root window)' ||
  fail "the window is not a top-level window of its own"

# The decoration hint: flags with bit 1 (decorations) set and no decorations.
hints=$(xprop -id "$WIN" _MOTIF_WM_HINTS)
[[ $hints == *"= 0x"* ]] || fail "the window has no decoration hint: $hints"
read -r flags _ decorations _ < <(echo "${hints#*= }" | tr -d ',')
[ $((flags & 2)) -ne 0 ] && [ $((decorations)) -eq 0 ] ||
  fail "the window asks for a frame: $hints"
# Fixed size: the player cannot resize it.
sizes=$(xprop -id "$WIN" WM_NORMAL_HINTS)
echo "$sizes" | grep -q "minimum size: $WIN_W by $WIN_H" && echo "$sizes" | grep -q "maximum size: $WIN_W by $WIN_H" ||
  fail "the window's size is not fixed at $WIN_W x $WIN_H: $sizes"
check_window_identity

# What the screen shows. The first paint may follow the map by a moment.
wait_arena Start.bmp start 5000
keep start

[ "$(screen_pixel start 0 0)" = "$ROOT_COLOUR" ] || fail "root window colour not set, the screenshots cannot be trusted"
[ "$(pixel start 5 5)" = "$SKY" ] || fail "client 5,5 is $(pixel start 5 5), expected sky blue $SKY"
# Sky-blue border left, top and right of the arena, the band below it and the
# strip under the buttons.
read -r arena_x arena_y arena_w arena_h <<<"$ARENA"
arena_bottom=$((arena_y + arena_h))
read -r _ row_top _ row_h <<<"$START"
for rect in "0 0 $WIN_W $arena_y" "0 $arena_y $arena_x $arena_h" \
  "$((arena_x + arena_w)) $arena_y $((WIN_W - arena_x - arena_w)) $arena_h" \
  "0 $arena_bottom $WIN_W $((row_top - arena_bottom))" \
  "0 $((row_top + row_h)) $WIN_W $((WIN_H - row_top - row_h))"; do
  n=$(count_other start $rect "$SKY")
  [ "$n" -eq 0 ] || fail "$n pixels of the window background rectangle ($rect) are not sky blue"
done

# The buttons and fields of the bottom row all have the same grey face; the
# sample lies just inside each control's left edge, clear of its caption,
# halfway down.
[ -n "${ROW:-}" ] || fail "the layout has no row of controls for $PROGRAM"
face=
for control in $ROW; do
  read -r left top _ height <<<"${!control}"
  x=$((left + 4))
  y=$((top + height / 2))
  c=$(pixel start $x $y)
  [ "$c" != "$SKY" ] || fail "no button face at client $x,$y ($control): the background shows"
  read -r r g b <<<"$c"
  spread=$(printf '%s\n' $((r - g)) $((g - b)) $((r - b)) | tr -d - | sort -n | tail -1)
  [ "$spread" -le 24 ] || fail "button face at client $x,$y ($control) is $c, not grey"
  [ -z "$face" ] || [ "$face" = "$c" ] || fail "button faces differ: $face and $c"
  face=$c
done
note "border sky blue, Start.bmp in the arena, button faces $face"

quit_with_escape
xdotool search --name "^$PROGRAM\$" >/dev/null 2>&1 && fail "the window is still there after Esc"
note "PASS: $PROGRAM window"
