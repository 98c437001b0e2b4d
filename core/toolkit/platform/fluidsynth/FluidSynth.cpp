// FluidSynth, the music device's synthesizer: its library, its function table,
// its log, and the synthesizer made with the game's settings. The only code
// that calls FluidSynth.
//
// The library is opened, not linked: with the twenty libraries it pulls in,
// loading it took several milliseconds of the start before the window could
// show. It is opened when the first synthesizer is made, on the music device's
// loader thread once the window is up, and closed again when the last one
// goes, which for a tune rendered into memory is as soon as it is all there.
//
// FluidSynth 2.6 leaves a thread-local destructor on a thread that makes or
// deletes a synthesizer, and while one is pending the library stays mapped
// after dlclose, for as long as that thread lives. So both are done on a
// thread that ends before the library is closed.
#include "toolkit/platform/fluidsynth/FluidSynth.h"

#include <dlfcn.h>
#include <fluidsynth.h>
#include <link.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "toolkit/base/Errors.h"

namespace tk {
namespace {

constexpr int kChannels = 16;

// FluidSynth reports through one process-wide log. Its errors are gathered
// while a synthesizer is made, on the thread that makes it, and go into the
// text of what failed; FluidSynth itself prints nothing.
//
// A sound font that FluidSynth refuses is offered to each of its loaders in
// turn, and each logs why it refused it: the SoundFont 2 loader, then on some
// versions a DLS loader that says, in its own version's words, that the file
// is no DLS file, then the synthesizer's own "Failed to load SoundFont". The
// check at open made sure the file is a SoundFont, so the reason is what the
// SoundFont loader said: the errors logged while its own loader, which reads
// through the callbacks below, has the file open.
class LogCapture {
 public:
  LogCapture() { current_ = this; }
  ~LogCapture() { current_ = nullptr; }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The capture of the calling thread, or null.
  static LogCapture* Current() { return current_; }

  void Add(const char* message) {
    std::string& text = openFiles_ > 0 ? whileReading_ : text_;
    if (!text.empty()) text += "; ";
    text += message;
  }
  void Opened() { ++openFiles_; }
  void Closed() { --openFiles_; }

  // ": <what FluidSynth said>" or nothing; what its SoundFont loader said
  // when it said anything.
  std::string Said() const {
    const std::string& text = whileReading_.empty() ? text_ : whileReading_;
    return text.empty() ? std::string() : ": " + text;
  }

 private:
  static thread_local LogCapture* current_;
  std::string text_;
  std::string whileReading_;
  int openFiles_ = 0;  // of the sound font, by the SoundFont loader below
};

thread_local LogCapture* LogCapture::current_ = nullptr;

void FluidLog(int level, const char* message, void*) {
  if (level > FLUID_ERR || message == nullptr) return;
  if (LogCapture* log = LogCapture::Current()) log->Add(message);
}

// The font being loaded on this thread: what the file callbacks read.
thread_local const SoundFontImage* loading = nullptr;

// The sound font as the file callbacks read it: the file, through stdio as
// FluidSynth's own callbacks read it, laid out from the image's pieces when
// it has them.
class FontFile {
 public:
  FontFile(std::FILE* file, const SoundFontImage& image) : file_(file), image_(image) {
    for (const SoundFontImage::Piece& piece : image.pieces) size_ += piece.Size();
  }
  ~FontFile() { std::fclose(file_); }
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;

  bool Read(unsigned char* out, std::uint64_t count) {
    if (image_.pieces.empty()) return std::fread(out, count, 1, file_) == 1;
    if (count > size_ - std::min(pos_, size_)) return false;
    std::uint64_t start = 0;  // of the piece
    for (const SoundFontImage::Piece& piece : image_.pieces) {
      const std::uint64_t size = piece.Size();
      if (count == 0) break;
      if (pos_ < start + size) {
        const std::uint64_t skip = pos_ - start;
        const std::uint64_t n = std::min(count, size - skip);
        if (piece.bytes.empty()) {
          if (::fseeko(file_, static_cast<off_t>(piece.from + skip), SEEK_SET) != 0 ||
              std::fread(out, n, 1, file_) != 1) {
            return false;
          }
        } else {
          std::memcpy(out, piece.bytes.data() + skip, n);
        }
        out += n;
        pos_ += n;
        count -= n;
      }
      start += size;
    }
    return true;
  }
  bool Seek(std::int64_t offset, int origin) {
    if (image_.pieces.empty()) return ::fseeko(file_, static_cast<off_t>(offset), origin) == 0;
    const std::int64_t base = origin == SEEK_SET   ? 0
                              : origin == SEEK_CUR ? static_cast<std::int64_t>(pos_)
                                                   : static_cast<std::int64_t>(size_);
    if (offset < -base) return false;
    pos_ = static_cast<std::uint64_t>(base + offset);
    return true;
  }
  std::int64_t Tell() const {
    return image_.pieces.empty() ? ::ftello(file_) : static_cast<std::int64_t>(pos_);
  }

