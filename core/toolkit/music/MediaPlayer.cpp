// The MIDI device: the state machine behind the media player's calls, the
// instruments it loads on a thread of its own, and the render function that
// the audio output calls.
//
// The tune is read and checked whole at open, so the device works from a list
// of messages with exact sample times (Sequencer). That gives the device the
// states a caller can rely on: the position stops at the length when the tune
// ends, pausing is a state of its own, and nothing depends on when the
// synthesizer has last rendered.
//
// The tune is one fixed file that loops for as long as the game runs, so it is
// synthesized once into memory (RenderedTune) and every pass after that
// replays the samples (SamplePlayer): a worker renders ahead once the window is
// shown, and a sample that is due before the worker has got there is
// synthesized on the spot by the audio thread, so nothing is ever missed. Once
// the whole tune is in memory the synthesizer and its sound font are let go. A
// tune too long to keep is synthesized live on every pass instead (LivePlayer).
//
// Open only checks what can fail fast: the tune, the output and the sound
// font's file. The synthesizer and its instruments are made on a loader thread
// once the window is up, or as soon as the tune is to play if that comes
// first, and handed to the render function without a lock.
//
// Threads: the render function runs on the audio thread with the output
// locked, and never waits: until the instruments are in it plays silence, and
// a playing tune stands still at its position, so the loop check sees a tune
// short of its end and leaves it alone, and the tune starts from where it
// stands once they are in. The game thread changes the playing state only
// between Lock and Unlock, which it holds for a few assignments. Besides the
// output's lock the audio thread takes only the rendered tune's, which every
// renderer holds for one piece of synthesis at a time. The mode and
// the position are atomics so that the queries of the per-tick loop check take
// no lock. The one wait is the game thread's: Play waits a little for the
// instruments still loading, so that the first note comes with the round.
#include "toolkit/music/MediaPlayer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "toolkit/base/Errors.h"
#include "toolkit/music/LivePlayer.h"
#include "toolkit/music/RenderedTune.h"
#include "toolkit/music/SamplePlayer.h"
#include "toolkit/music/SoundFont.h"
#include "toolkit/base/StartTrace.h"
#include "toolkit/music/TuneFile.h"

namespace tk {
namespace {

constexpr const char* kNotOpen = "No MCI device open";
// A rendered tune is kept up to this size: six minutes at the game's rate of
// 22050 Hz (16-bit stereo). A longer tune is synthesized live on every pass.
constexpr std::int64_t kMaxRenderedBytes = 32ll << 20;
// How long the game thread waits in all for instruments that are still
// loading when the tune is to play: the sound font loads in about 90 ms on a
// quiet machine, so the first note comes with the round's start; a slower load
// holds up the game no longer than this, and the tune sounds once it is done.
constexpr std::chrono::milliseconds kInstrumentWait{250};

}  // namespace

struct MediaPlayer::Device {
  enum State : int { Stopped, Playing, Paused };

  Device(Backend& b, MidiTune t) : backend(b), tune(std::move(t)), live(tune, times) {}
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  ~Device() {
    output.reset();  // the render function has stopped for good after this
    if (loader.joinable()) loader.join();
    // The members go in reverse: the player, the rendered tune with its
    // worker, the synthesizer.
  }

  Backend& backend;
  const MidiTune tune;
  TuneFrames times;  // the tune's times at the output's rate
  int sampleRate = 44100;
  std::unique_ptr<AudioOutput> output;
  // Whether the tune is to be rendered into memory rather than played live.
  bool keepTune = false;
  std::string fontPath;

  // The instruments, made on the loader thread. The loader fills the made*
  // members and then sets `loaded`; they do not change after that. The audio
  // thread reads them once it has seen `loaded` and never takes loadMutex.
  std::thread loader;
  bool loadStarted = false;  // game thread only
  std::mutex loadMutex;      // the loader and the game thread
  std::condition_variable loadedCv;
  std::atomic<bool> loaded{false};         // set under loadMutex
  bool renderAhead = false;                // StartRendering has been called; under loadMutex
  std::unique_ptr<Synth> madeSynth;        // played live
  std::unique_ptr<RenderedTune> madeTune;  // or rendered once
  std::unique_ptr<SamplePlayer> madePlayer;
  // When the game thread stops waiting for the instruments; game thread only.
  std::optional<std::chrono::steady_clock::time_point> waitUntil;

