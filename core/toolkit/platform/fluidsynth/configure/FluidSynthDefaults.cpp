// Built and run at configure time (see ../CMakeLists.txt): prints the sound
// font that FluidSynth loads when none is named, as this system's FluidSynth
// was built to.
#include <fluidsynth.h>

#include <cstdio>

int main() {
  fluid_settings_t* settings = new_fluid_settings();
  char* name = nullptr;
  if (settings != nullptr &&
      fluid_settings_dupstr(settings, "synth.default-soundfont", &name) == FLUID_OK && name) {
    std::fputs(name, stdout);
  }
  fluid_free(name);
  if (settings != nullptr) delete_fluid_settings(settings);
  return 0;
}
