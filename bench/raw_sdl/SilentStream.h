// The audio stream a game with music keeps open, for the bare SDL floors: the
// games' format (22050 Hz, float stereo, blocks of 512 frames, as
// kAudioBlockFrames in core/toolkit/Backend.h; written out, as these programs
// use SDL alone), playing silence.
#pragma once

#include <SDL.h>

#include <cstring>

namespace bench {

inline void Silence(void*, Uint8* stream, int len) {
  std::memset(stream, 0, static_cast<std::size_t>(len));
}

// Opens and starts the stream once SDL's audio has started; 0, with SDL's
// error, when none opens.
inline SDL_AudioDeviceID OpenSilentStream() {
  SDL_AudioSpec want{}, have{};
  want.freq = 22050;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 512;
  want.callback = Silence;
  const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (dev != 0) SDL_PauseAudioDevice(dev, 0);
  return dev;
}

}  // namespace bench
