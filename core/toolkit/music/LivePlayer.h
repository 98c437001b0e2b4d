// Plays a tune too long to keep in memory: the synthesizer renders it live on
// the audio thread, on every pass.
#pragma once

#include <cstdint>

#include "toolkit/backend/Synth.h"
#include "toolkit/music/Midi.h"
#include "toolkit/music/Sequencer.h"

namespace tk {

class LivePlayer {
 public:
  // `tune` and `times` (its times at the output's rate) outlive the player.
  LivePlayer(const MidiTune& tune, const TuneFrames& times) : sequencer_(tune, times) {}

  // The synthesizer to render with, once its instruments are loaded; it
  // outlives the player. Until then the player only notes what it is asked.
  void Attach(Synth* synth) { synth_ = synth; }
  bool Attached() const { return synth_ != nullptr; }

  // Writes `frames` frames into `stereo` (zeroed): when `playing`, the tune
  // from frame `pos` on, `pos` moving on with it, and at any time the notes
  // still dying away. True when the tune reached its end in these frames; no
  // note outlasts it. Needs a synthesizer.
  bool Render(float* stereo, int frames, bool playing, std::int64_t& pos);
  // The tune stops playing (paused, stopped or moved): its notes die away.
  void Halting() { releaseNotes_ = true; }
  // The tune moves to its start, which it plays from the synthesizer's
  // defaults, with no note left over.
  void Rewound() {
    sequencer_.Rewind();
    resetControllers_ = true;
  }

 private:
  // Sends what is due at `pos` and returns the frame of the next message, or
  // -1 when the tune has ended there.
  std::int64_t PlayOn(std::int64_t pos);

  Synth* synth_ = nullptr;
  Sequencer sequencer_;
  // Requests for the next render.
  bool releaseNotes_ = false;
  bool resetControllers_ = false;
};

}  // namespace tk
