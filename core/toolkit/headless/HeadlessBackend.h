// A backend without a screen or a sound card, for tests: a virtual clock that
// only moves when told, recorded message boxes, audio rendered on demand, text
// drawn as plain blocks and a synthesizer of known waveforms (FakeSynth). It
// needs no library of the platform: the whole program runs on it.
#pragma once

#include <deque>
#include <vector>

#include "toolkit/backend/Backend.h"
#include "toolkit/backend/VirtualKeys.h"
#include "toolkit/headless/BlockText.h"

namespace tk {

class HeadlessBackend : public Backend {
 public:
  struct Message {
    std::string title;
    std::string text;
  };

  HeadlessBackend();

  std::int64_t Now() override { return now_; }
  Screen PrimaryScreen() override { return screen_; }
  // Records the box; it stays open until the events queued before it have
  // been handed out, then closes as CloseBoxesBy says.
  bool OpenBox(const std::string& title, const std::string& text, const Surface& picture) override {
    messages_.push_back({title, text});
    boxOpen_ = true;
    boxShown_ = picture;
    return true;
  }
  void PresentBox(const Surface& picture, const Rect&) override { boxShown_ = picture; }
  void CloseBox(bool) override { boxOpen_ = false; }
  // What closes the boxes from now on: the player's Enter, unless a test says
  // otherwise.
  void CloseBoxesBy(BoxClosedBy by) { boxClosedBy_ = by; }
  bool BoxOpen() const { return boxOpen_; }
  // The last box's picture as it was last shown.
  const Surface& BoxShown() const { return boxShown_; }
  void LogError(const std::string& line) override { log_.push_back(line); }
  void OpenWindow(const std::string&, const Rect& bounds, const Surface&, Color) override {
    windowOpen_ = true;
    windowBounds_ = bounds;
  }
  void Present(const Surface&, const Rect&, bool) override {}
  void SetCursor(Cursor cursor) override { cursor_ = cursor; }
  // Hands out the queued events; when none is left an open box is closed, and
  // else the window, so a test can run the whole loop and see it end.
  bool WaitEvent(Event& event, std::int64_t) override {
    if (pending_.empty()) {
      event = Event{};  // Quit
      if (boxOpen_ && boxClosedBy_ == BoxClosedBy::Player) {
        event.kind = EventKind::KeyDown;
        event.box = true;
        event.key = vk::Enter;
      }
    } else {
      event = pending_.front();
      pending_.pop_front();
    }
    return true;
  }
  std::unique_ptr<AudioOutput> OpenAudio(AudioRenderFn render, void* user) override;
  TextRenderer& Text() override { return text_; }
  // A FakeSynth, unless RefuseSynths says otherwise; `soundFont` is not read.
  std::unique_ptr<Synth> MakeSynth(const SoundFontImage& soundFont, int sampleRate,
                                   std::string& failure) override;
  std::string DefaultSoundFont() override { return defaultSoundFont_; }

  // Test controls.
  void Push(const Event& e) { pending_.push_back(e); }
  // The queued events not yet handed out.
  std::size_t Pending() const { return pending_.size(); }
  void SetTime(std::int64_t ms) override { now_ = ms; }
  void SetScreen(Screen s) { screen_ = s; }
  // The sound font that counts as the synthesizer's default: the system's
  // General MIDI font unless set, so that the checks at open see a real one.
  void SetDefaultSoundFont(const std::string& path) { defaultSoundFont_ = path; }
  // Makes every synthesizer fail from now on with `reason`, as FluidSynth does
  // with a sound font that passed the checks at open but that it refuses.
  void RefuseSynths(const std::string& reason) { synthRefusal_ = reason; }
  // Makes the next OpenAudio fail, as a machine without a sound card does.
  void SetAudioAvailable(bool available) { audioAvailable_ = available; }
  // Pulls `frames` stereo frames from the open audio output into `out`
  // (2 * frames floats); silence when none is open.
  void RenderAudio(float* out, int frames);
  // Renders and discards `ms` milliseconds of audio, in small blocks.
  void RenderAudioMs(int ms);
  // The next `ms` milliseconds of audio. Like RenderAudioMs, whole milliseconds
  // add up exactly at any rate: a frame left over by one call goes to the next.
  std::vector<float> RecordAudioMs(int ms);

  const std::vector<Message>& Messages() const { return messages_; }
  // The lines written to the error log.
  const std::vector<std::string>& Log() const { return log_; }
  bool WindowOpen() const { return windowOpen_; }
  Rect WindowBounds() const { return windowBounds_; }
  Cursor CurrentCursor() const { return cursor_; }
  int SampleRate() const { return sampleRate_; }
  // The rate of audio outputs opened from now on: 44100 Hz unless set; the
  // real output runs at 22050 Hz.
  void SetSampleRate(int rate) { sampleRate_ = rate; }

 private:
  friend class HeadlessAudio;
  std::int64_t now_ = 0;
  Screen screen_{1024, 768};
  std::vector<Message> messages_;
  std::vector<std::string> log_;
  std::deque<Event> pending_;
  bool windowOpen_ = false;
  Rect windowBounds_;
  Cursor cursor_ = Cursor::Default;
  BoxClosedBy boxClosedBy_ = BoxClosedBy::Player;
  bool boxOpen_ = false;
  Surface boxShown_{0, 0};
  bool audioAvailable_ = true;
  int sampleRate_ = 44100;
  std::int64_t audioMs_ = 0;  // milliseconds asked of RenderAudioMs and RecordAudioMs
  // Frames for the next `ms` milliseconds of those.
  int FramesFor(int ms);
  BlockText text_;
  std::string defaultSoundFont_;
  std::string synthRefusal_;  // set before any synthesizer is made; read on the loader thread
  AudioRenderFn render_ = nullptr;
  void* renderUser_ = nullptr;
};

}  // namespace tk
