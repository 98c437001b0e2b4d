// The music device's costs: the loop check every movement tick runs (target
// under 5 µs), with and without an audio thread rendering beside it; opening
// the device, which loads the sound font at start-up; and one audio block.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "PlayForm.h"
#include "ThreadedAudio.h"
#include "common/Fixtures.h"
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

using ThreadedBackend = bench::ThreadedAudioBackend;

void BM_LoopCheckWhilePlaying(benchmark::State& state) {
  tk::HeadlessBackend backend;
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

// One audio callback's work while the tune plays; the block lasts 11.6 ms.
void BM_Render512Frames(benchmark::State& state) {
  tk::HeadlessBackend backend;
  tk::MediaPlayer player(backend);
  player.FileName = Tune();
  player.Open();
  float block[2 * 512];
  for (auto _ : state) {
    if (player.GetMode() != tk::MediaPlayer::Mode::Playing) {
      state.PauseTiming();
      MusicLoopCheck(player);
      state.ResumeTiming();
    }
    backend.RenderAudio(block, 512);
    benchmark::DoNotOptimize(block);
  }
}
BENCHMARK(BM_Render512Frames)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
