// The whole game on the headless backend, which needs no library of the
// platform (no SDL, SDL_ttf, fontconfig or FluidSynth is linked into this
// program): the window opens, the player's keys start a round through the
// event loop, the clock runs the round, and the music is the fake
// synthesizer's waveform of the tune's first note.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "Form1.h"
#include "common/Fixtures.h"
#include "toolkit/backend/VirtualKeys.h"
#include "toolkit/headless/FakeSynth.h"

namespace {

TEST(HeadlessProgram, PlaysARoundWithItsMusicThroughTheEventLoop) {
  const fixture::WorkDir dir;
  fixture::WriteGameFiles();  // Music.mid: middle C first, at velocity 90
  fixture::Game<solo::TForm1> g;
  for (const int key : {vk::F2, vk::Space}) {
    tk::Event e;
    e.kind = tk::EventKind::KeyDown;
    e.key = key;
    g.backend->Push(e);
    e.kind = tk::EventKind::KeyUp;
    g.backend->Push(e);
  }
  try {
    g.app->Run();  // the queue runs dry, and the window counts as closed
  } catch (const tk::ProgramEnded& end) {
    EXPECT_EQ(end.exitCode, 0);
  }
  EXPECT_TRUE(g.backend->WindowOpen());
  EXPECT_TRUE(g.Messages().empty());
  ASSERT_TRUE(g->Timer1.Enabled()) << "the round has not started";
  ASSERT_EQ(g->MediaPlayer1.GetMode(), tk::MediaPlayer::Mode::Playing);

  g.Advance(1000);
  EXPECT_EQ(g->SpeedButton3.Caption(), "0:29") << "the round's clock";

  // 200 ms of the first note, at the headless rate of 44100 Hz.
  const std::vector<float> sound = g.backend->RecordAudioMs(200);
  float peak = 0.0f;
  int crossings = 0;
  for (std::size_t i = 0; i + 2 < sound.size(); i += 2) {
    peak = std::max(peak, std::fabs(sound[i]));
    EXPECT_EQ(sound[i], sound[i + 1]) << "both sides alike";
    crossings += (sound[i] < 0.0f) != (sound[i + 2] < 0.0f);
  }
  EXPECT_NEAR(peak, tk::FakeSynth::kLevel * 90 / 127, 0.002);
  const double hz = crossings / 2.0 / 0.2;
  EXPECT_NEAR(hz, 261.63, 261.63 * 0.02) << "middle C";
}

}  // namespace
