// Which virtual-key code a key gives, whatever layout is active: the games'
// keys C, V and P work where the layout writes Cyrillic or Greek letters, and
// the keypad steers with NumLock off.
#include <SDL_keycode.h>
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include "toolkit/backend/VirtualKeys.h"
#include "toolkit/platform/sdl/SdlKeys.h"

namespace {

// Feeds a table of key presses to tk::VirtualKeyFromSdl and compares each result with the code its
// row wants. A row pairs what the layout writes with where the key sits, so the rows pin which of
// the two decides. SDLK_c on SDL_SCANCODE_I must still give vk::C, while 0x441, a Cyrillic letter,
// must give vk::C through its place, SDL_SCANCODE_C.
TEST(SdlKeys, TheLayoutsLetterOrElseTheKeysPlaceOnAUsKeyboard) {
  const struct {
    const char* what;
    // For a key that writes a character, SDL's keycode is the Unicode code point, so bare values
    // such as 0x43C can stand beside the SDLK_ names.
    int keycode;
    SDL_Scancode place;
    // Decides the keypad's digits and period: SDLK_KP_4 wants vk::Left when false and vk::Numpad0
    // + 4 when true.
    bool numLock;
    // -1 when neither the character nor the place yields a code.
    int want;
  } cases[] = {
      {"Latin c", SDLK_c, SDL_SCANCODE_C, true, vk::C},
      {"Latin c where a US keyboard has another letter", SDLK_c, SDL_SCANCODE_I, true, vk::C},
      {"Russian с on the C key", 0x441, SDL_SCANCODE_C, true, vk::C},
      {"Russian м on the V key", 0x43C, SDL_SCANCODE_V, true, vk::V},
      {"Russian з on the P key", 0x437, SDL_SCANCODE_P, true, vk::P},
      {"Greek ψ on the C key", 0x3C8, SDL_SCANCODE_C, true, vk::C},
      {"Greek π on the P key", 0x3C0, SDL_SCANCODE_P, true, vk::P},
      {"Russian ж on the ; key", 0x436, SDL_SCANCODE_SEMICOLON, true, vk::Oem1},
      {"French é on the 2 key", 0xE9, SDL_SCANCODE_2, true, vk::Digit0 + 2},
      {"Czech ě on the 2 key", 0x11B, SDL_SCANCODE_2, true, vk::Digit0 + 2},
      {"Czech é on the 0 key", 0xE9, SDL_SCANCODE_0, true, vk::Digit0},
      {"German ß on the - key", 0xDF, SDL_SCANCODE_MINUS, true, vk::OemMinus},
      {"F2", SDLK_F2, SDL_SCANCODE_F2, true, vk::F2},
      {"Space", SDLK_SPACE, SDL_SCANCODE_SPACE, true, vk::Space},
      {"Left arrow", SDLK_LEFT, SDL_SCANCODE_LEFT, false, vk::Left},
      {"keypad 4 without NumLock", SDLK_KP_4, SDL_SCANCODE_KP_4, false, vk::Left},
      {"keypad 6 without NumLock", SDLK_KP_6, SDL_SCANCODE_KP_6, false, vk::Right},
      {"keypad 5 without NumLock", SDLK_KP_5, SDL_SCANCODE_KP_5, false, vk::Clear},
      {"keypad . without NumLock", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, false, vk::Delete},
      {"keypad 4 with NumLock", SDLK_KP_4, SDL_SCANCODE_KP_4, true, vk::Numpad0 + 4},
      {"keypad . with NumLock", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, true, vk::Decimal},
      {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, false, vk::Enter},
      {"a media key", SDLK_AUDIOMUTE, SDL_SCANCODE_AUDIOMUTE, true, -1},
      {"a character on a key no US keyboard has", 0x441, SDL_SCANCODE_INTERNATIONAL1, true, -1},
  };
  for (const auto& c : cases) {
    // EXPECT rather than ASSERT, so one failing row does not hide those after it.
    EXPECT_EQ(tk::VirtualKeyFromSdl(c.keycode, c.place, c.numLock), c.want) << c.what;
  }
}

}  // namespace
