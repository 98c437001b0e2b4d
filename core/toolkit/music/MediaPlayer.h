// The media player: the MIDI device that plays the background tune, a
// FluidSynth software synthesizer with the instruments of the system's
// General MIDI sound font that the tune names, heard through the backend's
// audio output. A tune of up to 80 s is synthesized once into memory and
// replayed from there, and the synthesizer goes once it is all in; a longer
// one is synthesized live.
// Never visible. Called on the game thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/backend/Backend.h"

namespace tk {

class MediaPlayer {
 public:
  // The device's modes as callers tell them apart; stopped, at the end, or not
  // yet started all count as Other.
  enum class Mode { Playing, Paused, Other };

  // Result codes kept by Error(): every command the device carries out stores kOk.
  static constexpr int kOk = 0;
  static constexpr int kNotPaused = 1;  // a resume asked of a device that is not paused

  explicit MediaPlayer(Backend& backend);
  // Closes the device if it is open: the end-of-program clean-up.
  ~MediaPlayer();
  MediaPlayer(const MediaPlayer&) = delete;
  MediaPlayer& operator=(const MediaPlayer&) = delete;

  // The tune; a name without a folder is looked for in the working directory.
  std::string FileName = "Music.mid";
  // The window calls Open while it is created when this is on.
  bool AutoOpen = true;
  // Play rewinds first when the tune stands at its end.
  bool AutoRewind = true;
  // The sound font file; empty for FluidSynth's default General MIDI font
  // (its setting synth.default-soundfont).
  std::string SoundFont;

  // How the tune is synthesized; read by Open.
  enum class RenderMode {
    // Once into memory, by a worker thread from StartRendering on, then
    // replayed; a sample due before the worker has it is synthesized on the
    // spot. The games.
    Ahead,
    // Once into memory as it is first heard, then replayed (no worker).
    AsHeard,
  };
  // Either way, a tune too long to keep (over 80 s at 22050 Hz) is
  // synthesized anew on every pass instead, nothing kept.
  RenderMode Rendering = RenderMode::Ahead;

  // Opens the device on FileName, closing any device opened before, and waits
  // until it is ready; silent and at the start of the tune afterwards. Throws
  // EMCIDeviceError with a text for the cause: the file cannot be read, is no
  // MIDI file or is damaged, no sound font, no audio output.
  void Open();
  // Closes the device; the tune stops at once. Nothing happens when none is open.
  void Close();

  // Plays from the current position to the end and returns at once; the tune
  // plays on by itself. With AutoRewind it first rewinds a tune standing at its
  // end. A playing tune plays on without a jump. Throws "No MCI device open"
  // when no device is open.
  //
  // The instruments load on a thread of the device's own. When the tune is to
  // start while they are still loading, Play (and Resume) wait for them, at
  // most 250 ms in all over the device's life, so that the first note comes
  // with the round; on an output that does not run in real time (the headless
  // one) until they are in. Past that the tune is playing but silent, and its
  // position stands still, until the instruments are in; it then sounds from
  // where it stands.
  void Play();
  // Stops the tune where it is; its notes die away. Throws when not open.
  void Stop();
  // Toggles by mode: a playing tune pauses; a paused one resumes (or, when the
  // device refuses, plays as Play does). A tune that does not play (stopped,
  // at its end or not yet started) is left as it is, and no result code is
  // stored. Throws when not open.
  void Pause();
  // Where track `track` starts: 0 for track 1 of an open tune (the tune's one
  // track); -1 when the device cannot answer (closed, or no such track).
  // Checks nothing else and stores no result code.
  std::int32_t TrackStart(int track);

  // Device services. All but IsOpen and Error throw "No MCI device open" when
  // no device is open. Positions and the length are in milliseconds; once the
  // tune has played to its end, Position() == Length().
  Mode GetMode();
  std::int64_t Position();
  std::int64_t Length();
  // Stops and moves to the start of the tune.
  void SeekToStart();
  // Goes on after a pause from the paused position; false (and kNotPaused
  // stored) when the device is not paused.
  bool Resume();
  bool IsOpen() const { return device_ != nullptr; }
  // Loads the instruments and starts the worker that renders the tune ahead
  // (RenderMode::Ahead only). The window calls it once it is shown, so neither
  // competes with the start; a tune played before that loads them itself.
  // Throws when not open.
  void StartRendering();
  // Synthesizes what is still missing of the rendered tune on the calling
  // thread and returns when all of it is in memory, the synthesizer let go;
  // nothing when played live. Waits for the instruments as long as they take.
  void FinishRendering();
  // True once the whole tune is in memory.
  bool Rendered();
  // The result code of the last command the device was sent.
  int Error() const { return error_; }

 private:
  struct Device;

  Device& OpenDevice();

  Backend& backend_;
  std::unique_ptr<Device> device_;
  int error_ = kOk;
};

}  // namespace tk
