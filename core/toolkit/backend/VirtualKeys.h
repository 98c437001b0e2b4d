// Virtual-key codes: the numbers the games' key handlers and key table use,
// one per physical key, whatever the keyboard layout writes on it. The
// backend maps its own key codes to these (platform/SdlKeys.cpp).
#pragma once

#include <array>
#include <cstdint>

// One flag per virtual-key code, 1 while the key is held.
using KeyTableType = std::array<std::uint8_t, 256>;

namespace vk {
constexpr int Back = 8;
constexpr int Tab = 9;
constexpr int Clear = 12;  // keypad 5 without NumLock
constexpr int Enter = 13;
constexpr int Shift = 16;
constexpr int Control = 17;
constexpr int Menu = 18;  // Alt
constexpr int Pause = 19;
constexpr int Capital = 20;  // Caps Lock
constexpr int Escape = 27;
constexpr int Space = 32;
constexpr int Prior = 33;  // Page Up
constexpr int Next = 34;   // Page Down
constexpr int End = 35;
constexpr int Home = 36;
constexpr int Left = 37;
constexpr int Up = 38;
constexpr int Right = 39;
constexpr int Down = 40;
constexpr int Snapshot = 44;  // Print Screen
constexpr int Insert = 45;
constexpr int Delete = 46;
constexpr int Digit0 = 48;  // '0'..'9' follow
constexpr int A = 65;       // 'A'..'Z' follow
constexpr int C = 67;
constexpr int P = 80;
constexpr int V = 86;
constexpr int LWin = 91;
constexpr int RWin = 92;
constexpr int Apps = 93;
constexpr int Numpad0 = 96;  // Numpad1..Numpad9 follow
constexpr int Multiply = 106;
constexpr int Add = 107;
constexpr int Subtract = 109;
constexpr int Decimal = 110;
constexpr int Divide = 111;
constexpr int F1 = 112;  // F2..F24 follow
constexpr int F2 = 113;
constexpr int F13 = 124;
constexpr int NumLock = 144;
constexpr int Scroll = 145;
constexpr int Oem1 = 186;       // ;:
constexpr int OemPlus = 187;    // =+
constexpr int OemComma = 188;   // ,<
constexpr int OemMinus = 189;   // -_
constexpr int OemPeriod = 190;  // .>
constexpr int Oem2 = 191;       // /?
constexpr int Oem3 = 192;       // `~
constexpr int Oem4 = 219;       // [{
constexpr int Oem5 = 220;       // \|
constexpr int Oem6 = 221;       // ]}
constexpr int Oem7 = 222;       // '"
constexpr int Oem102 = 226;     // the key between left Shift and Z of 102-key keyboards
}  // namespace vk
