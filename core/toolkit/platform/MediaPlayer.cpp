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

#include <fcntl.h>
#include <fluidsynth.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "toolkit/Errors.h"
#include "toolkit/Midi.h"
#include "toolkit/StartTrace.h"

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
  // Non-blocking so that a pipe in the tune's place cannot hang the start.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) FailToRead(name, errno);
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};

  struct stat st {};
  if (::fstat(fd, &st) != 0) FailToRead(name, errno);
  if (S_ISDIR(st.st_mode)) FailToRead(name, EISDIR);
  if (!S_ISREG(st.st_mode)) {
    throw EMCIDeviceError("File " + Quoted(FullPath(name)) + " is not a regular file");
  }
  if (static_cast<std::uint64_t>(st.st_size) > kMaxTuneBytes) {
    throw EMCIDeviceError("File " + Quoted(FullPath(name)) + " is too large for a MIDI tune");
  }

  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailToRead(name, errno);
    if (n == 0) break;  // the file shrank while we read it; the check will tell
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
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
    case MidiFault::Malformed:
      break;
  }
  throw EMCIDeviceError("MIDI file " + path + " is damaged: " + check.detail);
}

std::uint32_t Le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Why the file at `fd` (`size` bytes) cannot be a SoundFont 2 file, or empty.
// Only the chunk headers are read: the RIFF form, its INFO, sdta and pdta
// lists, and the preset tables, each with whole records and inside the file.
// This is what FluidSynth needs before it reads a sample, and it takes no time.
std::string SoundFontFault(int fd, std::uint64_t size) {
  unsigned char h[12];  // a chunk's id, its size and, for a list, its type
  auto readAt = [&](std::uint64_t pos, std::size_t n = sizeof h) {
    return ::pread(fd, h, n, static_cast<off_t>(pos)) == static_cast<ssize_t>(n);
  };
  if (size < 12 || !readAt(0) || std::memcmp(h, "RIFF", 4) != 0 ||
      std::memcmp(h + 8, "sfbk", 4) != 0) {
    return "not a SoundFont 2 file";
  }
  const std::uint64_t end = 8 + static_cast<std::uint64_t>(Le32(h + 4));
  if (end > size) return "the file is cut short";
  std::uint64_t pdta = 0, pdtaEnd = 0;
  bool info = false, sdta = false;
  for (std::uint64_t pos = 12; pos + 12 <= end;) {
    if (!readAt(pos)) return "the file cannot be read";
    const std::uint64_t next = pos + 8 + Le32(h + 4);
    if (next > end) return "the file is cut short";
    if (std::memcmp(h, "LIST", 4) == 0) {
      if (std::memcmp(h + 8, "INFO", 4) == 0) info = true;
      if (std::memcmp(h + 8, "sdta", 4) == 0) sdta = true;
      if (std::memcmp(h + 8, "pdta", 4) == 0) {
        pdta = pos + 12;
        pdtaEnd = next;
      }
    }
    pos = next;
  }
  if (!info || !sdta || pdta == 0) return "a part of the file is missing";
  // The preset tables in their order, with the size of one record.
  static const struct {
    const char* id;
    std::uint32_t record;
  } kTables[] = {{"phdr", 38}, {"pbag", 4},  {"pmod", 10}, {"pgen", 4}, {"inst", 22},
                 {"ibag", 4},  {"imod", 10}, {"igen", 4},  {"shdr", 46}};
  std::uint64_t pos = pdta;
  for (const auto& t : kTables) {
    if (pos + 8 > pdtaEnd || !readAt(pos, 8)) return "the preset tables are cut short";
    const std::uint32_t bytes = Le32(h + 4);
    if (std::memcmp(h, t.id, 4) != 0 || bytes % t.record != 0 || bytes < t.record ||
        pos + 8 + bytes > pdtaEnd) {
      return std::string("the preset table ") + t.id + " is damaged";
    }
    pos += 8 + bytes;
  }
  return {};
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
  // The synthesizer is made and its sound font loaded on a thread of its own,
  // while the window comes up; the render function takes it over once it is
  // ready. Until then `loading` and `loaded` belong to the loader, under loadMutex.
  std::thread loader;
  std::mutex loadMutex;
  std::condition_variable loadedCv;
  bool loaded = false;
  fluid_synth_t* loading = nullptr;
  // The synthesizer the render function plays; only the render function sets it.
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
    if (loader.joinable()) loader.join();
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
  // Settings of the synthesizer and the sound font file it will load, checked
  // as far as that costs no time. Throws EMCIDeviceError.
  std::string FindSoundFont(const std::string& soundFont);
  // Makes the synthesizer and loads `font` on the loader thread.
  void StartLoading(const std::string& font);
  void Load(const std::string& font);
  // The render function's synthesizer once the loader is done: with `wait`
  // it waits for the loader; null while it is not done, or when it failed.
  fluid_synth_t* TakeSynth(bool wait);
};

