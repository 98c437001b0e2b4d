// Space to the first note: how long after the player presses Space the first
// note of the round is heard. Drives a running game's window with XTest and
// records its sound server's sink through parec, sample by sample with the
// time each block arrived.
//
//   note_latency <sink> <trials> <program> [args...]
//
// Each trial starts the program (in the working directory, its window named
// after it) and times two rounds: F2 (a new game, which stops the music),
// wait for silence, Space, then the time until the first loud sample, and
// 1.5 s of the round listened to for dropouts (runs of 5 ms or more of exact
// silence, which the tune never has while it plays). Esc ends the program.
// Prints one line per round and a summary as key=value lines. The figure includes the recorder's
// own delay (its blocks are 2 ms), so it is an upper bound. A measuring tool only.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <ratio>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 22050;
constexpr int kLoud = 300;  // of 32767: well above the recorder's zero, far below the tune
constexpr int kDropoutFrames = kRate * 5 / 1000;

// The recording: every sample with the time it sounded, as far as the
// recorder can tell (the arrival of its block, less the samples after it).
class Recorder {
 public:
  bool Start(const std::string& sink) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    const std::string device = sink + ".monitor";
    const std::string rate = "--rate=" + std::to_string(kRate);
    const char* argv[] = {"parec",          "-d",         device.c_str(), "--raw",
                          "--format=s16le", rate.c_str(), "--channels=1", "--latency-msec=2",
                          nullptr};
    const int rc = posix_spawnp(&pid_, "parec", &fa, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0) return false;
    fd_ = fds[0];
    reader_ = std::thread([this] { Read(); });
    return true;
  }
  ~Recorder() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) close(fd_);
  }

  std::size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return samples_.size();
  }
  // Index of the first loud sample at or after `from`, or -1.
  long FirstLoud(std::size_t from) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = from; i < samples_.size(); ++i) {
      if (std::abs(samples_[i]) >= kLoud) return static_cast<long>(i);
    }
    return -1;
  }
  bool QuietSince(std::size_t from) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = from; i < samples_.size(); ++i) {
      if (std::abs(samples_[i]) >= 30) return false;
    }
    return true;
  }
  Clock::time_point TimeOf(std::size_t i) {
    std::lock_guard<std::mutex> lock(mutex_);
    return times_[i];
  }
  // Runs of at least kDropoutFrames exact zeros in [from, to).
  int Dropouts(std::size_t from, std::size_t to) {
    std::lock_guard<std::mutex> lock(mutex_);
    to = std::min(to, samples_.size());
    int runs = 0, zeros = 0;
    for (std::size_t i = from; i < to; ++i) {
      zeros = samples_[i] == 0 ? zeros + 1 : 0;
      if (zeros == kDropoutFrames) ++runs;
    }
    return runs;
  }

 private:
  void Read() {
    std::int16_t buf[256];
    for (;;) {
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return;
      const auto now = Clock::now();
      const int count = static_cast<int>(n / 2);
      std::lock_guard<std::mutex> lock(mutex_);
      for (int i = 0; i < count; ++i) {
        samples_.push_back(buf[i]);
        times_.push_back(now - std::chrono::microseconds((count - 1 - i) * 1000000LL / kRate));
      }
    }
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::vector<std::int16_t> samples_;
  std::vector<Clock::time_point> times_;
};

