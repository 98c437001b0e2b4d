// Whether the system's hand cursor can be shown: a look into the cursor theme
// where SDL's Wayland driver would not look itself.
#include "toolkit/platform/sdl/CursorTheme.h"

#include <SDL.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

namespace tk {
namespace {

std::vector<std::string> Split(const std::string& text, const std::string& separators) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : text) {
    if (separators.find(c) != std::string::npos) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else if (c != ' ' && c != '\t' && c != '\r') {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// libwayland-cursor's folders: XCURSOR_PATH, or its list, "~" being $HOME.
std::vector<std::string> ThemeFolders() {
  const char* path = SDL_getenv("XCURSOR_PATH");
  std::vector<std::string> folders =
      Split(path != nullptr ? path
                            : "~/.local/share/icons:~/.icons:/usr/share/icons:/usr/share/pixmaps:"
                              "~/.cursors:/usr/share/cursors/xorg-x11:/usr/X11R6/lib/X11/icons",
            ":");
  const char* home = SDL_getenv("HOME");
  for (std::string& f : folders) {
    if (f.rfind("~/", 0) == 0) f = std::string(home != nullptr ? home : "") + f.substr(1);
  }
  return folders;
}

bool Exists(const std::string& path) {
  struct stat st = {};
  return stat(path.c_str(), &st) == 0;
}

// Whether theme `name`, or one it inherits, has the hand; `depth` stops a
// theme that inherits itself.
bool ThemeHasHand(const std::string& name, const std::vector<std::string>& folders, int depth) {
  if (depth > 8 || name.empty() || name.find('/') != std::string::npos) return false;
  for (const std::string& f : folders) {
    if (Exists(f + "/" + name + "/cursors/hand1")) return true;
  }
  for (const std::string& f : folders) {
    std::ifstream index(f + "/" + name + "/index.theme");
    for (std::string line; std::getline(index, line);) {
      if (line.rfind("Inherits", 0) != 0) continue;
      const std::size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      for (const std::string& parent : Split(line.substr(eq + 1), ",;")) {
        if (ThemeHasHand(parent, folders, depth + 1)) return true;
      }
    }
  }
  return false;
}

}  // namespace

bool HandCursorAvailable() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || SDL_strcmp(driver, "wayland") != 0) return true;
  SDL_version v;
  SDL_GetVersion(&v);
  if (SDL_VERSIONNUM(v.major, v.minor, v.patch) >= SDL_VERSIONNUM(2, 32, 0)) return true;
  const char* theme = SDL_getenv("XCURSOR_THEME");
  return ThemeHasHand(theme != nullptr && *theme != '\0' ? theme : "default", ThemeFolders(), 0);
}

}  // namespace tk
