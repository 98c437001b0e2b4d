// The one seam between the portable toolkit and the platform: everything the
// toolkit asks of the system goes through Backend. A clock, the screen, the
// game window and its message boxes, input events, text, an audio output, the
// synthesizer and the priority of background threads. Two implementations:
// the SDL one of the real programs (platform/) and a headless one with a
// virtual clock for tests (headless/).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "toolkit/backend/Synth.h"
#include "toolkit/image/Graphics.h"
#include "toolkit/image/Surface.h"
#include "toolkit/image/Text.h"

namespace tk {

// The game window's client area, in client pixels: fixed for every form.
constexpr int kClientWidth = 720;
constexpr int kClientHeight = 510;

// The primary monitor as the window sees it, in screen pixels: its size, where
// its top left corner lies on the desktop (not always at the desktop's origin:
// another monitor may lie left of or above it), and the desktop's scale, the
// screen pixels across and down that one client pixel of the window takes.
struct Screen {
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
  int scale = 1;
};

enum class Cursor { Default, HandPoint };

// What closed a message box: the player (OK, Enter, Esc, its close box), or a
// request to end the program that came while it was open (a signal, a logout,
// the game window's close request), which the program then honours.
enum class BoxClosedBy { Player, EndRequest };

enum class EventKind {
  KeyDown,
  KeyUp,
  MouseDown,
  MouseUp,
  MouseMove,
  Expose,
  FocusLost,
  Close,
  Quit,
};

// One input event, for the game window or, with `box`, for the message box's
// window. Keys carry the virtual-key code (0-255); mouse events carry client
// coordinates of their window; Expose asks for the whole window to be shown
// again; FocusLost says that another window has taken the keyboard; Close
// says that the box's close box was pressed or its window destroyed. Quit is
// a request to end the program: a signal, a logout, the game window closed or
// destroyed from outside.
struct Event {
  EventKind kind = EventKind::Quit;
  bool box = false;
  int key = 0;
  int x = 0;
  int y = 0;
};

// The frames an audio output asks for at a time. 512 frames, 23 ms at the
// game's 22050 Hz: the next note starts within one block plus what the sound
// server holds, and the block is long enough not to run dry on a busy
// machine. The tests' outputs render in blocks of the same size.
constexpr int kAudioBlockFrames = 512;

// Fills `frames` frames of interleaved stereo float samples. Runs on the audio
// thread in the real program, on the caller's thread when a test renders.
using AudioRenderFn = void (*)(void* user, float* stereo, int frames);

// An open audio output that pulls samples from its render function.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual int SampleRate() const = 0;
  // Keeps the render function from running between Lock and Unlock.
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  // Whether the output pulls samples by itself as time goes by, as a sound
  // card does. The headless output is pulled by the test alone: sound that a
  // caller waits for is not late there, and what the test hears must not
  // depend on the machine's speed.
  virtual bool RealTime() const { return true; }
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Monotonic time in milliseconds.
  virtual std::int64_t Now() = 0;
  // Moves a virtual clock to `ms`; a real clock ignores it.
  virtual void SetTime(std::int64_t /*ms*/) {}
  virtual Screen PrimaryScreen() = 0;

  // Writes one line to the error log (standard error).
  virtual void LogError(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

  // Creates the borderless window at `bounds` (its top left corner in screen
  // pixels, its size in client pixels, which the window shows at the scale of
  // PrimaryScreen), shaped by `transparent` pixels of `surface`, and shows it.
  virtual void OpenWindow(const std::string& title, const Rect& bounds, const Surface& surface,
                          Color transparent) = 0;
  // Shows `changed` of `surface` in the window; with `shapeChanged` the
  // see-through pixels are recomputed too.
  virtual void Present(const Surface& surface, const Rect& changed, bool shapeChanged) = 0;
  virtual void SetCursor(Cursor cursor) = 0;

  // The message box's window, which the application runs as a modal state of
  // its event loop: `picture` (the box as MessageBoxPicture draws it, `text`
  // in words) shown at the desktop's scale, centred and above the game
  // window, modal for it once that is shown. False when no box can be shown
  // (no screen to show it on); the box then counts as closed by the player.
  // One box at a time.
  virtual bool OpenBox(const std::string& title, const std::string& text,
                       const Surface& picture) = 0;
  // Shows `changed` of the box's picture again.
  virtual void PresentBox(const Surface& picture, const Rect& changed) = 0;
  // Closes the box's window; with `raiseWindow` the game window comes to the
  // front again, as the player goes back to it.
  virtual void CloseBox(bool raiseWindow) = 0;
  // Drops key and mouse input that has reached the windows but not yet been
  // handed out: what was typed behind a box that has just closed.
  virtual void DropInput() {}

  // Waits for the next event until the absolute time `deadline` (ms of Now());
  // false when the deadline passed first. A negative deadline waits for ever.
  virtual bool WaitEvent(Event& event, std::int64_t deadline) = 0;

  // Opens the audio output. Throws EMCIDeviceError with a readable text when
  // there is no usable output.
  virtual std::unique_ptr<AudioOutput> OpenAudio(AudioRenderFn render, void* user) = 0;

  // Draws the captions of controls and boxes.
  virtual TextRenderer& Text() = 0;
  // Starts finding the window font's files in the background, once the
  // display is up, so that the first captions need not wait for it.
  virtual void PrepareText() {}

  // Makes the music's synthesizer at `sampleRate` with `soundFont` loaded;
  // null, with the reason in `failure`, when it cannot. Called on the music
  // device's loader thread; may take the time of loading the sound font.
  virtual std::unique_ptr<Synth> MakeSynth(const SoundFontImage& soundFont, int sampleRate,
                                           std::string& failure) = 0;
  // The sound font the synthesizer loads when none is named; empty when there
  // is none.
  virtual std::string DefaultSoundFont() = 0;
  // Puts the calling thread behind the game's own, as background work that
  // gives way to the window and the sound: the music's loader and its worker.
  virtual void BackgroundThread() {}
};

}  // namespace tk
