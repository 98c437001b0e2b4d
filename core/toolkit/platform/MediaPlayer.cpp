// The MIDI device: our own sequencer feeding a FluidSynth synthesizer from the
// audio output's render function.
//
// The tune is read and checked whole at open, so the sequencer works from a
// list of messages with exact sample times. That gives the device the states a
// caller can rely on: the position stops at the length when the tune ends,
// pausing is a state of its own, and nothing depends on when the synthesizer
// has last rendered.
//
// Threads: the render function runs on the audio thread with the output locked.
// The game thread changes the sequencer only between Lock and Unlock, and makes
// no synthesizer call while the output runs; it asks for notes to be released
// instead, and the render function does it. The mode and the position are
// atomics so that the queries of the per-tick loop check take no lock.
#include "toolkit/MediaPlayer.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "toolkit/Errors.h"
#include "toolkit/FileReader.h"
#include "toolkit/Midi.h"

namespace tk {
namespace {

constexpr const char* kNotOpen = "No MCI device open";
// No background tune comes near this; a larger file is refused rather than read whole.
constexpr std::size_t kMaxTuneBytes = 16u << 20;
constexpr int kChannels = 16;

// FluidSynth reports through one process-wide log. Its errors are gathered
// while a device opens and go into the error's text; nothing is printed.
thread_local std::string* gLogCapture = nullptr;

void FluidLog(int level, const char* message, void*) {
  if (level > FLUID_ERR || gLogCapture == nullptr || message == nullptr) return;
  if (!gLogCapture->empty()) *gLogCapture += "; ";
  *gLogCapture += message;
}

void QuietFluidSynth() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level) {
      fluid_set_log_function(level, FluidLog, nullptr);
    }
  });
}

class LogCapture {
 public:
  LogCapture() { gLogCapture = &text_; }
  ~LogCapture() { gLogCapture = nullptr; }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  // ": <what FluidSynth said>" or nothing.
  std::string Said() const { return text_.empty() ? std::string() : ": " + text_; }

 private:
  std::string text_;
};

std::string Quoted(const std::string& path) {
  return "\"" + path + "\"";
}

[[noreturn]] void FailToRead(const std::string& name, int err) {
  throw EMCIDeviceError("Cannot open file " + Quoted(FullPath(name)) + ". " + std::strerror(err));
}

// The whole tune file, or EMCIDeviceError with the system's reason.
std::vector<std::uint8_t> ReadTuneFile(const std::string& name) {
  FileRead file = ReadBoundedFile(name, kMaxTuneBytes);
  if (file.error != 0) FailToRead(name, file.error);
  switch (file.refusal) {
    case FileRead::Refusal::None:
      break;
    case FileRead::Refusal::NotRegular:
      throw EMCIDeviceError("File " + Quoted(FullPath(name)) + " is not a regular file");
    case FileRead::Refusal::TooLarge:
      throw EMCIDeviceError("File " + Quoted(FullPath(name)) + " is too large for a MIDI tune");
  }
  return std::move(file.bytes);
}

MidiTune CheckedTune(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  MidiTune tune;
  const MidiCheck check = ReadMidi(bytes.data(), bytes.size(), tune);
  const std::string path = Quoted(FullPath(name));
  switch (check.fault) {
    case MidiFault::None:
      return tune;
    case MidiFault::NotMidi:
      throw EMCIDeviceError("File " + path + " is not a MIDI file");
    case MidiFault::Truncated:
      throw EMCIDeviceError("MIDI file " + path + " is cut short: " + check.detail);
    case MidiFault::TooCostly:
      throw EMCIDeviceError("MIDI file " + path + " is too heavy to play: " + check.detail);
    case MidiFault::Malformed:
      break;
  }
  throw EMCIDeviceError("MIDI file " + path + " is damaged: " + check.detail);
}

