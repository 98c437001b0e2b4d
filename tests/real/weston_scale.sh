#!/usr/bin/env bash
# tolvar under weston with its output at scale 2: the window takes the
# output's pixels instead of being stretched by the compositor, so what it
# shows is exactly the picture at scale 1 with each pixel doubled: the start,
# a new game begun by a click on NOVÁ HRA, and the game lost with the desktop
# through the banner's letters (scaled_game in lib.sh). The pictures at scale
# 1 are taken first, under weston at scale 1 in the same run.
source "$(dirname "$0")/lib.sh" "$1" "$2" "$3" tolvar

command -v compare >/dev/null 2>&1 || skip "ImageMagick's compare is not installed"

# weston at $1 on a screen of its own, 1024 x 768 of the desktop's units,
# and the game on it.
on_weston() {
  stop_weston
  stop_pid "$XVFB_PID"
  SCREEN_W=$((1024 * $1))
  SCREEN_H=$((768 * $1))
  start_xvfb
  start_weston "$1"
  use_scale "$1"
  scaled_game start_wayland_program
}

prepare_workdir
on_weston 1
note "scale 1: the start, a new game and the lost game taken"
on_weston 2
note "PASS: at scale 2 the window shows the output's pixels, each pixel doubled"
