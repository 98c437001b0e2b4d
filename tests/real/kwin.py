"""KWin's side of the real-window test kwin.sh.

  kwin.py session RUN_DIR KWIN_WAYLAND [ARGS...]
      Runs KWIN_WAYLAND with Xwayland on a free X display, as
      kwin_wayland_wrapper does: the X11 listening sockets (a path and an
      abstract one) are made here and handed in, with a lock file, so that
      the display number is taken before KWin starts. Writes into RUN_DIR
      "display" (":N"), "files" (the socket and lock to remove afterwards),
      "bus" (the session bus) and "pid" (KWin's, as this process becomes KWin).
      Run it under dbus-run-session.

  kwin.py shot FILE WIDTH HEIGHT
      Takes a screenshot of the whole workspace through
      org.kde.KWin.ScreenShot2 on the session bus and writes it to FILE as raw
      8-bit RGB; fails unless it is WIDTH x HEIGHT.
"""

import os
import socket
import sys
import threading


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def session(run_dir, kwin_args):
    os.makedirs("/tmp/.X11-unix", exist_ok=True)
    # Above the numbers that Xvfb and a desktop take first.
    for number in range(90, 400):
        lock = f"/tmp/.X{number}-lock"
        path = f"/tmp/.X11-unix/X{number}"
        if os.path.exists(path):
            continue
        try:
            fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
        except FileExistsError:
            continue
        # The X servers' lock format: the owner's process id in 10 columns.
        os.write(fd, f"{os.getpid():10d}\n".encode())
        os.close(fd)
        on_disk = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        abstract = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            on_disk.bind(path)
            abstract.bind("\0" + path)
            break
        except OSError:
            # Another server holds the number without the files we looked for.
            on_disk.close()
            abstract.close()
            if os.path.exists(path):
                os.unlink(path)
            os.unlink(lock)
    else:
        sys.exit("kwin.py: no free X display number")
    write(os.path.join(run_dir, "files"), f"{path}\n{lock}\n")
    fds = []
    for s in (on_disk, abstract):
        s.listen(16)
        os.set_inheritable(s.fileno(), True)
        fds += ["--xwayland-fd", str(s.fileno())]
    write(os.path.join(run_dir, "bus"), os.environ.get("DBUS_SESSION_BUS_ADDRESS", ""))
    write(os.path.join(run_dir, "pid"), str(os.getpid()))
    write(os.path.join(run_dir, "display"), f":{number}")
    os.execv(kwin_args[0], kwin_args + fds + ["--xwayland-display", f":{number}"])


def shot(out, width, height):
    import dbus

    bus = dbus.SessionBus()
    screenshot = dbus.Interface(
        bus.get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2"), "org.kde.KWin.ScreenShot2"
    )
    read_end, write_end = os.pipe()
    chunks = []

    def drain():
        while True:
            chunk = os.read(read_end, 1 << 20)
            if not chunk:
                break
            chunks.append(chunk)

    reader = threading.Thread(target=drain)
    reader.start()
    try:
        info = screenshot.CaptureWorkspace(
            {"include-cursor": False, "native-resolution": True}, dbus.types.UnixFd(write_end)
        )
    finally:
        os.close(write_end)
        reader.join()
        os.close(read_end)
    data = b"".join(chunks)
    w, h, stride = int(info["width"]), int(info["height"]), int(info["stride"])
    # QImage's RGB32, ARGB32 and ARGB32_Premultiplied.
    if int(info["format"]) not in (4, 5, 6):
        sys.exit(f"kwin.py: the screenshot has QImage format {int(info['format'])}")
    if (w, h) != (width, height) or len(data) < stride * h:
        sys.exit(f"kwin.py: the screenshot is {w} x {h} with {len(data)} bytes, "
                 f"expected {width} x {height}")
    # Each pixel is 0xAARRGGBB: B, G, R, A in memory on a little-endian machine.
    rgb = bytearray(w * h * 3)
    for y in range(h):
        row = data[y * stride:y * stride + w * 4]
        line = memoryview(rgb)[y * w * 3:(y + 1) * w * 3]
        line[0::3] = row[2::4]
        line[1::3] = row[1::4]
        line[2::3] = row[0::4]
    with open(out, "wb") as f:
        f.write(rgb)


if __name__ == "__main__":
    if len(sys.argv) >= 4 and sys.argv[1] == "session":
        session(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) == 5 and sys.argv[1] == "shot":
        shot(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    else:
        sys.exit(__doc__)