  // What the render function plays, taken over once the instruments are in;
  // only under the output lock.
  bool tookOver = false;
  SamplePlayer* samples = nullptr;  // the rendered tune; null when played live
  LivePlayer live;

  // Written under the output lock by either thread; read anywhere.
  std::atomic<int> state{Stopped};
  std::atomic<std::int64_t> frame{0};  // the tune's position in sample frames

  struct Locked {
    explicit Locked(AudioOutput& out) : out_(out) { out_.Lock(); }
    ~Locked() { out_.Unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

   private:
    AudioOutput& out_;
  };

  static void Render(void* user, float* stereo, int frameCount);
  // On the audio thread: the instruments become the render function's once the
  // loader is done. False while they are still loading.
  bool TakeOver();
  // Makes the synthesizer, loads the sound font and, when the tune is kept,
  // sets up its rendering, on the loader thread; once, when first asked.
  void StartLoading();
  void Load();
  // What puts the rendering worker's thread behind the game's own.
  std::function<void()> AsBackground() {
    return [&b = backend] { b.BackgroundThread(); };
  }
  // The game thread's wait for the instruments when the tune is to play: none
  // once they are in, else at most what is left of kInstrumentWait, or until
  // they are in for an output that does not run in real time.
  void AwaitInstruments();
  // The rendered tune once the loader is done, or null; waits for it with `wait`.
  RenderedTune* MadeTune(bool wait);
  // On the game thread: starts the loader if need be and waits until the
  // instruments are in, or at most until `until`.
  void WaitLoaded(std::optional<std::chrono::steady_clock::time_point> until);

