// The cost of the worm step alone (target under 200 ns a step) and of a whole
// movement tick of each game with the tune open and playing, and proof that
// neither allocates: every operator new of the benchmark thread is counted and
// shown as allocs_per_iter (target 0), every malloc as mallocs_per_iter.
//
// The games run on the headless backend with a virtual clock, in a private
// working directory with an all-white arena and the real tune. An audio thread
// renders the tune beside the ticks in real time, as the SDL audio callback
// would. A bench-only autopilot keeps the worms off their trails; every 1400
// ticks the arena is repainted and the worms go back to their start, the way a
// new round would, outside the measured time.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "HeapCount.h"
#include "Pilot.h"
#include "Piloted.h"
#include "Worm.h"
#include "common/Fixtures.h"
#include "common/ThreadedAudio.h"
#include "toolkit/Application.h"
#include "toolkit/HeadlessBackend.h"

namespace {

// Allocations of the measured part only: Begin before the loop, Exclude around
// the work done with the timing paused, Report after the loop.
class AllocationMeter {
 public:
  void Begin() { start_ = Now(); }
  void ExcludeBegin() { pausedFrom_ = Now(); }
  void ExcludeEnd() {
    const Counts now = Now();
    excluded_.news += now.news - pausedFrom_.news;
    excluded_.mallocs += now.mallocs - pausedFrom_.mallocs;
  }
  // allocs_per_iter: operator new; mallocs_per_iter: every heap allocation of
  // this thread, the C libraries' (SDL_ttf, FluidSynth) included.
  void Report(benchmark::State& state) const {
    const Counts now = Now();
    const double news = static_cast<double>(now.news - start_.news - excluded_.news);
    const double mallocs = static_cast<double>(now.mallocs - start_.mallocs - excluded_.mallocs);
    state.counters["allocs_per_iter"] =
        benchmark::Counter(news, benchmark::Counter::kAvgIterations);
    state.counters["mallocs_per_iter"] =
        benchmark::Counter(mallocs, benchmark::Counter::kAvgIterations);
  }