void MediaPlayer::Device::Render(void* user, float* stereo, int frameCount) {
  Device& d = *static_cast<Device*>(user);
  fluid_synth_t* synth = d.synth;
  // A tune that is to play waits for its instruments; silence needs none.
  if (synth == nullptr) synth = d.TakeSynth(d.state.load(std::memory_order_relaxed) == Playing);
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

std::string MediaPlayer::Device::FindSoundFont(const std::string& soundFont) {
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
  const int fd = ::open(font.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int err = fd < 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : errno;
    if (fd >= 0) ::close(fd);
    throw EMCIDeviceError("Cannot open the General MIDI sound font " + Quoted(font) + ". " +
                          std::strerror(err));
  }
  const std::string fault = S_ISREG(st.st_mode)
                                ? SoundFontFault(fd, static_cast<std::uint64_t>(st.st_size))
                                : "not a regular file";
  ::close(fd);
  if (!fault.empty()) {
    throw EMCIDeviceError("Cannot load the General MIDI sound font " + Quoted(font) + ": " + fault);
  }
  return font;
}

void MediaPlayer::Device::StartLoading(const std::string& font) {
  loader = std::thread([this, font] { Load(font); });
}

void MediaPlayer::Device::Load(const std::string& font) {
  // The window comes first: on a busy machine the loader gives way to the
  // thread that shows it. The tune is not needed before the first round.
  const int tid = static_cast<int>(::syscall(SYS_gettid));
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), ::getpriority(PRIO_PROCESS, 0) + 10);
  StartTraceSpan span("sound_font");
  LogCapture log;
  fluid_synth_t* made = nullptr;
  std::string failure;
  {
    // FluidSynth sets up its shared tables when its first synthesizer is made.
    static std::mutex making;
    std::lock_guard<std::mutex> lock(making);
    made = new_fluid_synth(settings);
  }
  if (made == nullptr) {
    failure = "Cannot start the FluidSynth synthesizer" + log.Said();
  } else if (fluid_synth_sfload(made, font.c_str(), 1) == FLUID_FAILED) {
    failure = "Cannot load the General MIDI sound font " + Quoted(font) + log.Said();
    delete_fluid_synth(made);
    made = nullptr;
  } else {
    // Linear interpolation: at this sample rate the higher orders are not heard.
    fluid_synth_set_interp_method(made, -1, FLUID_INTERP_LINEAR);
  }
  // The file passed the checks at open, so this is rare; the game goes on
  // without music, and the reason is not lost.
  if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
  {
    std::lock_guard<std::mutex> lock(loadMutex);
    loading = made;
    loaded = true;
  }
  loadedCv.notify_all();
}

fluid_synth_t* MediaPlayer::Device::TakeSynth(bool wait) {
  std::unique_lock<std::mutex> lock(loadMutex);
  if (wait) loadedCv.wait(lock, [this] { return loaded; });
  if (!loaded) return nullptr;
  synth = loading;
  loading = nullptr;
  return synth;
}

MediaPlayer::MediaPlayer(Backend& backend) : backend_(backend) {}

MediaPlayer::~MediaPlayer() {
  Close();
}

void MediaPlayer::Open() {
  Close();
  QuietFluidSynth();

  auto device = std::make_unique<Device>();
  {
    StartTraceSpan span("tune");
    device->tune = CheckedTune(FileName, ReadTuneFile(FileName));
  }

  device->output = backend_.OpenAudio(&Device::Render, device.get());
  const int rate = device->output->SampleRate();
  device->sampleRate = rate;
  device->lengthMs = (device->tune.lengthUs + 999) / 1000;
  device->endFrame = (device->lengthMs * rate + 999) / 1000;
  device->frames.reserve(device->tune.messages.size());
  for (const MidiMessage& m : device->tune.messages) {
    device->frames.push_back((m.timeUs * rate + 500000) / 1000000);
  }

  device->StartLoading(device->FindSoundFont(SoundFont));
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
