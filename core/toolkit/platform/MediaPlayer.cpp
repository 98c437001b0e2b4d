// The MIDI device: our own sequencer feeding a FluidSynth synthesizer.
//
// The tune is read and checked whole at open, so the sequencer works from a
// list of messages with exact sample times. That gives the device the states a
// caller can rely on: the position stops at the length when the tune ends,
// pausing is a state of its own, and nothing depends on when the synthesizer
// has last rendered.
//
// The tune is one fixed file that loops for as long as the game runs, so it is
// synthesized once into memory (TuneCache) and every pass after that replays
// the samples: a worker thread renders ahead once the window is shown, and a sample that is
// due before the worker has got there is synthesized on the spot by the audio
// thread, so nothing is ever missed. Pausing and stopping fade the sound out
// over a few milliseconds, resuming fades it in; at the tune's end the notes
// are released and their dying away plays on under the restart. A tune too long
// to keep is synthesized live on every pass instead, as the device did before.
//
// Threads: the render function runs on the audio thread with the output locked.
// The game thread changes the playing state only between Lock and Unlock, and
// makes no synthesizer call while the output runs. The mode and the position
// are atomics so that the queries of the per-tick loop check take no lock. The
// cache has a lock of its own, held only while the synthesizer renders into it.
//
// Open only checks what can fail fast: the tune, the output and the sound
// font's file. The synthesizer and its instruments are made on a loader thread
// of the device once the window is up, or as soon as the tune is to play if
// that comes first; the render function takes the synthesizer and the cache
// over once they are ready, waiting for them only when the tune is to play.
#include "toolkit/MediaPlayer.h"

#include <fcntl.h>
#include <dlfcn.h>
#include <fluidsynth.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "toolkit/Errors.h"
#include "toolkit/FileReader.h"
#include "toolkit/Midi.h"
#include "toolkit/StartTrace.h"