 private:
  std::FILE* file_;
  const SoundFontImage& image_;
  std::uint64_t size_ = 0;  // of the laid out font
  std::uint64_t pos_ = 0;
};

// The file callbacks of the SoundFont loader that reads the game's font,
// noting when the file is open. The name FluidSynth gives is the one
// MakeFluidSynth gave it for the font being loaded.
void* OpenFont(const char* name) {
  std::FILE* file = loading != nullptr ? std::fopen(loading->path.c_str(), "rb") : nullptr;
  LogCapture* log = LogCapture::Current();
  if (log != nullptr) {
    // Why the file does not open counts as the SoundFont loader's own word.
    log->Opened();
    if (file == nullptr) {
      log->Add(loading != nullptr ? std::strerror(errno) : name);
      log->Closed();
    }
  }
  if (file == nullptr) return nullptr;
  try {
    return new FontFile(file, *loading);
  } catch (const std::bad_alloc&) {
    std::fclose(file);
    if (log != nullptr) log->Closed();
    return nullptr;
  }
}

int ReadFont(void* buf, fluid_long_long_t count, void* handle) {
  return count >= 0 && static_cast<FontFile*>(handle)->Read(static_cast<unsigned char*>(buf),
                                                            static_cast<std::uint64_t>(count))
             ? FLUID_OK
             : FLUID_FAILED;
}

int SeekFont(void* handle, fluid_long_long_t offset, int origin) {
  return static_cast<FontFile*>(handle)->Seek(offset, origin) ? FLUID_OK : FLUID_FAILED;
}

fluid_long_long_t TellFont(void* handle) {
  return static_cast<FontFile*>(handle)->Tell();
}

int CloseFont(void* handle) {
  if (LogCapture* log = LogCapture::Current()) log->Closed();
  delete static_cast<FontFile*>(handle);
  return FLUID_OK;
}

// Runs `work` on a thread of its own and returns once that thread has ended,
// its thread-local destructors run; on the calling thread when no thread can
// be had, and the library may then stay mapped while the caller lives.
void OnThreadThatEnds(const std::function<void()>& work) {
  std::thread thread;
  try {
    thread = std::thread(work);
  } catch (const std::system_error&) {
    work();
    return;
  }
  thread.join();
}

// clang-format off
#define TOLVAR_FLUID_FUNCTIONS(X)                                                              \
  X(new_fluid_settings) X(delete_fluid_settings) X(fluid_settings_setint)                     \
  X(fluid_settings_setnum) X(new_fluid_synth) X(delete_fluid_synth) X(fluid_synth_sfload)     \
  X(fluid_synth_set_interp_method) X(fluid_synth_write_float)                                 \
  X(fluid_synth_get_active_voice_count) X(fluid_synth_noteon) X(fluid_synth_noteoff)          \
  X(fluid_synth_key_pressure) X(fluid_synth_cc) X(fluid_synth_program_change)                 \
  X(fluid_synth_channel_pressure) X(fluid_synth_pitch_bend) X(fluid_synth_sysex)              \
  X(fluid_synth_all_notes_off) X(fluid_set_log_function) X(new_fluid_defsfloader)           \
  X(fluid_sfloader_set_callbacks) X(fluid_synth_add_sfloader)
// clang-format on

// The shared objects loaded now, by their paths.
std::vector<std::string> LoadedObjects() {
  std::vector<std::string> names;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* out) {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
          static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
        }
        return 0;
      },
      &names);
  std::sort(names.begin(), names.end());
  return names;
}

// The path the loader gives the object opened as `handle`.
std::string LoadedName(void* handle) {
  link_map* map = nullptr;
  if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) {
    return {};
  }
  return map->l_name;
}

// The open library and its functions; closed when the last synthesizer that
// holds it goes.
class Library {
 public:
  // The library, opened now unless something holds it already; null, with
  // the reason in `failure`, when it cannot be opened.
  static std::shared_ptr<const Library> Open(std::string& failure);

