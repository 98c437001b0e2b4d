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
//
// Printed as key=value lines: ticks per second, tick intervals, drift against
// the timer's grid, CPU share, and for the round the time from Space to the
// banner and the memory. The key presses and the steering are made inside the
// program by a helper timer and the autopilot, so runs are repeatable; the
// steering goes through KeyTable as held keys do.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "LoopProbe.h"
#include "Pilot.h"
#include "Piloted.h"
#include "Worm.h"
#include "common/Fixtures.h"
#include "toolkit/forms/Application.h"
#include "toolkit/platform/sdl/SdlBackend.h"

namespace {

constexpr int kTickMs = 20;

// When each movement tick's handler began, ns of the steady clock.
struct TickLog {
  std::vector<std::int64_t> ticks;

  TickLog() { ticks.reserve(20000); }
  void Tick() {
    if (ticks.size() < ticks.capacity()) ticks.push_back(bench::NowNs());
  }
};

// ---------------------------------------------------------------------------
// tickrate worm: a window of the toolkit alone, a worm on a white surface.

struct WormRun {
  double seconds = 10;
  TickLog log;
  int crashes = 0;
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
    Timer1.SetEnabled(true);
  }

  void Tick() {
    run_.log.Tick();
    pilot_.Apply(worm_, keys_, vk::Left, vk::Right);
    auto crash = [this] { ++run_.crashes; };
    StepWorm(worm_, keys_, vk::Left, vk::Right, tk::clRed, Canvas(), crash);
    if (bench::NowNs() - run_.start.ns >= static_cast<std::int64_t>(run_.seconds * 1e9)) {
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
  int livesAtBanner = -1;
};

// A tolvar window driven by a helper timer, the player's hands: F2 a second
// after it comes up, Space half a second later; the program ends 0.3 s after
// the banner, or 45 s after Space when a crash ended the round early.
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
      if (stage_ >= 2 && !bannerSeen_ && Label1.Visible()) Banner();
    };
  }

  tk::Timer Driver;

  void Timer1Timer() override {
    run_.log.Tick();
    bench::PilotedSolo::Timer1Timer();
    if (run_.rss10sMb < 0 && bench::NowNs() - run_.space.ns >= 10000000000ll) {
      run_.rss10sMb = fixture::RssMb();
      run_.renderedAt10s = MediaPlayer1.Rendered();
    }
  }

 private:
  void Drive() {
    switch (stage_++) {
      case 0:
        Press(vk::F2);
        Driver.SetInterval(500);
        break;
      case 1:
        Driver.SetInterval(45000);  // a watchdog: the banner comes after 30 s
        run_.space = bench::Mark::Take();
        Press(vk::Space);  // starts Timer1 and the one-second clock
        break;
      default:
        App().Terminate(0);
    }
  }

  void Banner() {
    run_.banner = bench::Mark::Take();
    run_.livesAtBanner = Lives;
    bannerSeen_ = true;
    Driver.SetInterval(300);
    Driver.SetEnabled(true);
  }

  RoundRun& run_;
  int stage_ = 0;
  bool bannerSeen_ = false;
};

template <typename F, typename Run>
int RunWindow(const char* title, Run& run) {
  try {
    tk::Application app(tk::CreateSdlBackend(tk::Icon{}, title), title);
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
  bench::PrintTicks("", run.log.ticks, run.start.ns, kTickMs);
  bench::PrintCpu("", run.start, run.end);
  std::printf("crashes=%d\n", run.crashes);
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

int RunRoundMode(const std::string& dataDir) {
  fixture::WorkDir dir;
  if (!WriteRoundData(dataDir)) return 1;

  RoundRun run;
  if (int rc = RunWindow<RoundForm>("tolvar", run)) return rc;
  std::printf("mode=round\n");
  bench::PrintTicks("", run.log.ticks, run.space.ns, kTickMs);
  if (run.banner.ns == 0) {
    std::printf("banner_seen=0\n");
    return 2;
  }
  std::printf("banner_seen=1\n");
  std::printf("space_to_banner_s=%.4f\n", (run.banner.ns - run.space.ns) / 1e9);
  std::printf("lives_left=%d\n", run.livesAtBanner);
  bench::PrintCpu("", run.space, run.banner);
  std::printf("rss_10s_mb=%.1f\n", run.rss10sMb);
  std::printf("rendered_at_10s=%d\n", run.renderedAt10s ? 1 : 0);
  std::printf("peak_rss_mb=%.1f\n", fixture::PeakRssMb());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "worm") return RunWormMode(argc > 2 ? std::atof(argv[2]) : 10.0);
  if (mode == "round") {
    // Absolute: the round works in a private directory of its own.
    return RunRoundMode(
        std::filesystem::absolute(argc > 2 ? argv[2] : std::string(TOLVAR_SOURCE_DIR) + "/data"));
  }
  std::fprintf(stderr, "usage: tickrate worm [seconds] | tickrate round [data-dir]\n");
  return 2;
}
