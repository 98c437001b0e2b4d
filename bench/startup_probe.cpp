// Start-up time and peak memory of a game: starts the program and watches the
// X server for its window being mapped, so no polling disturbs the start.
//
//   startup_probe <window-name> <timeout-ms> <program> [args...]
//
// Prints "map_ms=<ms from fork+exec to the window shown>" as soon as the
// window is mapped, then waits for the program to end (the caller sends the
// keys, Esc at last; after <timeout-ms> it is sent SIGTERM) and prints its exit
// code and its peak resident memory.
//
//   startup_probe --compare <starts> <game> <floor>
//
// Starts the game and the floor (bench/startup_floor, a bare SDL window)
// <starts> times each, alternately, in the working directory, and stops each
// once its window is shown. Each window is found by the program's file name.
// Prints every start, the two median exec-to-map times and their ratio, how
// busy the machine was, and where the game's start went: the game runs with
// TOLVAR_START_TRACE=1 and reports its start-up phases on standard error in
// steady-clock time, which this probe shares. A measuring tool only.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <ratio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

std::int64_t Ns(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

bool NameIs(Display* dpy, Window w, const std::string& want) {
  char* name = nullptr;
  bool match = false;
  if (XFetchName(dpy, w, &name) && name) {
    match = want == name;
    XFree(name);
  }
  return match;
}

// A connection that hears of every top-level window being mapped; null, with
// a word on stderr, when there is no display.
Display* WatchWindows() {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "startup_probe: no X display\n");
    return nullptr;
  }
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  XSync(dpy, False);
  return dpy;
}

int ExitCode(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// startup_probe <window-name> <timeout-ms> <program> [args...]
int TimeOneStart(char** argv) {
  const std::string want = argv[1];
  const double timeoutMs = std::atof(argv[2]);
  Display* dpy = WatchWindows();
  if (!dpy) return 2;

  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[3], argv + 3);
    std::perror("startup_probe: exec");
    _exit(127);
  }

  bool mapped = false;
  bool termSent = false;
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (!mapped && ev.type == MapNotify && NameIs(dpy, ev.xmap.window, want)) {
        mapped = true;
        std::printf("map_ms=%.1f\n", MsSince(t0));
        std::fflush(stdout);
      }
    }
    if (!termSent && MsSince(t0) > timeoutMs) {
      kill(pid, SIGTERM);
      termSent = true;
      std::printf("timed_out=1\n");
    }
    pollfd p{ConnectionNumber(dpy), POLLIN, 0};
    poll(&p, 1, 5);
  }
  if (!mapped) std::printf("map_ms=none\n");
  std::printf("exit_code=%d\n", ExitCode(status));
  std::printf("max_rss_mb=%.1f\n", usage.ru_maxrss / 1024.0);
  XCloseDisplay(dpy);
  return 0;
}

// --- the comparison -------------------------------------------------------

// What one start gave: the exec-to-map time and the program's trace, in ms
// after the fork.
struct Start {
  double mapMs = -1;
  int exitCode = -1;
  std::vector<std::pair<std::string, double>> marks;  // in the order they came
  struct Span {
    std::string what;
    double begin, end;
  };
  std::vector<Span> spans;
};

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void ParseTrace(const std::string& text, Clock::time_point t0, Start& out) {
  const double base = static_cast<double>(Ns(t0));
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::string tag, kind, what;
    if (!(l >> tag >> kind >> what) || tag != "start_trace") continue;
    if (kind == "mark") {
      long long ns;
      if (l >> ns) out.marks.emplace_back(what, (ns - base) / 1e6);
    } else if (kind == "span") {
      long long b, e;
      if (l >> b >> e) out.spans.push_back({what, (b - base) / 1e6, (e - base) / 1e6});
    }
  }
}

// The trace has ended and every span begun has ended too.
bool TraceComplete(const std::string& err) {
  if (err.find("start_trace mark end") == std::string::npos) return false;
  std::size_t begun = 0, ended = 0;
  for (std::size_t p = 0; (p = err.find("start_trace begin ", p)) != std::string::npos; ++p)
    ++begun;
  for (std::size_t p = 0; (p = err.find("start_trace span ", p)) != std::string::npos; ++p) ++ended;
  return begun == ended;
}

// Starts `program` with the trace on, waits for its window, lets it finish its
// first picture and every piece of its start (its trace is complete, or
// 1 s has passed) and stops it with SIGTERM.
Start RunOnce(Display* dpy, const std::string& program, bool trace) {
  const std::string name = BaseName(program);
  int errPipe[2];
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    std::perror("startup_probe: pipe");
    std::exit(2);
  }
  // Drop events of earlier starts.
  XSync(dpy, True);

  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(errPipe[1], 2);
    if (trace) setenv("TOLVAR_START_TRACE", "1", 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    std::perror("startup_probe: exec");
    _exit(127);
  }
  close(errPipe[1]);
  fcntl(errPipe[0], F_SETFL, O_NONBLOCK);

  Start out;
  std::string err;
  bool errOpen = true;
  bool termSent = false;
  double stopAt = 10000;  // ms after the fork: give up on a window by then
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (out.mapMs < 0 && ev.type == MapNotify && NameIs(dpy, ev.xmap.window, name)) {
        out.mapMs = MsSince(t0);
        stopAt = std::min(stopAt, out.mapMs + 1000);
      }
    }
    // Everything the program has written to stderr so far; at its end of
    // file the pipe is no longer polled.
    while (errOpen) {
      char buf[4096];
      const ssize_t n = read(errPipe[0], buf, sizeof buf);
      if (n < 0) break;  // nothing more for now
      if (n == 0) errOpen = false;
      err.append(buf, static_cast<std::size_t>(n));
    }
    if (!termSent && out.mapMs >= 0 && (!trace || TraceComplete(err))) {
      stopAt = std::min(stopAt, MsSince(t0));
    }
    if (!termSent && MsSince(t0) >= stopAt) {
      kill(pid, SIGTERM);
      termSent = true;
      stopAt = MsSince(t0) + 3000;
    } else if (termSent && MsSince(t0) >= stopAt) {
      kill(pid, SIGKILL);
    }
    pollfd p[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {errOpen ? errPipe[0] : -1, POLLIN, 0}};
    poll(p, 2, 5);
  }
  close(errPipe[0]);
  out.exitCode = ExitCode(status);
  ParseTrace(err, t0, out);
  return out;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Jiffies of the whole machine: total and idle.