 private:
  struct Counts {
    std::uint64_t news = 0;
    std::uint64_t mallocs = 0;
  };
  static Counts Now() { return {bench::tNews, bench::tMallocs}; }
  Counts start_, pausedFrom_, excluded_;
};

// ---------------------------------------------------------------------------
// The worm step alone.

// Straight on along rows of a white surface; at the right edge the worm goes
// back to the left, 4 rows lower, so it keeps testing fresh white pixels.
void BM_StepWormStraight(benchmark::State& state) {
  tk::Surface surface(720, 510, tk::clWhite);
  KeyTableType keys{};
  Worm w{1.0, 0.0, 10.0, 10.0, 10, 10, 0};
  int crashes = 0;
  auto onCrash = [&crashes] { ++crashes; };
  AllocationMeter meter;
  meter.Begin();
  for (auto _ : state) {
    StepWorm(w, keys, vk::Left, vk::Right, tk::clRed, surface, onCrash);
    if (w.X > 705.0) {
      w.X = 10.0;
      w.Y = w.Y + 4.0;
      if (w.Y > 495.0) {
        // Back at the top: a fresh white surface, as a new round would have.
        state.PauseTiming();
        surface.FillRect(surface.Bounds(), tk::clWhite);
        w.Y = 10.0;
        state.ResumeTiming();
      }
      w.CellX = 10;
      w.CellY = static_cast<std::int32_t>(w.Y);
    }
  }
  meter.Report(state);
  state.counters["crashes_per_step"] =
      benchmark::Counter(crashes, benchmark::Counter::kAvgIterations);
  benchmark::DoNotOptimize(w);
}
BENCHMARK(BM_StepWormStraight);

// Turning all the time: a circle of 20 px radius, which comes round onto its
// own trail (a crash is one call of an empty response), so every branch of the
// step runs.
void BM_StepWormCircling(benchmark::State& state) {
  tk::Surface surface(720, 510, tk::clWhite);
  KeyTableType keys{};
  keys[vk::Right] = 1;
  Worm w{1.0, 0.0, 360.0, 200.0, 360, 200, 0};
  auto noCrash = [] {};
  AllocationMeter meter;
  meter.Begin();
  for (auto _ : state) {
    StepWorm(w, keys, vk::Left, vk::Right, tk::clRed, surface, noCrash);
  }
  meter.Report(state);
  benchmark::DoNotOptimize(w);
}
BENCHMARK(BM_StepWormCircling);

// The autopilot alone, included in every game tick below.
void BM_PilotSteer(benchmark::State& state) {
  bench::LanePilot pilot = bench::LanePilot::Solo();
  Worm w{1.0, 0.1, 400.0, 221.0, 400, 221, 0};
  KeyTableType keys{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(w);
    pilot.Apply(w, keys, vk::Left, vk::Right);
    benchmark::DoNotOptimize(keys);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PilotSteer);

// ---------------------------------------------------------------------------
// Whole ticks of the games.

using RealTimeAudioBackend = fixture::ThreadedAudioBackend;

// The game's files in a private working directory: every picture the games
// read, with all-white arenas, and the real tune when the data is there.
struct Arena {
  fixture::WorkDir dir;
  Arena() {
    fixture::WriteGameFiles();
    const auto white = fixture::ArenaBmp(0);
    for (int i = 1; i <= 8; ++i) fixture::WriteFile("Level0" + std::to_string(i) + ".bmp", white);
    fixture::WriteFile("Level1.bmp", white);
    std::ifstream tune(std::string(TOLVAR_SOURCE_DIR) + "/data/Music.mid", std::ios::binary);
    if (tune) {
      fixture::WriteFile("Music.mid",
                         std::vector<std::uint8_t>(std::istreambuf_iterator<char>(tune),
                                                   std::istreambuf_iterator<char>()));
    }
  }
};

// A game on the headless backend, created as the program does, a new game
// begun (F2) and a round started (Space).
template <typename F>
struct RunningGame {
  Arena arena;
  std::unique_ptr<tk::Application> app;
  F* form = nullptr;

  explicit RunningGame(const char* title) {
    app = std::make_unique<tk::Application>(std::make_unique<RealTimeAudioBackend>(), title);
    form = &app->CreateForm<F>();
    app->KeyDown(vk::F2);
    app->KeyUp(vk::F2);
    app->KeyDown(vk::Space);
    app->KeyUp(vk::Space);
    // Let the audio thread start rendering the tune.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  // What a new round does to the arena: repaint it (wiping the trails) before
  // the next tick, and put the worms back at their start.
  void Restart() {
    form->Invalidate(form->Image1.Bounds());
    app->Paint();
    form->ResetWorms();
  }
};

// Shorter than the autopilot lasts (about 3500 ticks) and than a level (1500).
constexpr int kTicksPerLap = 1400;

// Runs `tick` once per iteration on a running round, starting the round
// afresh (untimed, allocations not counted) every lap so the worm never dies.
template <typename F, typename Tick>
void RunTicks(benchmark::State& state, RunningGame<F>& game, Tick tick) {
  AllocationMeter meter;
  int ticks = 0;
  meter.Begin();
  for (auto _ : state) {
    tick();
    if (++ticks == kTicksPerLap) {
      state.PauseTiming();
      meter.ExcludeBegin();
      if (!game.form->Timer1.Enabled()) state.SkipWithError("a worm crashed: the round ended");
      game.Restart();
      ticks = 0;
      meter.ExcludeEnd();
      state.ResumeTiming();
    }
  }
  meter.Report(state);
  if (!game.form->Timer1.Enabled()) state.SkipWithError("a worm crashed: the round ended");
}

// One movement tick through the event loop: app->Advance(20) delivers the
// tick with its repaints, as the real loop does at the timer's deadline.
// With `clock` the one-second clock runs too (solo only).
template <typename F>
void TickThroughLoop(benchmark::State& state, const char* title, bool clock) {
  RunningGame<F> game(title);
  game.form->KeepClock(clock);
  RunTicks(state, game, [&game] { game.app->Advance(20); });
  if (game.form->MediaPlayer1.GetMode() != tk::MediaPlayer::Mode::Playing) {
    state.SkipWithError("the tune was not playing");
  }
}

// The handler alone, called directly.
template <typename F>
void Timer1TimerDirect(benchmark::State& state, const char* title) {
  RunningGame<F> game(title);
  RunTicks(state, game, [&game] { game.form->Timer1Timer(); });
}

void BM_SoloTimer1Timer(benchmark::State& state) {
  Timer1TimerDirect<bench::PilotedSolo>(state, "tolvar");
}
BENCHMARK(BM_SoloTimer1Timer);

void BM_SoloMovementTick(benchmark::State& state) {
  TickThroughLoop<bench::PilotedSolo>(state, "tolvar", false);
}
BENCHMARK(BM_SoloMovementTick);

// 20 ms of the running round: the movement tick, and every 50th iteration
// the one-second clock with its captions.
void BM_Solo20msWithClock(benchmark::State& state) {
  TickThroughLoop<bench::PilotedSolo>(state, "tolvar", true);
}
BENCHMARK(BM_Solo20msWithClock);

void BM_DuelTimer1Timer(benchmark::State& state) {
  Timer1TimerDirect<bench::PilotedDuel>(state, "tolvarduo");
}
BENCHMARK(BM_DuelTimer1Timer);

void BM_DuelMovementTick(benchmark::State& state) {
  TickThroughLoop<bench::PilotedDuel>(state, "tolvarduo", false);
}
BENCHMARK(BM_DuelMovementTick);

}  // namespace

BENCHMARK_MAIN();