  explicit Library(void* handle) : handle_(handle) {}
  ~Library() { ::dlclose(handle_); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

#define TOLVAR_FLUID_POINTER(name) decltype(&::name) name = nullptr;
  TOLVAR_FLUID_FUNCTIONS(TOLVAR_FLUID_POINTER)
#undef TOLVAR_FLUID_POINTER

 private:
  void* handle_;
};

std::shared_ptr<const Library> Library::Open(std::string& failure) {
  static std::mutex opening;
  static std::weak_ptr<const Library> open;
  std::lock_guard<std::mutex> lock(opening);
  if (std::shared_ptr<const Library> held = open.lock()) return held;
  const std::vector<std::string> before = LoadedObjects();
  void* handle = ::dlopen(TOLVAR_FLUIDSYNTH_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    failure = std::string("Cannot open FluidSynth: ") + (why ? why : TOLVAR_FLUIDSYNTH_LIBRARY);
    return nullptr;
  }
  // Only FluidSynth itself is closed again; the libraries it brought in stay.
  // Some cannot be loaded twice or leave something behind that outlives them:
  // libinstpatch registers its types with GObject, which stays loaded and
  // refuses them a second time (GLib's criticals, then a hang), and libgomp
  // leaves a destructor on every thread that used it, called when the thread
  // ends. They are shared with the rest of the program anyway, SDL's sound
  // server libraries among them.
  std::vector<std::string> after = LoadedObjects();
  const std::string self = LoadedName(handle);
  std::vector<std::string> brought;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                      std::back_inserter(brought));
  for (const std::string& name : brought) {
    if (name != self) ::dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
  auto lib = std::make_shared<Library>(handle);
#define TOLVAR_FLUID_LOOKUP(name)                                                    \
  lib->name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));           \
  if (lib->name == nullptr) {                                                        \
    failure = "Cannot open FluidSynth: " TOLVAR_FLUIDSYNTH_LIBRARY " has no " #name; \
    return nullptr;                                                                  \
  }
  TOLVAR_FLUID_FUNCTIONS(TOLVAR_FLUID_LOOKUP)
#undef TOLVAR_FLUID_LOOKUP
  // Its errors go into our own texts; nothing is printed by it.
  for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level) {
    lib->fluid_set_log_function(level, FluidLog, nullptr);
  }
  open = lib;
  return lib;
}

class FluidSynth : public Synth {
 public:
  FluidSynth(std::shared_ptr<const Library> lib, fluid_settings_t* settings, fluid_synth_t* synth)
      : fl_(std::move(lib)), settings_(settings), synth_(synth) {}
  ~FluidSynth() override {
    OnThreadThatEnds([this] {
      fl_->delete_fluid_synth(synth_);
      fl_->delete_fluid_settings(settings_);
    });
    fl_.reset();
    // The sound font's samples, several megabytes freed on this thread, go
    // back to the system now rather than wait in the allocator for a reuse
    // that never comes.
    ::malloc_trim(0);
  }
  FluidSynth(const FluidSynth&) = delete;
  FluidSynth& operator=(const FluidSynth&) = delete;

  void Send(const MidiMessage& m, const std::vector<char>& sysex) override {
    const int channel = m.status & 0x0F;
    switch (m.status & 0xF0) {
      case 0x80:
        fl_->fluid_synth_noteoff(synth_, channel, m.data1);
        break;
      case 0x90:
        if (m.data2 == 0) {
          fl_->fluid_synth_noteoff(synth_, channel, m.data1);
        } else {
          fl_->fluid_synth_noteon(synth_, channel, m.data1, m.data2);
        }
        break;
      case 0xA0:
        fl_->fluid_synth_key_pressure(synth_, channel, m.data1, m.data2);
        break;
      case 0xB0:
        fl_->fluid_synth_cc(synth_, channel, m.data1, m.data2);
        break;
      case 0xC0:
        fl_->fluid_synth_program_change(synth_, channel, m.data1);
        break;
      case 0xD0:
        fl_->fluid_synth_channel_pressure(synth_, channel, m.data1);
        break;
      case 0xE0:
        fl_->fluid_synth_pitch_bend(synth_, channel, m.data1 | (m.data2 << 7));
        break;
      case 0xF0:
        fl_->fluid_synth_sysex(synth_, sysex.data() + m.sysexStart, static_cast<int>(m.sysexLength),
                               nullptr, nullptr, nullptr, 0);
        break;
    }
  }

