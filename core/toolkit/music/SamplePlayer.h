// Plays the rendered tune: the tune at its position, with a gain that rises
// from 0 after a resume, and the sound that goes on after the position has
// left it, each a voice of its own reading the rendered tune where it is: a
// fade after a pause, stop or seek, or the tail after the tune's end. Sound
// starts without a click and dies away without one.
#pragma once

#include <array>
#include <cstdint>

#include "toolkit/music/RenderedTune.h"

namespace tk {

class SamplePlayer {
 public:
  // `tune` outlives the player; `endFrame` is where the tune ends.
  SamplePlayer(RenderedTune& tune, std::int64_t endFrame) : tune_(tune), endFrame_(endFrame) {}

  // Adds `frames` frames to `stereo`: the voices still sounding and, when
  // `playing`, the tune from frame `pos` on, up to its end; `pos` moves on
  // with it. True when the tune reached its end in these frames; its notes go
  // on dying away as its tail, under the restart when one comes.
  bool Render(float* stereo, int frames, bool playing, std::int64_t& pos);
  // The tune starts playing at `pos`: from its very start, which is silence
  // already, at once; anywhere else it fades in.
  void Starting(std::int64_t pos);
  // The tune stops playing at `pos` (paused, stopped or moved): what sounds
  // fades out.
  void Halting(std::int64_t pos);

 private:
  struct Voice {
    std::int64_t pos = 0;
    float gain = 0.0f;
    float step = 0.0f;  // per frame: below 0 fading out, above 0 rising to 1
    bool on = false;
  };
  // Mixes up to `frames` frames of `v` into `stereo`; switches it off when it has ended.
  void MixVoice(Voice& v, float* stereo, int frames);
  void AddVoice(const Voice& v);
  float FadeStep() const { return 1.0f / static_cast<float>(tune_.FadeFrames()); }

  RenderedTune& tune_;
  const std::int64_t endFrame_;
  float gain_ = 0.0f;  // of the tune at its position
  std::array<Voice, 4> voices_;
};

}  // namespace tk
