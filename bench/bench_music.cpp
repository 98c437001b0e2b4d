// The music device's costs: the loop check every movement tick runs (target
// under 5 µs), with and without an audio thread rendering beside it; opening
// the device, which loads the sound font at start-up; one audio block of the
// games' output, replayed from the rendered tune and synthesized live; and
// rendering the whole tune, the worker's work after start-up. All at the
// games' rate of 22050 Hz.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "PlayForm.h"
#include "common/Fixtures.h"
#include "common/ThreadedAudio.h"
#include "toolkit/HeadlessBackend.h"
#include "toolkit/MediaPlayer.h"

namespace {

// The game's tune when the data has been generated; otherwise a stand-in of
// 4 s, four piano notes, in a temporary folder that goes with the program.
std::string TunePath() {
  const std::string real = std::string(TOLVAR_SOURCE_DIR) + "/data/Music.mid";
  if (std::ifstream(real).good()) return real;
  static const fixture::TempDir dir;
  const std::string path = dir.Path() + "/Music.mid";
  fixture::WriteFile(path, fixture::ShortTune(4.0));
  return path;
}

const std::string& Tune() {
  static const std::string path = TunePath();
  return path;
}

using ThreadedBackend = fixture::ThreadedAudioBackend;

void BM_LoopCheckWhilePlaying(benchmark::State& state) {
  tk::HeadlessBackend backend;
  backend.SetSampleRate(22050);
  tk::MediaPlayer player(backend);
  player.FileName = Tune();
  player.Open();
  player.Play();
  backend.RenderAudioMs(100);
  for (auto _ : state) MusicLoopCheck(player);
  if (player.GetMode() != tk::MediaPlayer::Mode::Playing) state.SkipWithError("not playing");
}
BENCHMARK(BM_LoopCheckWhilePlaying);

void BM_LoopCheckBesideTheAudioThread(benchmark::State& state) {
  ThreadedBackend backend;
  tk::MediaPlayer player(backend);
  player.FileName = Tune();
  player.Open();
  player.Play();
  for (auto _ : state) MusicLoopCheck(player);
  state.counters["tune_ms"] = static_cast<double>(player.Position());
}
BENCHMARK(BM_LoopCheckBesideTheAudioThread)->UseRealTime();

// The start-up cost: reading and checking the tune, loading the sound font.
void BM_Open(benchmark::State& state) {
  tk::HeadlessBackend backend;
  backend.SetSampleRate(22050);
  tk::MediaPlayer player(backend);
  player.FileName = Tune();
  for (auto _ : state) {
    player.Open();
    state.PauseTiming();
    player.Close();
    state.ResumeTiming();
  }
  state.counters["peak_rss_MB"] = fixture::PeakRssMb();
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->Iterations(20);

// One audio callback's work while the tune plays: 1024 frames, 46.4 ms of
// sound. Argument 0: replayed from the rendered tune; 1: synthesized live.
void BM_RenderBlock(benchmark::State& state) {
  tk::HeadlessBackend backend;
  backend.SetSampleRate(22050);
  tk::MediaPlayer player(backend);
  player.FileName = Tune();
  const bool live = state.range(0) == 1;
  player.Rendering = live ? tk::MediaPlayer::RenderMode::Live : tk::MediaPlayer::RenderMode::AsHeard;
  player.Open();
  player.FinishRendering();
  float block[2 * 1024];
  for (auto _ : state) {
    if (player.GetMode() != tk::MediaPlayer::Mode::Playing) {
      state.PauseTiming();
      MusicLoopCheck(player);
      state.ResumeTiming();
    }
    backend.RenderAudio(block, 1024);
    benchmark::DoNotOptimize(block);
  }
  state.SetLabel(live ? "live" : "rendered");
}
BENCHMARK(BM_RenderBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Rendering the whole tune into memory, as the worker does once the window is shown.
void BM_RenderWholeTune(benchmark::State& state) {
  tk::HeadlessBackend backend;
  backend.SetSampleRate(22050);
  tk::MediaPlayer player(backend);
  player.FileName = Tune();
  player.Rendering = tk::MediaPlayer::RenderMode::AsHeard;
  for (auto _ : state) {
    state.PauseTiming();
    player.Open();
    state.ResumeTiming();
    player.FinishRendering();
  }
  state.counters["tune_s"] = player.Length() / 1000.0;
  state.counters["peak_rss_MB"] = fixture::PeakRssMb();
}
BENCHMARK(BM_RenderWholeTune)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
