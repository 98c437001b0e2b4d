// Start-up time and peak memory of a game: starts the program and watches the
// X server for its window being mapped, so no polling disturbs the start.
//
//   startup_probe <window-name> <timeout-ms> <program> [args...]
//
// Prints "map_ms=<ms from fork+exec to the window shown>" as soon as the
// window is mapped, then waits for the program to end (the caller sends the
// keys, Esc at last; after <timeout-ms> it is sent SIGTERM) and prints its exit
// code and its peak resident memory. A measuring tool only.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

double MsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: startup_probe <window-name> <timeout-ms> <program> [args...]\n");
    return 2;
  }
  const std::string want = argv[1];
  const double timeoutMs = std::atof(argv[2]);
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "startup_probe: no X display\n");
    return 2;
  }
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  XSync(dpy, False);

  const auto t0 = std::chrono::steady_clock::now();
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
  std::printf("exit_code=%d\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  std::printf("max_rss_mb=%.1f\n", usage.ru_maxrss / 1024.0);
  XCloseDisplay(dpy);
  return 0;
}
