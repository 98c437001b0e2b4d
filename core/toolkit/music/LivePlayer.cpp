// Live synthesis of the tune on the audio thread.
#include "toolkit/music/LivePlayer.h"

#include <algorithm>

namespace tk {

bool LivePlayer::Render(float* stereo, int frames, bool playing, std::int64_t& pos) {
  if (releaseNotes_ || resetControllers_) {
    synth_->ReleaseNotes();
    if (resetControllers_) synth_->ResetControllers();
    releaseNotes_ = resetControllers_ = false;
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
  const std::int64_t until = sequencer_.SendDue(*synth_, pos);
  if (!sequencer_.Ended(pos)) return until;
  synth_->ReleaseNotes();
  return -1;
}

}  // namespace tk
