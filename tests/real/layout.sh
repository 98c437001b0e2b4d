# shellcheck shell=bash disable=SC2034  # read by lib.sh and the test scripts
# The games' window as the real-window tests see it: the one place where a
# script finds a control's rectangle. The forms set these values
# (core/PlayForm.cpp, solo/Form1.cpp, duel/Form1.cpp); the headless tests
# check every line here against them (PlayFormTest, SoloRulesTest and
# DuelRulesTest), so a control moved there fails until it is moved here too.
# Only NAME=value lines, comments and blank lines: the C++ tests read the file.
# Rectangles are client pixels, "LEFT TOP WIDTH HEIGHT".

# The test screen, and the window's client size and place on it.
SCREEN_W=1024
SCREEN_H=768
WIN_W=720
WIN_H=510
WIN_X=148
WIN_Y=112
# The size that the rule centres on the primary monitor: the window's place is
# its corner plus ((W - PLACED_W * scale) / 2, (H - PLACED_H * scale) / 2).
PLACED_W=728
PLACED_H=544

# The arena box, the same in both games.
ARENA="10 10 700 450"

# tolvar. ROW names its buttons and fields from left to right.
TOLVAR_ROW="NEW_GAME START LEVEL CLOCK SCORE LIVES PAUSE QUIT"
TOLVAR_NEW_GAME="10 470 70 30"
TOLVAR_START="90 470 50 30"
TOLVAR_LEVEL="150 470 110 30"
TOLVAR_CLOCK="270 470 50 30"
TOLVAR_SCORE="330 470 130 30"
TOLVAR_LIVES="470 470 100 30"
TOLVAR_PAUSE="580 470 60 30"
TOLVAR_QUIT="650 470 60 30"
# The banner's two lines.
TOLVAR_BANNER1="8 96 705 136"
TOLVAR_BANNER2="8 248 703 136"

# tolvarduo. RED_PLAYER and BLUE_PLAYER are the players' names beside the score.
TOLVARDUO_ROW="NEW_GAME START RED_PLAYER SCORE BLUE_PLAYER PAUSE QUIT"
TOLVARDUO_NEW_GAME="10 470 70 30"
TOLVARDUO_START="90 470 60 30"
TOLVARDUO_RED_PLAYER="160 470 170 30"
TOLVARDUO_SCORE="330 470 60 30"
TOLVARDUO_BLUE_PLAYER="390 470 170 30"
TOLVARDUO_PAUSE="570 470 60 30"
TOLVARDUO_QUIT="640 470 70 30"
