// From SDL's key codes to the games' virtual-key codes. Letters give one code
// whatever the case; the keys named here give the code of the same key on a
// PC keyboard; every other key gives none and is ignored.
#include "toolkit/platform/SdlKeys.h"

#include <SDL_keycode.h>

#include "toolkit/VirtualKeys.h"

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

}  // namespace

int VirtualKeyFromSdl(int k) {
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

}  // namespace tk
