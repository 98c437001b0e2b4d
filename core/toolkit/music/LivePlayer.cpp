// Live synthesis of the tune on the audio thread.
#include "toolkit/music/LivePlayer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tk {
namespace {

// The pedals the tune holds down: sustain and sostenuto.
constexpr std::uint8_t kPedals[2] = {64, 66};

}  // namespace

bool LivePlayer::Render(float* stereo, int frames, bool playing, std::int64_t& pos) {
  if (releaseNotes_ || resetControllers_) {
    synth_->ReleaseNotes();
    if (resetControllers_) synth_->ResetControllers();
    releaseNotes_ = resetControllers_ = false;
  }
  if (resumeNotes_ && playing) {
    held_.Restrike();
    resumeNotes_ = false;
  }
  // Nothing playing and every note died away: silence costs no synthesis.
  if (!playing && synth_->ActiveVoices() == 0) return false;

  bool ended = false;
  while (frames > 0) {
    int n = frames;
    if (playing && !ended) {
      const std::int64_t until = PlayOn(pos);
      ended = until < 0;
      if (!ended) {
        n = static_cast<int>(std::min<std::int64_t>(n, until - pos));
        pos += n;
      }
    }
    // Rendered in every state, so released notes die away.
    synth_->Write(stereo, n);
    stereo += 2 * n;
    frames -= n;
  }
  // A tune that ends exactly here stands at its end as soon as this returns.
  if (playing && !ended) ended = PlayOn(pos) < 0;
  return ended;
}

std::int64_t LivePlayer::PlayOn(std::int64_t pos) {
  const std::int64_t until = sequencer_.SendDue(held_, pos);
  if (!sequencer_.Ended(pos)) return until;
  synth_->ReleaseNotes();
  return -1;
}

void LivePlayer::Held::Clear() {
  std::memset(velocity_, 0, sizeof velocity_);
  std::memset(pedals_, 0, sizeof pedals_);
}

void LivePlayer::Held::Send(const MidiMessage& m, const std::vector<char>& sysex) {
  const int channel = m.status & 0x0F;
  switch (m.status & 0xF0) {
    case 0x80:
      velocity_[channel][m.data1 & 0x7F] = 0;
      break;
    case 0x90:
      velocity_[channel][m.data1 & 0x7F] = m.data2;  // velocity 0 is a note-off
      break;
    case 0xB0:
      for (int p = 0; p < 2; ++p) {
        if (m.data1 == kPedals[p]) pedals_[channel][p] = m.data2;
      }
      if (m.data1 == 121) std::memset(pedals_[channel], 0, sizeof pedals_[channel]);
      // All sound off, all notes off and the mode changes end every note.
      if (m.data1 == 120 || m.data1 >= 123) {
        std::memset(velocity_[channel], 0, sizeof velocity_[channel]);
      }
      break;
  }
  to_->Send(m, sysex);
}

void LivePlayer::Held::Restrike() const {
  const std::vector<char> none;
  for (int channel = 0; channel < 16; ++channel) {
    const auto status = static_cast<std::uint8_t>(channel);
    for (int p = 0; p < 2; ++p) {
      if (pedals_[channel][p] == 0) continue;
      to_->Send({0, static_cast<std::uint8_t>(0xB0 | status), kPedals[p], pedals_[channel][p]},
                none);
    }
    for (int key = 0; key < 128; ++key) {
      if (velocity_[channel][key] == 0) continue;
      to_->Send({0, static_cast<std::uint8_t>(0x90 | status), static_cast<std::uint8_t>(key),
                 velocity_[channel][key]},
                none);
    }
  }
}

}  // namespace tk