  // Under the lock, as the tune starts playing or stops playing (paused,
  // stopped or moved).
  void Starting() {
    if (samples) samples->Starting(frame.load());
  }
  void Halting() {
    if (samples) {
      samples->Halting(frame.load());
    } else {
      live.Halting();
    }
  }
};

void MediaPlayer::Device::Render(void* user, float* stereo, int frameCount) {
  Device& d = *static_cast<Device*>(user);
  std::fill(stereo, stereo + 2 * frameCount, 0.0f);
  if (!d.tookOver && !d.TakeOver()) return;
  const bool playing = d.state.load(std::memory_order_relaxed) == Playing;
  std::int64_t pos = d.frame.load(std::memory_order_relaxed);
  bool ended = false;
  if (d.samples) {
    ended = d.samples->Render(stereo, frameCount, playing, pos);
  } else if (d.live.Attached()) {
    ended = d.live.Render(stereo, frameCount, playing, pos);
  } else {
    return;  // no instruments could be loaded: silent for good
  }
  if (playing) d.frame.store(pos);
  // Played to its end: the device stops there, the position first, so a
  // caller never sees the tune stopped short of its end.
  if (ended) d.state.store(Stopped);
}

bool MediaPlayer::Device::TakeOver() {
  if (!loaded.load(std::memory_order_acquire)) return false;
  tookOver = true;
  samples = madePlayer.get();
  live.Attach(madeSynth.get());
  // A tune that was started before its instruments were there starts now.
  if (state.load(std::memory_order_relaxed) == Playing) Starting();
  return true;
}

void MediaPlayer::Device::StartLoading() {
  if (loadStarted) return;
  loadStarted = true;
  try {
    loader = std::thread([this] { Load(); });
  } catch (const std::system_error&) {
    Load();  // no thread to spare: here and now
  }
}

void MediaPlayer::Device::Load() {
  // The window comes first: on a busy machine the loader gives way to the
  // thread that shows it. The tune is not needed before the first round.
  backend.BackgroundThread();
  StartTraceSpan span("sound_font");
  std::string failure;
  std::unique_ptr<Synth> synth = backend.MakeSynth(fontPath, sampleRate, failure);
  std::unique_ptr<RenderedTune> rendered;
  std::unique_ptr<SamplePlayer> player;
  if (synth != nullptr && keepTune) {
    rendered = std::make_unique<RenderedTune>(std::move(synth), tune, times, sampleRate);
    player = std::make_unique<SamplePlayer>(*rendered, times.endFrame);
  }
  // The sound font passed the checks at open and FluidSynth is a dependency
  // of the package, so this is rare; the game goes on without music, and the
  // reason is not lost.
  if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
  {
    std::lock_guard<std::mutex> lock(loadMutex);
    madeSynth = std::move(synth);
    madeTune = std::move(rendered);
    madePlayer = std::move(player);
    if (madeTune && renderAhead) madeTune->StartWorker(AsBackground());
    loaded.store(true, std::memory_order_release);
  }
  loadedCv.notify_all();
}

void MediaPlayer::Device::WaitLoaded(std::optional<std::chrono::steady_clock::time_point> until) {
  StartLoading();
  std::unique_lock<std::mutex> lock(loadMutex);
  const auto in = [this] { return loaded.load(std::memory_order_relaxed); };
  if (until) {
    loadedCv.wait_until(lock, *until, in);
  } else {
    loadedCv.wait(lock, in);
  }
}

void MediaPlayer::Device::AwaitInstruments() {
  if (loaded.load(std::memory_order_acquire)) return;
  if (!output->RealTime()) {
    WaitLoaded(std::nullopt);
    return;
  }
  if (!waitUntil) waitUntil = std::chrono::steady_clock::now() + kInstrumentWait;
  WaitLoaded(waitUntil);
}

RenderedTune* MediaPlayer::Device::MadeTune(bool wait) {
  if (wait) WaitLoaded(std::nullopt);
  return loaded.load(std::memory_order_acquire) ? madeTune.get() : nullptr;
}

MediaPlayer::MediaPlayer(Backend& backend) : backend_(backend) {}

MediaPlayer::~MediaPlayer() {
  Close();
}

void MediaPlayer::Open() {
  Close();

  MidiTune tune;
  {
    StartTraceSpan span("tune");
    tune = ReadTune(FileName);
  }
  auto device = std::make_unique<Device>(backend_, std::move(tune));
  device->output = backend_.OpenAudio(&Device::Render, device.get());
  const int rate = device->output->SampleRate();
  device->sampleRate = rate;
  device->times = FramesOf(device->tune, rate);

  device->keepTune = RenderedTune::Bytes(device->times.endFrame, rate) <= kMaxRenderedBytes;
  // The instruments load once the window is up (StartRendering), or when the
  // tune is first to play, whichever comes first.
  device->fontPath = CheckedSoundFont(SoundFont, backend_.DefaultSoundFont());
  device_ = std::move(device);
  error_ = kOk;
}

void MediaPlayer::StartRendering() {
  Device& d = OpenDevice();
  if (Rendering == RenderMode::Ahead) {
    // The loader starts the worker when it has not made the rendered tune yet.
    std::lock_guard<std::mutex> lock(d.loadMutex);
    d.renderAhead = true;
    if (d.madeTune) d.madeTune->StartWorker(d.AsBackground());
  }
  d.StartLoading();
}

void MediaPlayer::FinishRendering() {
  RenderedTune* tune = OpenDevice().MadeTune(true);
  if (tune != nullptr) tune->Finish();
}

bool MediaPlayer::Rendered() {
  RenderedTune* tune = OpenDevice().MadeTune(false);
  return tune != nullptr && tune->Finished();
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
    d.AwaitInstruments();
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
  if (d.state.load() == Device::Paused) d.AwaitInstruments();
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
  if (frame >= d.times.endFrame) return d.times.lengthMs;
  return std::min((frame * 1000 + d.sampleRate / 2) / d.sampleRate, d.times.lengthMs - 1);
}

std::int64_t MediaPlayer::Length() {
  return OpenDevice().times.lengthMs;
}

void MediaPlayer::SeekToStart() {
  Device& d = OpenDevice();
  {
    Device::Locked lock(*d.output);
    if (d.state.load() == Device::Playing) d.Halting();
    d.state.store(Device::Stopped);
    d.frame.store(0);
    // Played live, the tune starts again from the synthesizer's defaults,
    // with no note left over; rendered, its start is kept as it first sounded.
    d.live.Rewound();
  }
  error_ = kOk;
}

}  // namespace tk