namespace tk {
namespace {

constexpr const char* kNotOpen = "No MCI device open";
// No background tune comes near this; a larger file is refused rather than read whole.
constexpr std::size_t kMaxTuneBytes = 16u << 20;
constexpr int kChannels = 16;
// How long pausing, stopping or a seek fade the sound out, and resuming fades
// it in: short enough to feel instant, long enough that no click is heard.
constexpr int kFadeMs = 20;
// The longest dying away kept after the tune's end; a longer one is faded out.
constexpr int kMaxTailMs = 3000;
// A rendered tune is kept up to this size: six minutes at the game's rate of
// 22050 Hz (16-bit stereo). A longer tune is synthesized live on every pass.
constexpr std::int64_t kMaxRenderedBytes = 32ll << 20;

// FluidSynth reports through one process-wide log. Its errors are gathered
// while the loader makes the synthesizer and go into the text of what failed;
// FluidSynth itself prints nothing.
thread_local std::string* gLogCapture = nullptr;

void FluidLog(int level, const char* message, void*) {
  if (level > FLUID_ERR || gLogCapture == nullptr || message == nullptr) return;
  if (!gLogCapture->empty()) *gLogCapture += "; ";
  *gLogCapture += message;
}

// FluidSynth is opened, not linked: with the twenty libraries it pulls in,
// loading it took several milliseconds of the start before the window could
// show. The loader thread opens it once the window is up (see Device::Load),
// and every synthesizer call goes through this table, filled before the first
// synthesizer exists.
#define TOLVAR_FLUID_FUNCTIONS(X)                                                              \
  X(new_fluid_settings) X(delete_fluid_settings) X(fluid_settings_setint)                     \
  X(fluid_settings_setnum) X(new_fluid_synth) X(delete_fluid_synth) X(fluid_synth_sfload)     \
  X(fluid_synth_set_interp_method) X(fluid_synth_write_float)                                 \
  X(fluid_synth_get_active_voice_count) X(fluid_synth_noteon) X(fluid_synth_noteoff)          \
  X(fluid_synth_key_pressure) X(fluid_synth_cc) X(fluid_synth_program_change)                 \
  X(fluid_synth_channel_pressure) X(fluid_synth_pitch_bend) X(fluid_synth_sysex)              \
  X(fluid_synth_all_notes_off) X(fluid_set_log_function)

struct FluidSynthApi {
#define TOLVAR_FLUID_POINTER(name) decltype(&::name) name = nullptr;
  TOLVAR_FLUID_FUNCTIONS(TOLVAR_FLUID_POINTER)
#undef TOLVAR_FLUID_POINTER
};

FluidSynthApi gFluidTable;
const FluidSynthApi* fl = nullptr;  // set once FluidSynth is open

// Opens FluidSynth, once; empty, or why it could not be opened.
std::string OpenFluidSynth() {
  static std::once_flag once;
  static std::string failure;
  std::call_once(once, [] {
    void* lib = ::dlopen(TOLVAR_FLUIDSYNTH_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
      const char* why = ::dlerror();
      failure = std::string("Cannot open FluidSynth: ") + (why ? why : TOLVAR_FLUIDSYNTH_LIBRARY);
      return;
    }
#define TOLVAR_FLUID_LOOKUP(name)                                                    \
  gFluidTable.name = reinterpret_cast<decltype(&::name)>(::dlsym(lib, #name));        \
  if (gFluidTable.name == nullptr) {                                                  \
    failure = "Cannot open FluidSynth: " TOLVAR_FLUIDSYNTH_LIBRARY " has no " #name; \
    return;                                                                           \
  }
    TOLVAR_FLUID_FUNCTIONS(TOLVAR_FLUID_LOOKUP)
#undef TOLVAR_FLUID_LOOKUP
    // Its errors go into our own texts; nothing is printed by it.
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level) {
      gFluidTable.fluid_set_log_function(level, FluidLog, nullptr);
    }
    fl = &gFluidTable;
  });
  return failure;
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

// The sound font to load for `soundFont` (empty: FluidSynth's default, as the
// FluidSynth the game was built with names it), checked as far as that costs no
// time: it opens, and its chunk headers hold. Throws EMCIDeviceError.
std::string CheckedSoundFont(const std::string& soundFont) {
  std::string font = soundFont.empty() ? TOLVAR_FLUIDSYNTH_DEFAULT_SOUNDFONT : soundFont;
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

// Sustained and held notes first lose their pedals, then every note goes into
// its release, so the sound dies away instead of being cut off with a click.
void ReleaseNotes(fluid_synth_t* synth) {
  for (int channel = 0; channel < kChannels; ++channel) {
    fl->fluid_synth_cc(synth, channel, 64, 0);  // sustain pedal
    fl->fluid_synth_cc(synth, channel, 66, 0);  // sostenuto pedal
  }
  fl->fluid_synth_all_notes_off(synth, -1);
}

void Send(fluid_synth_t* synth, const MidiMessage& m, const std::vector<char>& sysex) {
  const int channel = m.status & 0x0F;
  switch (m.status & 0xF0) {
    case 0x80:
      fl->fluid_synth_noteoff(synth, channel, m.data1);
      break;
    case 0x90:
      if (m.data2 == 0) {
        fl->fluid_synth_noteoff(synth, channel, m.data1);
      } else {
        fl->fluid_synth_noteon(synth, channel, m.data1, m.data2);
      }
      break;
    case 0xA0:
      fl->fluid_synth_key_pressure(synth, channel, m.data1, m.data2);
      break;
    case 0xB0:
      fl->fluid_synth_cc(synth, channel, m.data1, m.data2);
      break;
    case 0xC0:
      fl->fluid_synth_program_change(synth, channel, m.data1);
      break;
    case 0xD0:
      fl->fluid_synth_channel_pressure(synth, channel, m.data1);
      break;
    case 0xE0:
      fl->fluid_synth_pitch_bend(synth, channel, m.data1 | (m.data2 << 7));
      break;
    case 0xF0:
      fl->fluid_synth_sysex(synth, sysex.data() + m.sysexStart, static_cast<int>(m.sysexLength),
                        nullptr, nullptr, nullptr, 0);
      break;
  }
}


// The tune synthesized once: frames [0, endFrame) are the tune as a fresh
// synthesizer plays it from its start, then its notes are released and the
// sound is kept until it has died away (the tail). Stereo 16-bit samples.
//
// Rendering goes forward only and is the same whoever does it, the worker
// thread or the audio thread, and in whatever pieces: messages are sent at
// their exact frame. Frames before Ready() never change again, so readers
// take no lock.
class TuneCache {
 public:
  TuneCache(fluid_synth_t* synth, const MidiTune& tune, const std::vector<std::int64_t>& frames,
            std::int64_t endFrame, int sampleRate)
      : synth_(synth),
        tune_(tune),
        frames_(frames),
        endFrame_(endFrame),
        capacity_(endFrame + static_cast<std::int64_t>(kMaxTailMs) * sampleRate / 1000),
        fadeFrames_(std::max(1, kFadeMs * sampleRate / 1000)),
        // Not zeroed: a page only costs memory once the tune has reached it.
        samples_(new std::int16_t[2 * static_cast<std::size_t>(capacity_)]),
        end_(capacity_) {}
  ~TuneCache() { StopWorker(); }
  TuneCache(const TuneCache&) = delete;
  TuneCache& operator=(const TuneCache&) = delete;

  // The bytes a tune of `endFrame` frames takes with its longest tail.
  static std::int64_t Bytes(std::int64_t endFrame, int sampleRate) {
    return 4 * (endFrame + static_cast<std::int64_t>(kMaxTailMs) * sampleRate / 1000);
  }

  // Frames rendered so far; they stay as they are.
  std::int64_t Ready() const { return ready_.load(std::memory_order_acquire); }
  // Where the tail ends: the capacity until rendering has found it.
  std::int64_t End() const { return end_.load(std::memory_order_acquire); }
  bool Finished() const { return Ready() == End(); }

  // Makes sure that the frames before `upTo` (or all there are) are rendered,
  // synthesizing what is missing on the calling thread.
  void RenderUntil(std::int64_t upTo) {
    if (Ready() >= std::min(upTo, End())) return;
    std::lock_guard<std::mutex> lock(mutex_);
    RenderLocked(upTo);
  }

  // Adds `frames` frames from `pos` on to `out`, with a gain that moves by
  // `step` a frame, held within [0, 1]. Frames past the tail are silence.
  void Mix(std::int64_t pos, int frames, float& gain, float step, float* out) {
    RenderUntil(pos + frames);
    const std::int64_t avail = std::max<std::int64_t>(0, std::min(pos + frames, Ready()) - pos);
    constexpr float kScale = 1.0f / 32768.0f;
    const std::int16_t* in = avail > 0 ? samples_.get() + 2 * pos : nullptr;
    for (std::int64_t i = 0; i < avail; ++i) {
      gain = std::clamp(gain + step, 0.0f, 1.0f);
      out[2 * i] += gain * kScale * in[2 * i];
      out[2 * i + 1] += gain * kScale * in[2 * i + 1];
    }
    if (avail < frames) gain = std::clamp(gain + step * (frames - avail), 0.0f, 1.0f);
  }

  int FadeFrames() const { return fadeFrames_; }

  // Renders the rest on a thread of low priority, ahead of playing.
  void StartWorker() {
    if (worker_.joinable()) return;
    try {
      worker_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
      // No thread: the audio thread synthesizes the tune as it first plays.
    }
  }
  void StopWorker() {
    quit_.store(true);
    if (worker_.joinable()) worker_.join();
  }

 private:
  // The worker's piece at a time, so the audio thread never waits long for
  // the lock: 1024 frames take well under a millisecond to synthesize.
  static constexpr std::int64_t kWorkerPiece = 1024;
  static constexpr int kPiece = 256;  // frames synthesized per call

  void Work() {
    // Behind the game's own threads, which always come first: the audio
    // thread synthesizes anything it needs before the worker has it. Not the
    // lowest priority, which a busy machine would starve for seconds.
    setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
    while (!quit_.load(std::memory_order_relaxed) && !Finished()) {
      std::lock_guard<std::mutex> lock(mutex_);
      RenderLocked(ready_.load(std::memory_order_relaxed) + kWorkerPiece);
    }
  }

  void RenderLocked(std::int64_t upTo) {
    std::int64_t pos = ready_.load(std::memory_order_relaxed);
    const std::int64_t end = end_.load(std::memory_order_relaxed);
    upTo = std::min(upTo, end);
    float piece[2 * kPiece];
    const std::size_t count = tune_.messages.size();
    while (pos < upTo) {
      std::int64_t until = upTo;
      if (pos <= endFrame_ && !released_) {
        while (next_ < count && frames_[next_] <= pos) {
          Send(synth_, tune_.messages[next_], tune_.sysex);
          ++next_;
        }
        if (pos == endFrame_) {
          // The tune's end: no note outlasts it, each dies away by its release.
          ReleaseNotes(synth_);
          released_ = true;
        } else {
          until = std::min({until, endFrame_, next_ < count ? frames_[next_] : endFrame_});
        }
      }
      const int n = static_cast<int>(std::min<std::int64_t>(kPiece, until - pos));
      fl->fluid_synth_write_float(synth_, n, piece, 0, 2, piece, 1, 2);
      Store(pos, n, piece);
      pos += n;
      if (released_ && (fl->fluid_synth_get_active_voice_count(synth_) == 0 || pos == end)) {
        end_.store(pos, std::memory_order_relaxed);  // the tail ends here
        ready_.store(pos, std::memory_order_release);
        return;
      }
      ready_.store(pos, std::memory_order_release);
    }
  }

  // Keeps `n` frames rendered for frame `pos` on.
  void Store(std::int64_t pos, int n, const float* in) {
    std::int16_t* out = samples_.get() + 2 * pos;
    // A tail that outlasts the space kept for it fades out before its end.
    const std::int64_t fadeFrom = capacity_ - fadeFrames_;
    for (int i = 0; i < 2 * n; ++i) {
      float v = in[i] * 32768.0f;
      const std::int64_t f = pos + i / 2;
      if (f >= fadeFrom && f >= endFrame_) v *= static_cast<float>(capacity_ - f) / fadeFrames_;
      out[i] = static_cast<std::int16_t>(std::lrint(std::clamp(v, -32768.0f, 32767.0f)));
    }
  }

  fluid_synth_t* const synth_;
  const MidiTune& tune_;
  const std::vector<std::int64_t>& frames_;
  const std::int64_t endFrame_;
  const std::int64_t capacity_;
  const int fadeFrames_;
  std::unique_ptr<std::int16_t[]> samples_;

  std::mutex mutex_;  // held while the synthesizer renders
  std::size_t next_ = 0;   // the next message to send; under mutex_
  bool released_ = false;  // past the tune's end; under mutex_
  std::atomic<std::int64_t> ready_{0};
  std::atomic<std::int64_t> end_;
  std::atomic<bool> quit_{false};
  std::thread worker_;
};

}  // namespace

struct MediaPlayer::Device {
  enum State : int { Stopped, Playing, Paused };

  MidiTune tune;
  std::vector<std::int64_t> frames;  // when each message of the tune is due, in sample frames
  std::int64_t lengthMs = 0;
  std::int64_t endFrame = 0;  // the first frame at or after lengthMs
  int sampleRate = 44100;

  fluid_settings_t* settings = nullptr;
  std::unique_ptr<AudioOutput> output;
  // Whether the tune is to be rendered into memory rather than played live.
  bool keepTune = false;

  // The synthesizer is made and its sound font loaded on a thread of its own.
  // The members under loadMutex belong to the loader until `loaded` is set.
  std::string fontPath;
  std::thread loader;
  std::mutex loadMutex;
  bool loadStarted = false;
  std::condition_variable loadedCv;
  bool loaded = false;
  fluid_synth_t* loading = nullptr;
  std::unique_ptr<TuneCache> madeCache;  // kept here until the device goes
  bool renderAhead = false;              // StartRendering has been called

  // What the render function plays, taken over from the loader; only the
  // render function sets them, under the output lock. No cache: played live.
  fluid_synth_t* synth = nullptr;
  TuneCache* cache = nullptr;

  // Written under the output lock by either thread; read anywhere.
  std::atomic<int> state{Stopped};
  std::atomic<std::int64_t> frame{0};  // the tune's position in sample frames

  // Replaying the rendered tune; only under the lock. The position's gain
  // rises from 0 after a resume; a sound that goes on after the position has
  // left it (a fade after a pause, stop or seek, or the tail after the tune's
  // end) is a voice of its own, reading the rendered tune where it is.
  struct Voice {
    std::int64_t pos = 0;
    float gain = 0.0f;
    float step = 0.0f;  // per frame: below 0 fading out, above 0 rising to 1
    bool on = false;
  };
  float gain = 0.0f;
  std::array<Voice, 4> voices;

  // Live synthesis: sequencer state and requests to the render function; only under the lock.
  std::size_t next = 0;  // the next message to send
  bool releaseNotes = false;
  bool resetControllers = false;

  Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  ~Device() {
    output.reset();  // the render function has stopped for good after this
    if (loader.joinable()) loader.join();
    madeCache.reset();  // and the worker too
    if (synth != nullptr) fl->delete_fluid_synth(synth);
    if (loading != nullptr) fl->delete_fluid_synth(loading);
    if (settings != nullptr) fl->delete_fluid_settings(settings);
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
  void RenderLive(float* stereo, int frameCount);
  void Replay(float* stereo, int frameCount);
  // Mixes up to `frameCount` frames of `v` into `stereo`; switches it off when it has ended.
  void MixVoice(Voice& v, float* stereo, int frameCount);
  // Sends the messages due at frame `pos` of a playing tune; stops the tune at
  // its end. True while the tune plays on.
  bool SendDue(std::int64_t pos);
  // Makes the synthesizer, loads the sound font and, when the tune is kept,
  // sets up its cache, on the loader thread; once, when first asked.
  void StartLoading();
  void Load();
  // The load lock; with `wait`, once the loader (started if need be) is done.
  std::unique_lock<std::mutex> LockLoad(bool wait);
  // Under the output lock: the loader's synthesizer and cache become the
  // render function's once it is done; with `wait` it waits for that.
  void TakeSynth(bool wait);
  // The cache once the loader is done, or null; waits for it with `wait`.
  TuneCache* MadeCache(bool wait);

  // Under the lock, as the tune starts playing or stops playing (paused,
  // stopped or moved): sound starts without a click and dies away without one.
  void Starting();
  void Halting();
  void AddVoice(const Voice& v);
  float FadeStep() const { return 1.0f / static_cast<float>(cache->FadeFrames()); }
};

void MediaPlayer::Device::Render(void* user, float* stereo, int frameCount) {
  Device& d = *static_cast<Device*>(user);
  std::fill(stereo, stereo + 2 * frameCount, 0.0f);
  // A tune that is to play waits for its instruments; silence needs none.
  if (d.synth == nullptr) d.TakeSynth(d.state.load(std::memory_order_relaxed) == Playing);
  if (d.synth == nullptr) return;
  if (d.cache) {
    d.Replay(stereo, frameCount);
  } else {
    d.RenderLive(stereo, frameCount);
  }
}

void MediaPlayer::Device::Replay(float* stereo, int frameCount) {
  for (Voice& v : voices) {
    if (v.on) MixVoice(v, stereo, frameCount);
  }
  if (state.load(std::memory_order_relaxed) != Playing) return;
  std::int64_t pos = frame.load(std::memory_order_relaxed);
  const int n = static_cast<int>(std::clamp<std::int64_t>(endFrame - pos, 0, frameCount));
  cache->Mix(pos, n, gain, FadeStep(), stereo);
  pos += n;
  if (pos < endFrame) {
    frame.store(pos);
    return;
  }
  // Played to its end: the device stops there, the position first, so a
  // caller never sees the tune stopped short of its end. The notes go on
  // dying away as the tune's tail, under the restart when one comes.
  frame.store(pos);
  state.store(Stopped);
  Voice tail{pos, gain, FadeStep(), true};
  gain = 0.0f;
  MixVoice(tail, stereo + 2 * n, frameCount - n);
  if (tail.on) AddVoice(tail);
}

void MediaPlayer::Device::MixVoice(Voice& v, float* stereo, int frameCount) {
  int n = frameCount;
  bool faded = false;
  if (v.step < 0.0f) {
    const int left = static_cast<int>(std::ceil(v.gain / -v.step));
    faded = left <= n;
    n = std::min(n, left);
  }
  cache->Mix(v.pos, n, v.gain, v.step, stereo);
  v.pos += n;
  if (faded || (cache->Finished() && v.pos >= cache->End())) v.on = false;
}

void MediaPlayer::Device::AddVoice(const Voice& v) {
  // Four are more than pausing and resuming as fast as keys repeat can use;
  // should they all sound, the quietest gives way.
  Voice* slot = &voices[0];
  for (Voice& other : voices) {
    if (!other.on) {
      slot = &other;
      break;
    }
    if (other.gain < slot->gain) slot = &other;
  }
  *slot = v;
}

void MediaPlayer::Device::Starting() {
  // The tune's start is silence already; anywhere else the sound fades in.
  if (cache) gain = frame.load() == 0 ? 1.0f : 0.0f;
}

void MediaPlayer::Device::Halting() {
  if (!cache) {
    releaseNotes = true;
    return;
  }
  if (gain > 0.0f) AddVoice(Voice{frame.load(), gain, -FadeStep(), true});
  gain = 0.0f;
}

void MediaPlayer::Device::RenderLive(float* stereo, int frameCount) {
  if (releaseNotes || resetControllers) {
    ReleaseNotes(synth);
    if (resetControllers) {
      for (int channel = 0; channel < kChannels; ++channel) {
        fl->fluid_synth_cc(synth, channel, 121, 0);  // reset all controllers, pitch bend too
      }
    }
    releaseNotes = resetControllers = false;
  }

  // Nothing playing and every note died away: silence costs no synthesis.
  if (state.load(std::memory_order_relaxed) != Playing &&
      fl->fluid_synth_get_active_voice_count(synth) == 0) {
    return;
  }

  std::int64_t pos = frame.load(std::memory_order_relaxed);
  while (frameCount > 0) {
    int n = frameCount;
    if (SendDue(pos)) {
      const std::int64_t until = next < tune.messages.size() ? frames[next] : endFrame;
      n = static_cast<int>(std::min<std::int64_t>(n, until - pos));
      pos += n;
    }
    // Rendered in every state, so released notes and the reverb die away.
    fl->fluid_synth_write_float(synth, n, stereo, 0, 2, stereo, 1, 2);
    stereo += 2 * n;
    frameCount -= n;
  }
  // A tune that ends exactly here stands at its end as soon as this returns.
  SendDue(pos);
  frame.store(pos);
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

void MediaPlayer::Device::StartLoading() {
  {
    std::lock_guard<std::mutex> lock(loadMutex);
    if (loadStarted) return;
    loadStarted = true;
  }
  try {
    loader = std::thread([this] { Load(); });
  } catch (const std::system_error&) {
    Load();  // no thread to spare: here and now
  }
}

void MediaPlayer::Device::Load() {
  // The window comes first: on a busy machine the loader gives way to the
  // thread that shows it. The tune is not needed before the first round.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), ::getpriority(PRIO_PROCESS, 0) + 10);
  StartTraceSpan span("sound_font");
  fluid_synth_t* made = nullptr;
  std::string failure = OpenFluidSynth();
  LogCapture log;
  if (failure.empty()) {
    settings = fl->new_fluid_settings();
    if (settings == nullptr) failure = "Cannot start the FluidSynth synthesizer" + log.Said();
  }
  if (failure.empty()) {
    fl->fluid_settings_setnum(settings, "synth.sample-rate", sampleRate);
    // Pinning the samples in memory needs a privilege the game does not have.
    fl->fluid_settings_setint(settings, "synth.lock-memory", 0);
    // Background music for a game that must stay light on the processor: no
    // reverb or chorus, which cost more than the voices themselves.
    fl->fluid_settings_setint(settings, "synth.reverb.active", 0);
    fl->fluid_settings_setint(settings, "synth.chorus.active", 0);
    // The tune peaks near -7 dBFS at this gain: clearly heard, never clipped.
    fl->fluid_settings_setnum(settings, "synth.gain", 0.4);
    {
      // FluidSynth sets up its shared tables when its first synthesizer is made.
      static std::mutex making;
      std::lock_guard<std::mutex> lock(making);
      made = fl->new_fluid_synth(settings);
    }
    if (made == nullptr) {
      failure = "Cannot start the FluidSynth synthesizer" + log.Said();
    } else if (fl->fluid_synth_sfload(made, fontPath.c_str(), 1) == FLUID_FAILED) {
      failure = "Cannot load the General MIDI sound font " + Quoted(fontPath) + log.Said();
      fl->delete_fluid_synth(made);
      made = nullptr;
    } else {
      // Linear interpolation: at this sample rate the higher orders are not heard.
      fl->fluid_synth_set_interp_method(made, -1, FLUID_INTERP_LINEAR);
    }
  }
  std::unique_ptr<TuneCache> kept;
  if (made != nullptr && keepTune) {
    kept = std::make_unique<TuneCache>(made, tune, frames, endFrame, sampleRate);
  }
  // The sound font passed the checks at open and FluidSynth is a dependency
  // of the package, so this is rare; the game goes on without music, and the
  // reason is not lost.
  if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
  {
    std::lock_guard<std::mutex> lock(loadMutex);
    loading = made;
    madeCache = std::move(kept);
    if (madeCache && renderAhead) madeCache->StartWorker();
    loaded = true;
  }
  loadedCv.notify_all();
}

std::unique_lock<std::mutex> MediaPlayer::Device::LockLoad(bool wait) {
  if (wait) StartLoading();
  std::unique_lock<std::mutex> lock(loadMutex);
  if (wait) loadedCv.wait(lock, [this] { return loaded; });
  return lock;
}

void MediaPlayer::Device::TakeSynth(bool wait) {
  {
    const std::unique_lock<std::mutex> lock = LockLoad(wait);
    if (!loaded) return;
    synth = loading;
    loading = nullptr;
    cache = madeCache.get();
  }
  // A tune that was started before its instruments were there starts now.
  if (state.load(std::memory_order_relaxed) == Playing) Starting();
}

TuneCache* MediaPlayer::Device::MadeCache(bool wait) {
  const std::unique_lock<std::mutex> lock = LockLoad(wait);
  return madeCache.get();
}

MediaPlayer::MediaPlayer(Backend& backend) : backend_(backend) {}

MediaPlayer::~MediaPlayer() {
  Close();
}

void MediaPlayer::Open() {
  Close();

  auto device = std::make_unique<Device>();
  {
    StartTraceSpan span("tune");
    device->tune = CheckedTune(FileName, ReadTuneFile(FileName));
  }

  device->output = backend_.OpenAudio(&Device::Render, device.get());
  const int rate = device->output->SampleRate();
  device->sampleRate = rate;
  TuneFrames times = FramesOf(device->tune, rate);
  device->frames = std::move(times.due);
  device->lengthMs = times.lengthMs;
  device->endFrame = times.endFrame;

  device->keepTune = Rendering != RenderMode::Live &&
                     TuneCache::Bytes(device->endFrame, rate) <= kMaxRenderedBytes;
  // The instruments load once the window is up (StartRendering), or when the
  // tune is first to play, whichever comes first.
  device->fontPath = CheckedSoundFont(SoundFont);
  device_ = std::move(device);
  error_ = kOk;
}

void MediaPlayer::StartRendering() {
  Device& d = OpenDevice();
  if (Rendering == RenderMode::Ahead) {
    // The loader starts the worker when it has not made the cache yet.
    std::lock_guard<std::mutex> lock(d.loadMutex);
    d.renderAhead = true;
    if (d.madeCache) d.madeCache->StartWorker();
  }
  d.StartLoading();
}

void MediaPlayer::FinishRendering() {
  TuneCache* cache = OpenDevice().MadeCache(true);
  if (cache != nullptr) cache->RenderUntil(cache->End());
}

bool MediaPlayer::Rendered() {
  TuneCache* cache = OpenDevice().MadeCache(false);
  return cache != nullptr && cache->Finished();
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
    d.Starting();
  }
  error_ = kOk;
}

void MediaPlayer::Stop() {
  Device& d = OpenDevice();
  {
    Device::Locked lock(*d.output);
    if (d.state.load() != Device::Stopped) {
      d.state.store(Device::Stopped);
      d.Halting();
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
        d.Halting();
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
      d.Starting();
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
  // To the nearest millisecond, but short of endFrame below lengthMs, so only
  // a tune that has played to its end stands at its length.
  if (frame >= d.endFrame) return d.lengthMs;
  return std::min((frame * 1000 + d.sampleRate / 2) / d.sampleRate, d.lengthMs - 1);
}

std::int64_t MediaPlayer::Length() {
  return OpenDevice().lengthMs;
}

void MediaPlayer::SeekToStart() {
  Device& d = OpenDevice();
  {
    Device::Locked lock(*d.output);
    if (d.state.load() == Device::Playing) d.Halting();
    d.state.store(Device::Stopped);
    d.frame.store(0);
    d.next = 0;
    // Played live, the tune starts again from the synthesizer's defaults,
    // with no note left over; rendered, its start is kept as it first sounded.
    d.resetControllers = true;
  }
  error_ = kOk;
}

}  // namespace tk
