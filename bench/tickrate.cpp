// Tick rate of the real event loop in a real window (run it under Xvfb with
// SDL_AUDIODRIVER=dummy when there is no sound card).
//
//   tickrate worm [seconds]   a plain window of our toolkit whose 20 ms timer
//                             steps a worm over a white surface (10 s)
//   tickrate round [data-dir] the real tolvar window: a new game (F2), a
//                             round (Space) on level 1, played to the banner
//                             "ÚROVEŇ DOKONČENA" by an autopilot, with music
//
// Printed as key=value lines: ticks per second, tick intervals, drift against
// the timer's grid, CPU share, heap allocations of the loop's thread per tick,
// and for the round the time from Space to the banner. The key presses and the
// steering are made inside the program by a helper timer and the autopilot, so
// runs are repeatable; the steering goes through KeyTable as held keys do.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HeapCount.h"
#include "LoopProbe.h"
#include "Pilot.h"
#include "Piloted.h"
#include "Worm.h"
#include "common/Fixtures.h"
#include "toolkit/Application.h"
#include "toolkit/platform/SdlBackend.h"

namespace {

constexpr int kTickMs = 20;

// Allocations of the loop's thread between one movement tick and the next:
// the tick, the repaint and the presenting of the window, the wait.
struct TickLog {
  std::vector<std::int64_t> ticks;  // when each tick's handler began, ns
  std::vector<std::uint32_t> mallocsPerCycle;
  std::vector<std::uint32_t> mallocsInHandler;
  std::uint64_t lastMallocs = 0;
  int crashes = 0;

  TickLog() {
    ticks.reserve(20000);
    mallocsPerCycle.reserve(20000);
    mallocsInHandler.reserve(20000);
  }
  void Begin() {
    if (ticks.size() == ticks.capacity()) return;
    const std::uint64_t m = bench::tMallocs;
    if (!ticks.empty()) mallocsPerCycle.push_back(static_cast<std::uint32_t>(m - lastMallocs));
    ticks.push_back(bench::NowNs());
    lastMallocs = m;
  }
  void End() {
    if (mallocsInHandler.size() < ticks.size()) {
      mallocsInHandler.push_back(static_cast<std::uint32_t>(bench::tMallocs - lastMallocs));
    }
  }
  void Print(const char* prefix, std::int64_t timerOn) const {
    bench::PrintTicks(prefix, ticks, timerOn, kTickMs);
    std::vector<double> cycle(mallocsPerCycle.begin(), mallocsPerCycle.end());
    std::vector<double> handler(mallocsInHandler.begin(), mallocsInHandler.end());
    double total = 0;
    for (double c : cycle) total += c;
    std::printf("%smallocs_per_cycle_p50=%.0f\n", prefix, bench::Percentile(cycle, 50));
    std::printf("%smallocs_per_cycle_mean=%.3f\n", prefix,
                cycle.empty() ? 0.0 : total / cycle.size());
    std::printf("%smallocs_in_tick_handler_max=%.0f\n", prefix, bench::Percentile(handler, 100));
  }
};

// ---------------------------------------------------------------------------
// tickrate worm: a window of the toolkit alone, a worm on a white surface.

struct WormRun {
  double seconds = 10;
  TickLog log;
  std::int64_t timerOn = 0;
  bench::Mark start, end;
};

class WormForm : public tk::Form {
 public:
  WormForm(tk::Application& app, WormRun& run)
      : tk::Form(app), Starter(*this), Timer1(*this), run_(run) {
    BackgroundColor = tk::clWhite;  // the whole client area is free
    Timer1.SetInterval(kTickMs);
    Timer1.OnTimer = [this] { Tick(); };
    // Half a second for the window to come up before the clock starts.
    Starter.SetInterval(500);
    Starter.OnTimer = [this] { Start(); };
    Starter.SetEnabled(true);
  }

  tk::Timer Starter;
  tk::Timer Timer1;

 private:
  void Start() {
    Starter.SetEnabled(false);
    run_.start = bench::Mark::Take();
    run_.timerOn = run_.start.ns;
    Timer1.SetEnabled(true);
  }

  void Tick() {
    run_.log.Begin();
    pilot_.Apply(worm_, keys_, vk::Left, vk::Right);
    auto crash = [this] { ++run_.log.crashes; };
    StepWorm(worm_, keys_, vk::Left, vk::Right, tk::clRed, Canvas(), crash);
    run_.log.End();
    if (bench::NowNs() - run_.timerOn >= static_cast<std::int64_t>(run_.seconds * 1e9)) {
      run_.end = bench::Mark::Take();
      App().Terminate(0);
    }
  }