std::pair<long long, long long> CpuSample() {
  std::ifstream f("/proc/stat");
  std::string cpu;
  long long v, total = 0, idle = 0;
  f >> cpu;
  for (int i = 0; f >> v && i < 10; ++i) {
    total += v;
    if (i == 3 || i == 4) idle += v;  // idle and iowait
  }
  return {total, idle};
}

std::string LoadAvg() {
  std::ifstream f("/proc/loadavg");
  std::string a, b, c;
  f >> a >> b >> c;
  return a + " " + b + " " + c;
}

int Compare(int starts, const std::string& game, const std::string& floorProgram) {
  Display* dpy = WatchWindows();
  if (!dpy) return 2;

  const std::string loadBefore = LoadAvg();
  const auto cpu0 = CpuSample();
  std::vector<Start> games;
  std::vector<double> gameMaps, floorMaps;
  int failed = 0;
  for (int i = 0; i < starts; ++i) {
    // Alternately, and each program first in every other round.
    for (int k = 0; k < 2; ++k) {
      const bool isGame = (k == 0) == (i % 2 == 0);
      const Start s = RunOnce(dpy, isGame ? game : floorProgram, isGame);
      std::printf("start %d %s: map_ms=%.1f exit_code=%d\n", i + 1, isGame ? "game" : "floor",
                  s.mapMs, s.exitCode);
      std::fflush(stdout);
      if (s.mapMs < 0) {
        ++failed;
      } else if (isGame) {
        gameMaps.push_back(s.mapMs);
        games.push_back(s);
      } else {
        floorMaps.push_back(s.mapMs);
      }
      usleep(100 * 1000);  // the X server and the sound output settle
    }
  }
  const auto cpu1 = CpuSample();
  const double busy =
      cpu1.first > cpu0.first
          ? 100.0 * (1.0 - double(cpu1.second - cpu0.second) / double(cpu1.first - cpu0.first))
          : 0;

  const double g = Median(gameMaps), f = Median(floorMaps);
  std::printf("game_map_ms_median=%.1f\n", g);
  std::printf("floor_map_ms_median=%.1f\n", f);
  std::printf("ratio=%.2f\n", f > 0 ? g / f : 0.0);
  std::printf("starts_without_window=%d\n", failed);
  std::printf("machine_busy_pct=%.0f\n", busy);
  std::printf("load_before=%s\nload_after=%s\n", loadBefore.c_str(), LoadAvg().c_str());

  // The game's phases: the median time after exec at which each mark came,
  // and for each kind of span the median of its summed time per start.
  std::vector<std::string> order;
  std::map<std::string, std::vector<double>> marks;
  std::map<std::string, std::vector<double>> spanSum, spanBegin, spanEnd;
  std::vector<std::string> spanOrder;
  for (const Start& s : games) {
    for (const auto& [what, ms] : s.marks) {
      if (!marks.count(what)) order.push_back(what);
      marks[what].push_back(ms);
    }
    std::map<std::string, double> sum, first, last;
    for (const auto& sp : s.spans) {
      if (!spanSum.count(sp.what) && !sum.count(sp.what)) spanOrder.push_back(sp.what);
      sum[sp.what] += sp.end - sp.begin;
      if (!first.count(sp.what)) first[sp.what] = sp.begin;
      last[sp.what] = std::max(last[sp.what], sp.end);
    }
    for (const auto& [what, ms] : sum) {
      spanSum[what].push_back(ms);
      spanBegin[what].push_back(first[what]);
      spanEnd[what].push_back(last[what]);
    }
  }
  std::printf("\ngame phases, median ms after exec (window mapped at %.1f):\n", g);
  std::printf("  %-16s %8s %8s\n", "mark", "at", "since");
  double prev = 0;
  std::printf("  %-16s %8.1f %8s   (fork + exec + dynamic loader + static set-up)\n", "main",
              marks.count("main") ? Median(marks["main"]) : -1.0, "");
  for (const std::string& m : order) {
    const double at = Median(marks[m]);
    if (m != "main") std::printf("  %-16s %8.1f %8.1f\n", m.c_str(), at, at - prev);
    prev = at;
  }
  std::printf("  %-16s %8s %8s %8s %8s\n", "span", "total", "first", "last", "starts");
  for (const std::string& s : spanOrder) {
    std::printf("  %-16s %8.1f %8.1f %8.1f %8zu\n", s.c_str(), Median(spanSum[s]),
                Median(spanBegin[s]), Median(spanEnd[s]), spanSum[s].size());
  }
  XCloseDisplay(dpy);
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--compare") == 0) {
    return Compare(std::max(1, std::atoi(argv[2])), argv[3], argv[4]);
  }
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: startup_probe <window-name> <timeout-ms> <program> [args...]\n"
                 "       startup_probe --compare <starts> <game> <floor>\n");
    return 2;
  }
  return TimeOneStart(argv);
}