  void ReleaseNotes() override {
    for (int channel = 0; channel < kChannels; ++channel) {
      fl_->fluid_synth_cc(synth_, channel, 64, 0);  // sustain pedal
      fl_->fluid_synth_cc(synth_, channel, 66, 0);  // sostenuto pedal
    }
    fl_->fluid_synth_all_notes_off(synth_, -1);
  }

  void ResetControllers() override {
    for (int channel = 0; channel < kChannels; ++channel) {
      fl_->fluid_synth_cc(synth_, channel, 121, 0);  // reset all controllers, pitch bend too
    }
  }

  void Write(float* stereo, int frames) override {
    fl_->fluid_synth_write_float(synth_, frames, stereo, 0, 2, stereo, 1, 2);
  }

  int ActiveVoices() override { return fl_->fluid_synth_get_active_voice_count(synth_); }

 private:
  std::shared_ptr<const Library> fl_;
  fluid_settings_t* settings_;
  fluid_synth_t* synth_;
};

// Loads `font` into `synth` through the file callbacks. FluidSynth keeps
// the samples it has loaded by the font's name, for any other synthesizer
// that loads the same font; a cut-down font gets a name of its own.
bool LoadFont(const Library& fl, fluid_synth_t* synth, const SoundFontImage& font) {
  static std::atomic<unsigned> cuts{0};
  const std::string name =
      font.pieces.empty() ? font.path : font.path + "#" + std::to_string(++cuts);
  loading = &font;
  const bool loaded = fl.fluid_synth_sfload(synth, name.c_str(), 1) != FLUID_FAILED;
  loading = nullptr;
  return loaded;
}

}  // namespace

std::string FluidSynthDefaultSoundFont() {
  return TOLVAR_FLUIDSYNTH_DEFAULT_SOUNDFONT;
}

std::unique_ptr<Synth> MakeFluidSynth(const SoundFontImage& soundFont, int sampleRate,
                                      std::string& failure) {
  // The sound font is let go once the tune is in memory, and the memory is
  // to go back to the system then. glibc raises its thresholds as large
  // blocks come and go, and past that it keeps the freed top of a thread's
  // heap for ever (malloc_trim does not touch it): megabytes of the font's
  // tables, loaded on the loader's thread. Its defaults, set explicitly, stay
  // as they are.
  static std::once_flag fixedThresholds;
  std::call_once(fixedThresholds, [] {
    ::mallopt(M_MMAP_THRESHOLD, 128 << 10);
    ::mallopt(M_TRIM_THRESHOLD, 128 << 10);
  });
  std::shared_ptr<const Library> fl = Library::Open(failure);
  if (!fl) return nullptr;
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  // Made, and on a failure deleted, on a thread that ends (see the top), so
  // that the library can be closed with the synthesizer, or now.
  OnThreadThatEnds([&] {
    LogCapture log;
    settings = fl->new_fluid_settings();
    if (settings == nullptr) {
      failure = "Cannot start the FluidSynth synthesizer" + log.Said();
      return;
    }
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
      synth = fl->new_fluid_synth(settings);
    }
    // The SoundFont loader that reads through the callbacks above, tried
    // before FluidSynth's own loaders (or, were it tried after them, only
    // once they have refused the file).
    fluid_sfloader_t* loader = synth ? fl->new_fluid_defsfloader(settings) : nullptr;
    if (loader != nullptr) {
      fl->fluid_sfloader_set_callbacks(loader, OpenFont, ReadFont, SeekFont, TellFont, CloseFont);
      fl->fluid_synth_add_sfloader(synth, loader);
    }
    if (synth == nullptr) {
      failure = "Cannot start the FluidSynth synthesizer" + log.Said();
    } else if (!LoadFont(*fl, synth, soundFont)) {
      failure = "Cannot load the General MIDI sound font " + Quoted(soundFont.path) + log.Said();
      fl->delete_fluid_synth(synth);
      synth = nullptr;
    } else {
      // Linear interpolation: at this sample rate the higher orders are not heard.
      fl->fluid_synth_set_interp_method(synth, -1, FLUID_INTERP_LINEAR);
      return;
    }
    fl->delete_fluid_settings(settings);
    settings = nullptr;
  });
  if (synth == nullptr) return nullptr;
  return std::make_unique<FluidSynth>(std::move(fl), settings, synth);
}

}  // namespace tk
