// From SDL's key events to the games' virtual-key codes. Letters give one
// code whatever the case; the keys named here give the code of the same key on
// a PC keyboard; a key that writes no Latin letter gives the code of its place
// on a US keyboard; every other key gives none and is ignored.
#include "toolkit/platform/sdl/SdlKeys.h"

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include "toolkit/backend/VirtualKeys.h"

namespace tk {
namespace {

struct KeyPair {
  SDL_Keycode sdl;
  int vk;
};

constexpr KeyPair kNamedKeys[] = {
    {SDLK_BACKSPACE, vk::Back},
    {SDLK_TAB, vk::Tab},
    {SDLK_RETURN, vk::Enter},
    {SDLK_KP_ENTER, vk::Enter},
    {SDLK_LSHIFT, vk::Shift},
    {SDLK_RSHIFT, vk::Shift},
    {SDLK_LCTRL, vk::Control},
    {SDLK_RCTRL, vk::Control},
    {SDLK_LALT, vk::Menu},
    {SDLK_RALT, vk::Menu},
    {SDLK_PAUSE, vk::Pause},
    {SDLK_CAPSLOCK, vk::Capital},
    {SDLK_ESCAPE, vk::Escape},
    {SDLK_SPACE, vk::Space},
    {SDLK_PAGEUP, vk::Prior},
    {SDLK_PAGEDOWN, vk::Next},
    {SDLK_END, vk::End},
    {SDLK_HOME, vk::Home},
    {SDLK_LEFT, vk::Left},
    {SDLK_UP, vk::Up},
    {SDLK_RIGHT, vk::Right},
    {SDLK_DOWN, vk::Down},
    {SDLK_PRINTSCREEN, vk::Snapshot},
    {SDLK_INSERT, vk::Insert},
    {SDLK_DELETE, vk::Delete},
    {SDLK_LGUI, vk::LWin},
    {SDLK_RGUI, vk::RWin},
    {SDLK_APPLICATION, vk::Apps},
    {SDLK_KP_0, vk::Numpad0},
    {SDLK_KP_MULTIPLY, vk::Multiply},
    {SDLK_KP_PLUS, vk::Add},
    {SDLK_KP_MINUS, vk::Subtract},
    {SDLK_KP_PERIOD, vk::Decimal},
    {SDLK_KP_DIVIDE, vk::Divide},
    {SDLK_NUMLOCKCLEAR, vk::NumLock},
    {SDLK_SCROLLLOCK, vk::Scroll},
    {SDLK_SEMICOLON, vk::Oem1},
    {SDLK_EQUALS, vk::OemPlus},
    {SDLK_COMMA, vk::OemComma},
    {SDLK_MINUS, vk::OemMinus},
    {SDLK_PERIOD, vk::OemPeriod},
    {SDLK_SLASH, vk::Oem2},
    {SDLK_BACKQUOTE, vk::Oem3},
    {SDLK_LEFTBRACKET, vk::Oem4},
    {SDLK_BACKSLASH, vk::Oem5},
    {SDLK_RIGHTBRACKET, vk::Oem6},
    {SDLK_QUOTE, vk::Oem7},
};

// The keypad with NumLock off: the keys printed under the digits.
constexpr KeyPair kKeypadWithoutNumLock[] = {
    {SDLK_KP_0, vk::Insert}, {SDLK_KP_1, vk::End},         {SDLK_KP_2, vk::Down},
    {SDLK_KP_3, vk::Next},   {SDLK_KP_4, vk::Left},        {SDLK_KP_5, vk::Clear},
    {SDLK_KP_6, vk::Right},  {SDLK_KP_7, vk::Home},        {SDLK_KP_8, vk::Up},
    {SDLK_KP_9, vk::Prior},  {SDLK_KP_PERIOD, vk::Delete},
};

// The keys that write characters, by their place on a US keyboard.
struct PlacePair {
  SDL_Scancode place;
  int vk;
};

constexpr PlacePair kUsPlaces[] = {
    {SDL_SCANCODE_MINUS, vk::OemMinus},
    {SDL_SCANCODE_EQUALS, vk::OemPlus},
    {SDL_SCANCODE_LEFTBRACKET, vk::Oem4},
    {SDL_SCANCODE_RIGHTBRACKET, vk::Oem6},
    {SDL_SCANCODE_BACKSLASH, vk::Oem5},
    {SDL_SCANCODE_NONUSHASH, vk::Oem5},
    {SDL_SCANCODE_SEMICOLON, vk::Oem1},
    {SDL_SCANCODE_APOSTROPHE, vk::Oem7},
    {SDL_SCANCODE_GRAVE, vk::Oem3},
    {SDL_SCANCODE_COMMA, vk::OemComma},
    {SDL_SCANCODE_PERIOD, vk::OemPeriod},
    {SDL_SCANCODE_SLASH, vk::Oem2},
    {SDL_SCANCODE_NONUSBACKSLASH, vk::Oem102},
};

int FromKeycode(int k) {
  if (k >= SDLK_a && k <= SDLK_z) return vk::A + (k - SDLK_a);
  if (k >= SDLK_0 && k <= SDLK_9) return vk::Digit0 + (k - SDLK_0);
  if (k >= SDLK_F1 && k <= SDLK_F12) return vk::F1 + (k - SDLK_F1);
  if (k >= SDLK_F13 && k <= SDLK_F24) return vk::F13 + (k - SDLK_F13);
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return vk::Numpad0 + 1 + (k - SDLK_KP_1);
  for (const KeyPair& p : kNamedKeys) {
    if (p.sdl == k) return p.vk;
  }
  return -1;
}

// Only keys that write characters: the others have a keycode of their own.
int FromUsPlace(int s) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return vk::A + (s - SDL_SCANCODE_A);
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return vk::Digit0 + 1 + (s - SDL_SCANCODE_1);
  if (s == SDL_SCANCODE_0) return vk::Digit0;
  for (const PlacePair& p : kUsPlaces) {
    if (p.place == s) return p.vk;
  }
  return -1;
}

}  // namespace

int VirtualKeyFromSdl(int keycode, int scancode, bool numLock) {
  if (!numLock) {
    for (const KeyPair& p : kKeypadWithoutNumLock) {
      if (p.sdl == keycode) return p.vk;
    }
  }
  const int key = FromKeycode(keycode);
  return key >= 0 ? key : FromUsPlace(scancode);
}

}  // namespace tk