// Sustained and held notes first lose their pedals, then every note goes into
// its release, so the sound dies away instead of being cut off with a click.
void ReleaseNotes(fluid_synth_t* synth) {
  for (int channel = 0; channel < kChannels; ++channel) {
    fluid_synth_cc(synth, channel, 64, 0);  // sustain pedal
    fluid_synth_cc(synth, channel, 66, 0);  // sostenuto pedal
  }
  fluid_synth_all_notes_off(synth, -1);
}

void Send(fluid_synth_t* synth, const MidiMessage& m, const std::vector<char>& sysex) {
  const int channel = m.status & 0x0F;
  switch (m.status & 0xF0) {
    case 0x80:
      fluid_synth_noteoff(synth, channel, m.data1);
      break;
    case 0x90:
      if (m.data2 == 0) {
        fluid_synth_noteoff(synth, channel, m.data1);
      } else {
        fluid_synth_noteon(synth, channel, m.data1, m.data2);
      }
      break;
    case 0xA0:
      fluid_synth_key_pressure(synth, channel, m.data1, m.data2);
      break;
    case 0xB0:
      fluid_synth_cc(synth, channel, m.data1, m.data2);
      break;
    case 0xC0:
      fluid_synth_program_change(synth, channel, m.data1);
      break;
    case 0xD0:
      fluid_synth_channel_pressure(synth, channel, m.data1);
      break;
    case 0xE0:
      fluid_synth_pitch_bend(synth, channel, m.data1 | (m.data2 << 7));
      break;
    case 0xF0:
      fluid_synth_sysex(synth, sysex.data() + m.sysexStart, static_cast<int>(m.sysexLength),
                        nullptr, nullptr, nullptr, 0);
      break;
  }
}

}  // namespace

struct MediaPlayer::Device {
  enum State : int { Stopped, Playing, Paused };

  MidiTune tune;
  std::vector<std::int64_t> frames;  // when each message of the tune is due, in sample frames
  std::int64_t lengthMs = 0;
  std::int64_t endFrame = 0;  // the first frame at or after lengthMs
  int sampleRate = 44100;

  fluid_settings_t* settings = nullptr;
  fluid_synth_t* loading = nullptr;  // the synthesizer while it is being set up
  // The synthesizer the render function plays; set under the output lock once loaded.
  fluid_synth_t* synth = nullptr;
  std::unique_ptr<AudioOutput> output;

  // Written under the output lock by either thread; read anywhere.
  std::atomic<int> state{Stopped};
  std::atomic<std::int64_t> frame{0};  // the tune's position in sample frames
  // Sequencer state and requests to the render function; only under the lock.
  std::size_t next = 0;  // the next message to send
  bool releaseNotes = false;
  bool resetControllers = false;

  Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  ~Device() {
    output.reset();  // the render function has stopped for good after this
    if (synth != nullptr) delete_fluid_synth(synth);
    if (loading != nullptr) delete_fluid_synth(loading);
    if (settings != nullptr) delete_fluid_settings(settings);
  }

  struct Locked {
    explicit Locked(AudioOutput& out) : out_(out) { out_.Lock(); }
    ~Locked() { out_.Unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

   private:
    AudioOutput& out_;
  };

