// The music device's costs: the loop check every movement tick runs (target
// under 5 µs), with and without an audio thread rendering beside it; opening
// the device, which loads the sound font at start-up; and one audio block.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "ThreadedAudio.h"
#include "toolkit/HeadlessBackend.h"
#include "toolkit/MediaPlayer.h"

namespace {

// The game's tune when the data has been generated; otherwise a stand-in of
// 4 s: four quarter notes on a piano, played twice.
std::string TunePath() {
  const std::string real = std::string(TOLVAR_SOURCE_DIR) + "/data/Music.mid";
  if (std::ifstream(real).good()) return real;
  const std::string path = "/tmp/bench_music_" + std::to_string(getpid()) + ".mid";
  std::string track = {0x00, char(0xC0), 0x00};
  for (int i = 0; i < 8; ++i) {
    const char key = char(60 + 2 * (i % 4));
    track += {0x00, char(0x90), key, 100, char(0x83), 0x60, char(0x80), key, 0x00};
  }
  track += {0x00, char(0xFF), 0x2F, 0x00};
  const auto n = track.size();
  std::string file = std::string("MThd\0\0\0\6\0\0\0\1\1\xE0", 14) + "MTrk" +
                     std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + track;
  std::ofstream(path, std::ios::binary) << file;
  return path;
}

const std::string& Tune() {
  static const std::string path = TunePath();
  return path;
}

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

using ThreadedBackend = bench::ThreadedAudioBackend;

void LoopCheck(tk::MediaPlayer& player) {
  if (player.TrackStart(1) == 0) player.Play();
}

void BM_LoopCheckWhilePlaying(benchmark::State& state) {
  tk::HeadlessBackend backend;
  tk::MediaPlayer player(backend);
  player.FileName = Tune();
  player.Open();
  player.Play();
  backend.RenderAudioMs(100);
  for (auto _ : state) LoopCheck(player);
  if (player.GetMode() != tk::MediaPlayer::Mode::Playing) state.SkipWithError("not playing");
}
BENCHMARK(BM_LoopCheckWhilePlaying);

void BM_LoopCheckBesideTheAudioThread(benchmark::State& state) {
  ThreadedBackend backend;
  tk::MediaPlayer player(backend);
  player.FileName = Tune();
  player.Open();
  player.Play();
  for (auto _ : state) LoopCheck(player);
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
  state.counters["peak_rss_MB"] = PeakRssMb();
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
      LoopCheck(player);
      state.ResumeTiming();
    }
    backend.RenderAudio(block, 512);
    benchmark::DoNotOptimize(block);
  }
}
BENCHMARK(BM_Render512Frames)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
