// The music device's sequencer: it sends the tune's messages to a synthesizer
// at their exact sample frames. The one sequencer of the device; the rendered
// tune and live play each keep one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/backend/Synth.h"
#include "toolkit/music/Midi.h"

namespace tk {

class Sequencer {
 public:
  // `tune` and `times` (its times at the synthesizer's rate) outlive the sequencer.
  Sequencer(const MidiTune& tune, const TuneFrames& times) : tune_(tune), times_(times) {}

  // Sends to `synth` every message due at or before frame `pos` that has not
  // been sent, and returns how far the synthesizer may render before the next
  // one is due: that message's frame, or the tune's end. Positions only grow
  // between rewinds.
  std::int64_t SendDue(Synth& synth, std::int64_t pos) {
    const std::size_t count = tune_.messages.size();
    while (next_ < count && times_.due[next_] <= pos) {
      synth.Send(tune_.messages[next_], tune_.sysex);
      ++next_;
    }
    return next_ < count ? times_.due[next_] : times_.endFrame;
  }
  // True once every message has been sent and `pos` stands at the tune's end.
  bool Ended(std::int64_t pos) const {
    return next_ == tune_.messages.size() && pos >= times_.endFrame;
  }
  // Back to the tune's first message.
  void Rewind() { next_ = 0; }

 private:
  const MidiTune& tune_;
  const TuneFrames& times_;
  std::size_t next_ = 0;  // the next message to send
};

}  // namespace tk