Window FindWindow(Display* dpy, Window w, const char* name) {
  char* n = nullptr;
  if (XFetchName(dpy, w, &n) && n) {
    const bool match = std::strcmp(n, name) == 0;
    XFree(n);
    if (match) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(dpy, w, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) found = FindWindow(dpy, children[i], name);
  if (children) XFree(children);
  return found;
}

void Tap(Display* dpy, KeySym sym) {
  const KeyCode code = XKeysymToKeycode(dpy, sym);
  XTestFakeKeyEvent(dpy, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, False, CurrentTime);
  XFlush(dpy);
}

void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// One round's wait: F2, silence, Space, the first loud sample; then the
// round's first 1.5 s listened to for dropouts. False when no note came.
bool TimeOneRound(Display* dpy, Recorder& rec, double& latencyMs, int& dropouts) {
  Tap(dpy, XK_F2);
  // Silence first, so the note found is the new round's.
  const auto quietDeadline = Clock::now() + std::chrono::seconds(5);
  std::size_t mark = rec.Count();
  for (;;) {
    SleepMs(50);
    if (!rec.QuietSince(mark)) mark = rec.Count();
    if (rec.Count() - mark >= static_cast<std::size_t>(kRate * 3 / 10)) break;
    if (Clock::now() > quietDeadline) break;
  }
  // A random phase against the output's blocks, as a player's key has.
  SleepMs(std::rand() % 50);
  const std::size_t from = rec.Count();
  const auto pressed = Clock::now();
  Tap(dpy, XK_space);
  // Everything recorded before the press was silence, so the first loud
  // sample after it is the round's first note.
  long onset = -1;
  const auto deadline = pressed + std::chrono::seconds(2);
  while (onset < 0 && Clock::now() < deadline) {
    SleepMs(5);
    onset = rec.FirstLoud(from);
  }
  if (onset < 0) return false;
  const auto at = static_cast<std::size_t>(onset);
  latencyMs = std::chrono::duration<double, std::milli>(rec.TimeOf(at) - pressed).count();
  SleepMs(1600);
  dropouts = rec.Dropouts(at, at + kRate * 3 / 2);
  return true;
}

struct Figures {
  std::vector<double> ms;
  int missed = 0;
  int dropouts = 0;

  void Print(const char* prefix) {
    std::sort(ms.begin(), ms.end());
    auto q = [&](double f) {
      return ms.empty() ? NAN : ms[static_cast<std::size_t>(f * (ms.size() - 1) + 0.5)];
    };
    std::printf(
        "%s_trials=%zu\n%s_missed=%d\n%s_median_ms=%.1f\n%s_p10_ms=%.1f\n"
        "%s_p90_ms=%.1f\n%s_min_ms=%.1f\n%s_max_ms=%.1f\n%s_dropouts=%d\n",
        prefix, ms.size(), prefix, missed, prefix, q(0.5), prefix, q(0.1), prefix, q(0.9), prefix,
        ms.empty() ? NAN : ms.front(), prefix, ms.empty() ? NAN : ms.back(), prefix, dropouts);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: note_latency <sink> <trials> <program> [args...]\n");
    return 2;
  }
  const int trials = std::atoi(argv[2]);
  const char* slash = std::strrchr(argv[3], '/');
  const std::string windowName = slash ? slash + 1 : argv[3];
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "note_latency: no X display\n");
    return 1;
  }
  Recorder rec;
  if (!rec.Start(argv[1])) {
    std::fprintf(stderr, "note_latency: cannot start parec\n");
    return 1;
  }

  // The first round of a program plays the tune from its start; a later one
  // goes on where the last round stopped it, and waits there for the tune's
  // next note (up to an eighth note of the tune).
  Figures first, later;
  for (int t = 0; t < trials; ++t) {
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[3], nullptr, nullptr, argv + 3, environ) != 0) {
      std::fprintf(stderr, "note_latency: cannot start %s\n", argv[3]);
      return 1;
    }
    Window win = 0;
    for (int i = 0; i < 500 && !win; ++i) {
      SleepMs(20);
      win = FindWindow(dpy, DefaultRootWindow(dpy), windowName.c_str());
    }
    if (!win) {
      std::fprintf(stderr, "note_latency: no window named %s\n", windowName.c_str());
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      return 1;
    }
    SleepMs(300);
    XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
    XSync(dpy, False);
    for (Figures* f : {&first, &later}) {
      double ms = 0;
      int drops = 0;
      if (TimeOneRound(dpy, rec, ms, drops)) {
        f->ms.push_back(ms);
        f->dropouts += drops;
        std::printf("trial %d, %s round: %.1f ms%s\n", t + 1, f == &first ? "first" : "next", ms,
                    drops ? " (dropout)" : "");
      } else {
        ++f->missed;
        std::printf("trial %d: no note within 2 s\n", t + 1);
      }
      std::fflush(stdout);
    }
    Tap(dpy, XK_Escape);
    waitpid(pid, nullptr, 0);
  }
  XCloseDisplay(dpy);
  first.Print("first");
  later.Print("next");
  return first.ms.empty() ? 1 : 0;
}
