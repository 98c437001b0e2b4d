// The cost of the worm step (target under 200 ns a step) and proof that
// neither the step nor a whole movement tick of either game allocates: every
// heap allocation of the benchmark thread is counted and shown as
// mallocs_per_iter (target 0).
//
// The games run on the headless backend with a virtual clock, in a private
// working directory with an all-white arena and the real tune. An audio thread
// renders the tune beside the ticks in real time, as the SDL audio callback
// would. A bench-only autopilot keeps the worms off their trails; every 1400
// ticks the arena is repainted and the worms go back to their start, the way a
// new round would, outside the measured time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "HeapCount.h"
#include "Piloted.h"
#include "Worm.h"
#include "common/Fixtures.h"
#include "common/ThreadedAudio.h"
#include "toolkit/forms/Application.h"

namespace {

// Allocations of the measured part only: Begin before the loop, Exclude around
// the work done with the timing paused, Report after the loop.
class AllocationMeter {
 public:
  void Begin() { start_ = bench::tMallocs; }
  void ExcludeBegin() { pausedFrom_ = bench::tMallocs; }
  void ExcludeEnd() { excluded_ += bench::tMallocs - pausedFrom_; }
  // Every heap allocation of this thread, the C libraries' (SDL_ttf,
  // FluidSynth) and operator new's included.
  void Report(benchmark::State& state) const {
    const double mallocs = static_cast<double>(bench::tMallocs - start_ - excluded_);
    state.counters["mallocs_per_iter"] =
        benchmark::Counter(mallocs, benchmark::Counter::kAvgIterations);
  }

 private:
  std::uint64_t start_ = 0, pausedFrom_ = 0, excluded_ = 0;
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

// ---------------------------------------------------------------------------
// Whole movement ticks of the games.

// The game's files in a private working directory: every picture the games
// read, with all-white arenas, and the real tune when the data is there.
struct Arena {
  fixture::WorkDir dir;
  Arena() {
    fixture::WriteGameFiles();
    const auto white = fixture::ArenaBmp(0);
    for (int i = 1; i <= 8; ++i) fixture::WriteFile("Level0" + std::to_string(i) + ".bmp", white);
    fixture::WriteFile("Level1.bmp", white);
    const auto tune = fixture::ReadAll(std::string(TOLVAR_SOURCE_DIR) + "/data/Music.mid");
    if (!tune.empty()) fixture::WriteFile("Music.mid", tune);
  }
};

// A game on a headless backend with a real-time audio thread, created as the
// program does, a new game begun (F2) and a round started (Space), the
// one-second clock stopped.
template <typename F>
struct RunningGame {
  Arena arena;
  std::unique_ptr<tk::Application> app;
  F* form = nullptr;

  explicit RunningGame(const char* title) {
    app =
        std::make_unique<tk::Application>(std::make_unique<fixture::ThreadedAudioBackend>(), title);
    form = &app->CreateForm<F>();
    app->KeyDown(vk::F2);
    app->KeyUp(vk::F2);
    app->KeyDown(vk::Space);
    app->KeyUp(vk::Space);
    form->KeepClock(false);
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

// One movement tick through the event loop per iteration: app->Advance(20)
// delivers the tick with its repaints, as the real loop does at the timer's
// deadline. The round starts afresh (untimed, allocations not counted) every
// lap so the worms never die.
template <typename F>
void MovementTicks(benchmark::State& state, const char* title) {
  RunningGame<F> game(title);
  AllocationMeter meter;
  int ticks = 0;
  meter.Begin();
  for (auto _ : state) {
    game.app->Advance(20);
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
  if (game.form->MediaPlayer1.GetMode() != tk::MediaPlayer::Mode::Playing) {
    state.SkipWithError("the tune was not playing");
  }
}

void BM_SoloMovementTick(benchmark::State& state) {
  MovementTicks<bench::PilotedSolo>(state, "tolvar");
}
BENCHMARK(BM_SoloMovementTick);

void BM_DuelMovementTick(benchmark::State& state) {
  MovementTicks<bench::PilotedDuel>(state, "tolvarduo");
}
BENCHMARK(BM_DuelMovementTick);

}  // namespace

BENCHMARK_MAIN();