  WormRun& run_;
  Worm worm_{1.0, 0.0, 400.0, 220.0, 400, 220, 0};
  KeyTableType keys_{};
  bench::LanePilot pilot_ = bench::LanePilot::Solo();
};

// ---------------------------------------------------------------------------
// tickrate round: the real tolvar window.

struct RoundRun {
  TickLog log;
  bench::Mark space, banner;
  std::int64_t timerOn = 0;
  std::uint64_t mallocsAtSpace = 0, mallocsAtBanner = 0;
  int livesAtBanner = -1;
  std::string error;
};

class RoundForm : public bench::PilotedSolo {
 public:
  RoundForm(tk::Application& app, RoundRun& run)
      : bench::PilotedSolo(app), Driver(*this), run_(run) {
    Driver.OnTimer = [this] { Drive(); };
    Driver.SetInterval(1000);  // the window comes up first
    Driver.SetEnabled(true);
    auto clock = Timer2.OnTimer;
    Timer2.OnTimer = [this, clock] {
      clock();
      if (stage_ == 2 && Label1.Visible()) Banner();
    };
  }

  tk::Timer Driver;  // the player's hands: F2, then Space, then the end

  void Timer1Timer() override {
    run_.log.Begin();
    bench::PilotedSolo::Timer1Timer();
    run_.log.End();
  }

 private:
  void Press(int key) {
    std::uint16_t k = static_cast<std::uint16_t>(key);
    FormKeyDown(k);
    FormKeyUp(k);
  }

  void Drive() {
    switch (stage_++) {
      case 0:
        Press(vk::F2);
        Driver.SetInterval(500);
        break;
      case 1:
        // A watchdog: a round that ends without the banner (a crash) must
        // not leave the program waiting for ever.
        Driver.SetInterval(45000);
        run_.mallocsAtSpace = bench::tMallocs;
        run_.space = bench::Mark::Take();
        run_.timerOn = run_.space.ns;
        Press(vk::Space);  // starts Timer1 and the one-second clock
        break;
      default:
        App().Terminate(0);
    }
  }

  void Banner() {
    run_.banner = bench::Mark::Take();
    run_.mallocsAtBanner = bench::tMallocs;
    run_.livesAtBanner = Lives;
    stage_ = 3;
    Driver.SetInterval(300);
    Driver.SetEnabled(true);
  }

  RoundRun& run_;
  int stage_ = 0;
};

template <typename F, typename Run>
int RunWindow(const char* title, Run& run) {
  try {
    tk::Application app(tk::CreateSdlBackend(), title);
    try {
      app.CreateForm<F>(run);
      app.Run();
    } catch (const tk::ProgramEnded&) {
    }
  } catch (const tk::Exception& e) {
    std::fprintf(stderr, "tickrate: %s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}

int RunWormMode(double seconds) {
  WormRun run;
  run.seconds = seconds;
  if (int rc = RunWindow<WormForm>("tickrate", run)) return rc;
  std::printf("mode=worm\n");
  run.log.Print("", run.timerOn);
  bench::PrintCpu("", run.start, run.end);
  std::printf("crashes=%d\n", run.log.crashes);
  std::printf("peak_rss_mb=%.1f\n", fixture::PeakRssMb());
  return 0;
}

int RunRoundMode(const std::string& dataDir) {
  const auto start = fixture::ReadAll(dataDir + "/Start.bmp");
  const auto tune = fixture::ReadAll(dataDir + "/Music.mid");
  if (start.empty() || tune.empty()) {
    std::fprintf(stderr, "tickrate: no Start.bmp or Music.mid in %s\n", dataDir.c_str());
    return 1;
  }
  // The real pictures and tune, with an all-white first level.
  fixture::WorkDir dir;
  fixture::WriteFile("Start.bmp", start);
  fixture::WriteFile("Music.mid", tune);
  fixture::WriteFile("Level01.bmp", fixture::ArenaBmp(0));

  RoundRun run;
  if (int rc = RunWindow<RoundForm>("tolvar", run)) return rc;
  std::printf("mode=round\n");
  if (run.banner.ns == 0) {
    std::printf("banner_seen=0\n");
    run.log.Print("", run.timerOn);
    return 2;
  }
  std::printf("banner_seen=1\n");
  std::printf("space_to_banner_s=%.4f\n", (run.banner.ns - run.space.ns) / 1e9);
  std::printf("lives_left=%d\n", run.livesAtBanner);
  run.log.Print("", run.timerOn);
  bench::PrintCpu("", run.space, run.banner);
  const double ticks = static_cast<double>(run.log.ticks.size());
  std::printf("mallocs_per_tick_round=%.3f\n",
              ticks > 0 ? (run.mallocsAtBanner - run.mallocsAtSpace) / ticks : 0.0);
  std::printf("peak_rss_mb=%.1f\n", fixture::PeakRssMb());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "worm") return RunWormMode(argc > 2 ? std::atof(argv[2]) : 10.0);
  if (mode == "round")
    return RunRoundMode(argc > 2 ? argv[2] : std::string(TOLVAR_SOURCE_DIR) + "/data");
  std::fprintf(stderr, "usage: tickrate worm [seconds] | tickrate round [data-dir]\n");
  return 2;
}