  static void Render(void* user, float* stereo, int frameCount);
  // Sends the messages due at frame `pos` of a playing tune; stops the tune at
  // its end. True while the tune plays on.
  bool SendDue(std::int64_t pos);
  void LoadSynth(const std::string& soundFont);
};

void MediaPlayer::Device::Render(void* user, float* stereo, int frameCount) {
  Device& d = *static_cast<Device*>(user);
  fluid_synth_t* synth = d.synth;
  if (synth == nullptr) {
    std::fill(stereo, stereo + 2 * frameCount, 0.0f);
    return;
  }
  if (d.releaseNotes || d.resetControllers) {
    ReleaseNotes(synth);
    if (d.resetControllers) {
      for (int channel = 0; channel < kChannels; ++channel) {
        fluid_synth_cc(synth, channel, 121, 0);  // reset all controllers, pitch bend too
      }
    }
    d.releaseNotes = d.resetControllers = false;
  }

  // Nothing playing and every note died away: silence costs no synthesis.
  if (d.state.load(std::memory_order_relaxed) != Playing &&
      fluid_synth_get_active_voice_count(synth) == 0) {
    std::fill(stereo, stereo + 2 * frameCount, 0.0f);
    return;
  }

  std::int64_t pos = d.frame.load(std::memory_order_relaxed);
  while (frameCount > 0) {
    int n = frameCount;
    if (d.SendDue(pos)) {
      const std::int64_t until = d.next < d.tune.messages.size() ? d.frames[d.next] : d.endFrame;
      n = static_cast<int>(std::min<std::int64_t>(n, until - pos));
      pos += n;
    }
    // Rendered in every state, so released notes and the reverb die away.
    fluid_synth_write_float(synth, n, stereo, 0, 2, stereo, 1, 2);
    stereo += 2 * n;
    frameCount -= n;
  }
  // A tune that ends exactly here stands at its end as soon as this returns.
  d.SendDue(pos);
  d.frame.store(pos);
}

bool MediaPlayer::Device::SendDue(std::int64_t pos) {
  if (state.load(std::memory_order_relaxed) != Playing) return false;
  const std::size_t count = tune.messages.size();
  while (next < count && frames[next] <= pos) {
    Send(synth, tune.messages[next], tune.sysex);
    ++next;
  }
  if (next < count || pos < endFrame) return true;
  // Played to its end: the device stops there, and no note outlasts the tune.
  // The position first, so a caller never sees the tune stopped short of its end.
  frame.store(pos);
  state.store(Stopped);
  ReleaseNotes(synth);
  return false;
}

void MediaPlayer::Device::LoadSynth(const std::string& soundFont) {
  LogCapture log;
  settings = new_fluid_settings();
  if (settings == nullptr) {
    throw EMCIDeviceError("Cannot start the FluidSynth synthesizer" + log.Said());
  }
  fluid_settings_setnum(settings, "synth.sample-rate", sampleRate);
  // Pinning the samples in memory needs a privilege the game does not have.
  fluid_settings_setint(settings, "synth.lock-memory", 0);
  // Background music for a game that must stay light on the processor: no
  // reverb or chorus, which cost more than the voices themselves.
  fluid_settings_setint(settings, "synth.reverb.active", 0);
  fluid_settings_setint(settings, "synth.chorus.active", 0);
  // The tune peaks near -7 dBFS at this gain: clearly heard, never clipped.
  fluid_settings_setnum(settings, "synth.gain", 0.4);

  std::string font = soundFont;
  if (font.empty()) {
    char* name = nullptr;
    if (fluid_settings_dupstr(settings, "synth.default-soundfont", &name) == FLUID_OK &&
        name != nullptr) {
      font = name;
    }
    fluid_free(name);
  }
  if (font.empty()) {
    throw EMCIDeviceError("No General MIDI sound font is set up for FluidSynth");
  }
  // FluidSynth only says that it failed; the system knows why.
  if (::access(font.c_str(), R_OK) != 0) {
    const int err = errno;
    throw EMCIDeviceError("Cannot open the General MIDI sound font " + Quoted(font) + ". " +
                          std::strerror(err));
  }

  loading = new_fluid_synth(settings);
  if (loading == nullptr) {
    throw EMCIDeviceError("Cannot start the FluidSynth synthesizer" + log.Said());
  }
  if (fluid_synth_sfload(loading, font.c_str(), 1) == FLUID_FAILED) {
    throw EMCIDeviceError("Cannot load the General MIDI sound font " + Quoted(font) + log.Said());
  }
  // Linear interpolation: at this sample rate the higher orders are not heard.
  fluid_synth_set_interp_method(loading, -1, FLUID_INTERP_LINEAR);
}

MediaPlayer::MediaPlayer(Backend& backend) : backend_(backend) {}

MediaPlayer::~MediaPlayer() {
  Close();
}

void MediaPlayer::Open() {
  Close();
  QuietFluidSynth();

  auto device = std::make_unique<Device>();
  device->tune = CheckedTune(FileName, ReadTuneFile(FileName));

  device->output = backend_.OpenAudio(&Device::Render, device.get());
  const int rate = device->output->SampleRate();
  device->sampleRate = rate;
  TuneFrames times = FramesOf(device->tune, rate);
  device->frames = std::move(times.due);
  device->lengthMs = times.lengthMs;
  device->endFrame = times.endFrame;

  device->LoadSynth(SoundFont);
  {
    Device::Locked lock(*device->output);
    device->synth = device->loading;
    device->loading = nullptr;
  }
  device_ = std::move(device);
  error_ = kOk;
}

void MediaPlayer::Close() {
  device_.reset();  // the output closes first, then the synthesizer goes
}

MediaPlayer::Device& MediaPlayer::OpenDevice() {
  if (!device_) throw EMCIDeviceError(kNotOpen);
  return *device_;
}

void MediaPlayer::Play() {
  Device& d = OpenDevice();
  if (AutoRewind && Position() == Length()) SeekToStart();
  // The loop check calls this on every tick of a playing tune: no lock then.
  if (d.state.load() != Device::Playing) {
    Device::Locked lock(*d.output);
    d.state.store(Device::Playing);
  }
  error_ = kOk;
}

void MediaPlayer::Stop() {
  Device& d = OpenDevice();
  {
    Device::Locked lock(*d.output);
    if (d.state.load() != Device::Stopped) {
      d.state.store(Device::Stopped);
      d.releaseNotes = true;
    }
  }
  error_ = kOk;
}

void MediaPlayer::Pause() {
  Device& d = OpenDevice();
  switch (GetMode()) {
    case Mode::Playing: {
      Device::Locked lock(*d.output);
      // The render function may have ended the tune since the mode was read.
      if (d.state.load() == Device::Playing) {
        d.state.store(Device::Paused);
        d.releaseNotes = true;
      }
      error_ = kOk;
      break;
    }
    case Mode::Paused:
      if (!Resume()) Play();
      break;
    case Mode::Other:
      break;
  }
}

bool MediaPlayer::Resume() {
  Device& d = OpenDevice();
  bool resumed = false;
  {
    Device::Locked lock(*d.output);
    if (d.state.load() == Device::Paused) {
      d.state.store(Device::Playing);
      resumed = true;
    }
  }
  error_ = resumed ? kOk : kNotPaused;
  return resumed;
}

std::int32_t MediaPlayer::TrackStart(int track) {
  // A MIDI tune is one track for the device, starting where the tune starts.
  return device_ && track == 1 ? 0 : -1;
}

MediaPlayer::Mode MediaPlayer::GetMode() {
  switch (OpenDevice().state.load()) {
    case Device::Playing:
      return Mode::Playing;
    case Device::Paused:
      return Mode::Paused;
    default:
      return Mode::Other;
  }
}

std::int64_t MediaPlayer::Position() {
  Device& d = OpenDevice();
  const std::int64_t frame = d.frame.load();
  // Short of endFrame this stays below lengthMs, so only a tune that has
  // played to its end stands at its length.
  if (frame >= d.endFrame) return d.lengthMs;
  return frame * 1000 / d.sampleRate;
}

std::int64_t MediaPlayer::Length() {
  return OpenDevice().lengthMs;
}

void MediaPlayer::SeekToStart() {
  Device& d = OpenDevice();
  {
    Device::Locked lock(*d.output);
    d.state.store(Device::Stopped);
    d.frame.store(0);
    d.next = 0;
    // The tune starts again from the synthesizer's defaults, with no note left over.
    d.resetControllers = true;
  }
  error_ = kOk;
}

}  // namespace tk
