// Tick rate of the real event loop in a real window (run it under Xvfb with
// SDL_AUDIODRIVER=dummy when there is no sound card).
//
//   tickrate worm [seconds]   a plain window of our toolkit whose 20 ms timer
//                             steps a worm over a white surface (10 s)
//   tickrate round [data-dir] the real tolvar window: a new game (F2), a
//                             round (Space) on level 1, played to the banner
//                             "ÚROVEŇ DOKONČENA" by an autopilot, with music;
//                             its resident memory 10 s into the round, when
//                             the tune has long been rendered
//   tickrate music [data-dir] [live]
//                             the real tolvar window in a round without a
//                             clock, kept alive past the tune's first loop:
//                             the CPU share from 1 s after Space and again
//                             from 1 s after the tune has looped, with the
//                             tune rendered once (or synthesized live)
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
#include <filesystem>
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
  double rss10sMb = -1;  // resident memory 10 s after Space
  bool renderedAt10s = false;
  std::int64_t timerOn = 0;
  std::uint64_t mallocsAtSpace = 0, mallocsAtBanner = 0;
  int livesAtBanner = -1;
  std::string error;
};

// A tolvar window driven by a helper timer, the player's hands: F2 a second
// after it comes up, Space half a second later, then the end at the helper's
// next tick (the round sets when).
class DrivenSolo : public bench::PilotedSolo {
 public:
  explicit DrivenSolo(tk::Application& app) : bench::PilotedSolo(app), Driver(*this) {
    Driver.OnTimer = [this] { Drive(); };
    Driver.SetInterval(1000);  // the window comes up first
    Driver.SetEnabled(true);
  }

  tk::Timer Driver;

 protected:
  // Just before Space: the round sets the helper's next tick as a watchdog, so
  // a round that ends early (a crash) does not leave the program waiting for ever.
  virtual void BeforeSpace() = 0;
  virtual void AfterSpace() {}
  bool SpacePressed() const { return stage_ >= 2; }

 private:
  void Drive() {
    switch (stage_++) {
      case 0:
        Press(vk::F2);
        Driver.SetInterval(500);
        break;
      case 1:
        BeforeSpace();
        Press(vk::Space);  // starts Timer1 and the one-second clock
        AfterSpace();
        break;
      default:
        End();
    }
  }
  virtual void End() { App().Terminate(0); }

  int stage_ = 0;
};

class RoundForm : public DrivenSolo {
 public:
  RoundForm(tk::Application& app, RoundRun& run) : DrivenSolo(app), run_(run) {
    auto clock = Timer2.OnTimer;
    Timer2.OnTimer = [this, clock] {
      clock();
      if (SpacePressed() && !bannerSeen_ && Label1.Visible()) Banner();
    };
  }

  void Timer1Timer() override {
    run_.log.Begin();
    bench::PilotedSolo::Timer1Timer();
    run_.log.End();
    if (run_.rss10sMb < 0 && bench::NowNs() - run_.space.ns >= 10000000000ll) {
      run_.rss10sMb = fixture::RssMb();
      run_.renderedAt10s = MediaPlayer1.Rendered();
    }
  }

 private:
  void BeforeSpace() override {
    Driver.SetInterval(45000);
    run_.mallocsAtSpace = bench::tMallocs;
    run_.space = bench::Mark::Take();
    run_.timerOn = run_.space.ns;
  }

  void Banner() {
    run_.banner = bench::Mark::Take();
    run_.mallocsAtBanner = bench::tMallocs;
    run_.livesAtBanner = Lives;
    bannerSeen_ = true;
    Driver.SetInterval(300);
    Driver.SetEnabled(true);
  }

  RoundRun& run_;
  bool bannerSeen_ = false;
};

// ---------------------------------------------------------------------------
// tickrate music: the real tolvar window, a round that outlasts the tune.

struct MusicRun {
  bool live = false;
  double windowS = 10;  // each CPU window
  std::int64_t tuneMs = 0;
  std::int64_t created = 0;  // the window's creation, ns
  bench::Mark space, early0, early1, late0, late1;
  double renderedAfterMs = -1;  // from the window's creation until the tune was all in memory
  bool renderedAtSpace = false;
  int loops = 0;
  int livesAtEnd = -1;
  bool done = false;
};

class MusicForm : public DrivenSolo {
 public:
  MusicForm(tk::Application& app, MusicRun& run) : DrivenSolo(app), run_(run) {
    if (run.live) MediaPlayer1.Rendering = tk::MediaPlayer::RenderMode::Live;
    run_.created = bench::NowNs();
  }

