// Plays a tune too long to keep in memory: the synthesizer renders it live on
// the audio thread, on every pass.
#pragma once

#include <cstdint>
#include <vector>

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
  void Attach(Synth* synth) {
    synth_ = synth;
    held_.Bind(synth);
  }
  bool Attached() const { return synth_ != nullptr; }

  // Writes `frames` frames into `stereo` (zeroed): when `playing`, the tune
  // from frame `pos` on, `pos` moving on with it, and at any time the notes
  // still dying away. True when the tune reached its end in these frames; no
  // note outlasts it. Needs a synthesizer.
  bool Render(float* stereo, int frames, bool playing, std::int64_t& pos);
  // The tune stops playing (paused, stopped or moved): its notes die away.
  void Halting() {
    releaseNotes_ = true;
    resumeNotes_ = false;
  }
  // The tune starts playing where it stands. Where that is after a halt, the
  // notes the tune holds there sound again, struck anew, with the pedals as
  // the tune has them: played on from the middle, the tune is not silent
  // until its next note.
  void Starting() { resumeNotes_ = true; }
  // The tune moves to its start, which it plays from the synthesizer's
  // defaults, with no note left over.
  void Rewound() {
    sequencer_.Rewind();
    held_.Clear();
    resetControllers_ = true;
    resumeNotes_ = false;
  }

 private:
  // What the tune holds at the position it has been sent up to: its notes
  // with their velocities, and the sustain and sostenuto pedals. Noted as the
  // messages go to the synthesizer.
  // The sequencer sends the tune through it to the synthesizer `to_`.
  class Held : public Synth {
   public:
    void Bind(Synth* to) { to_ = to; }
    void Clear();
    // Sends what is held to the synthesizer again: the pedals, then the notes.
    void Restrike() const;

    // Notes what `m` holds, and sends it on.
    void Send(const MidiMessage& m, const std::vector<char>& sysex) override;
    void ReleaseNotes() override { to_->ReleaseNotes(); }
    void ResetControllers() override { to_->ResetControllers(); }
    void Write(float* stereo, int frames) override { to_->Write(stereo, frames); }
    int ActiveVoices() override { return to_->ActiveVoices(); }

   private:
    Synth* to_ = nullptr;
    std::uint8_t velocity_[16][128] = {};  // 0: not held
    std::uint8_t pedals_[16][2] = {};      // sustain (64) and sostenuto (66)
  };

  // Sends what is due at `pos` and returns the frame of the next message, or
  // -1 when the tune has ended there.
  std::int64_t PlayOn(std::int64_t pos);

  Synth* synth_ = nullptr;
  Sequencer sequencer_;
  Held held_;
  // Requests for the next render.
  bool releaseNotes_ = false;
  bool resetControllers_ = false;
  bool resumeNotes_ = false;
};

}  // namespace tk