  void Timer1Timer() override {
    const std::int64_t now = bench::NowNs();
    if (run_.renderedAfterMs < 0 && MediaPlayer1.Rendered()) {
      run_.renderedAfterMs = (now - run_.created) / 1e6;
    }
    const std::int64_t pos = MediaPlayer1.Position();
    if (pos < lastPos_) ++run_.loops;
    lastPos_ = pos;
    const double s = (now - run_.space.ns) / 1e9;
    const double late = run_.tuneMs / 1000.0 + 1.0;
    if (run_.early0.ns == 0 && s >= 1.0) run_.early0 = bench::Mark::Take();
    if (run_.early1.ns == 0 && s >= 1.0 + run_.windowS) run_.early1 = bench::Mark::Take();
    if (wipe_ == 0 && s >= late / 2 + 1.0) {
      // Halfway, between the windows: a fresh arena, so the autopilot's rows
      // last past the second window. The trails go with the repaint before
      // the next tick, and only then may the worm start again.
      wipe_ = 1;
      Image1.LoadFromFile("Level01.bmp");
    } else if (wipe_ == 1) {
      wipe_ = 2;
      ResetWorms();
    }
    if (run_.late0.ns == 0 && s >= late) run_.late0 = bench::Mark::Take();
    if (run_.late1.ns == 0 && s >= late + run_.windowS) {
      run_.late1 = bench::Mark::Take();
      run_.livesAtEnd = Lives;
      run_.done = true;
      App().Terminate(0);
    }
    bench::PilotedSolo::Timer1Timer();
  }

 private:
  void BeforeSpace() override {
    run_.tuneMs = MediaPlayer1.Length();
    run_.renderedAtSpace = MediaPlayer1.Rendered();
    Driver.SetInterval(static_cast<int>(run_.tuneMs + 30000));
    run_.space = bench::Mark::Take();
  }
  void AfterSpace() override { KeepClock(false); }  // the round lasts until this program ends it
  void End() override {
    run_.livesAtEnd = Lives;
    App().Terminate(0);
  }

  MusicRun& run_;
  std::int64_t lastPos_ = 0;
  int wipe_ = 0;  // 1: the arena is being wiped, 2: the worm has started again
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

// The real start picture and tune, with an all-white first level, in the
// working directory; false when the data is missing.
bool WriteRoundData(const std::string& dataDir) {
  const auto start = fixture::ReadAll(dataDir + "/Start.bmp");
  const auto tune = fixture::ReadAll(dataDir + "/Music.mid");
  if (start.empty() || tune.empty()) {
    std::fprintf(stderr, "tickrate: no Start.bmp or Music.mid in %s\n", dataDir.c_str());
    return false;
  }
  fixture::WriteFile("Start.bmp", start);
  fixture::WriteFile("Music.mid", tune);
  fixture::WriteFile("Level01.bmp", fixture::ArenaBmp(0));
  return true;
}

int RunMusicMode(const std::string& dataDir, bool live) {
  fixture::WorkDir dir;
  if (!WriteRoundData(dataDir)) return 1;
  MusicRun run;
  run.live = live;
  if (int rc = RunWindow<MusicForm>("tolvar", run)) return rc;
  std::printf("mode=music\n");
  std::printf("synthesis=%s\n", live ? "live" : "rendered");
  std::printf("tune_ms=%lld\n", static_cast<long long>(run.tuneMs));
  std::printf("rendered_at_space=%d\n", run.renderedAtSpace ? 1 : 0);
  std::printf("rendered_after_ms=%.0f\n", run.renderedAfterMs);
  std::printf("loops=%d\n", run.loops);
  std::printf("lives_left=%d\n", run.livesAtEnd);
  if (!run.done) {
    std::printf("completed=0\n");
    return 2;
  }
  std::printf("completed=1\n");
  std::printf("cpu_early_pct=%.3f\n", bench::CpuPct(run.early0, run.early1));
  std::printf("cpu_looped_pct=%.3f\n", bench::CpuPct(run.late0, run.late1));
  std::printf("early_window_s=%.3f\n", (run.early0.ns - run.space.ns) / 1e9);
  std::printf("looped_window_s=%.3f\n", (run.late0.ns - run.space.ns) / 1e9);
  std::printf("peak_rss_mb=%.1f\n", fixture::PeakRssMb());
  return 0;
}

int RunRoundMode(const std::string& dataDir) {
  fixture::WorkDir dir;
  if (!WriteRoundData(dataDir)) return 1;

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
  std::printf("rss_10s_mb=%.1f\n", run.rss10sMb);
  std::printf("rendered_at_10s=%d\n", run.renderedAt10s ? 1 : 0);
  std::printf("peak_rss_mb=%.1f\n", fixture::PeakRssMb());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "worm") return RunWormMode(argc > 2 ? std::atof(argv[2]) : 10.0);
  // Absolute: the runs work in a private directory of their own.
  const std::string data =
      std::filesystem::absolute(argc > 2 ? argv[2] : std::string(TOLVAR_SOURCE_DIR) + "/data");
  if (mode == "round") return RunRoundMode(data);
  if (mode == "music") return RunMusicMode(data, argc > 3 && std::string(argv[3]) == "live");
  std::fprintf(stderr,
               "usage: tickrate worm [seconds] | tickrate round [data-dir] | "
               "tickrate music [data-dir] [live]\n");
  return 2;
}
