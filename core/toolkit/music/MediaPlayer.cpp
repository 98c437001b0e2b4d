// The MIDI device behind the media player's calls, in three parts, one for
// each owner: the loader (Loader) makes the instruments on a thread of its own
// and publishes them once; the renderer (Renderer) is the render function that
// the audio output calls, with what it renders with; the device
// (MediaPlayer::Device) is the game thread's side, which holds the output and
// carries out the commands, each as one move of the tune from state to state.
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
// Either way the synthesizer loads only the presets of the programs the tune
// names (InstrumentsOnly): about 1 MB of the 14 MB that the whole system font
// costs FluidSynth.
//
// Open only checks what can fail fast: the tune, the output and the sound
// font's file. The loader starts once the window is up, or as soon as the tune
// is to play if that comes first.
//
// Threads, and who owns what:
// - The loader thread makes the synthesizer, or the rendered tune with its
//   player, and publishes them with one atomic store; they never change after
//   that. Its mutex is shared with the game thread alone.
// - The audio thread runs the render function with the output locked, and
//   never waits. It takes the published instruments over without a lock; until
//   they are in it plays silence, and a playing tune stands still at its
//   position, so the loop check sees a tune short of its end and leaves it
//   alone, and the tune starts from where it stands once they are in. Besides
//   the output's lock it takes only the rendered tune's, which every renderer
//   holds for one piece of synthesis at a time. The one state change it makes
//   is the tune's end: a tune played to its end stops there.
// - The game thread makes every other change, in one function (Device::Move)
//   that holds the output's lock for a few assignments: the state, the
//   position, and the start or halt of the renderer's player.
// - The state and the position (Transport) are written under the output's lock
//   by either thread and are atomics, so that the queries of the per-tick loop
//   check take no lock.
//
// The game thread's one wait while the game runs: Play, Resume and the resume
// of Pause wait a little for instruments still loading, so that the first note
// comes with the round. (FinishRendering waits for them as long as they take.)
#include "toolkit/music/MediaPlayer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "toolkit/base/Errors.h"
#include "toolkit/base/StartTrace.h"
#include "toolkit/music/LivePlayer.h"
#include "toolkit/music/RenderedTune.h"
#include "toolkit/music/SamplePlayer.h"
#include "toolkit/music/SoundFont.h"
#include "toolkit/music/TuneFile.h"

namespace tk {
namespace {

constexpr const char* kNotOpen = "No MCI device open";
// A rendered tune is kept up to this size: 80 s with its tail at the game's
// rate of 22050 Hz (16-bit stereo), which holds our own tune of 71 s. A longer
// tune is synthesized live on every pass: the synthesizer with the instruments
// of one tune costs about 6 MB while it lives, a minute of rendered tune
// 5.3 MB, and the game without its music about 22 MB. So with either way of
// playing, the game stays within 30 MB whatever the tune's length, and within
// about 35 MB while a tune renders beside its synthesizer.
constexpr std::int64_t kMaxRenderedBytes = 7ll << 20;
// How long the game thread waits in all for instruments that are still
// loading when the tune is to play: the sound font loads in about 90 ms on a
// quiet machine, so the first note comes with the round's start; a slower load
// holds up the game no longer than this, and the tune sounds once it is done.
constexpr std::chrono::milliseconds kInstrumentWait{250};

// When a wait for the instruments ends; none for as long as they take.
using Deadline = std::optional<std::chrono::steady_clock::time_point>;

// The tune's states. A tune at its end, or not yet started, stands Stopped.
enum State : int { Stopped, Playing, Paused };
// A set of states, one bit each: those a move may start from.
using States = unsigned;
constexpr States Only(State s) {
  return 1u << s;
}
constexpr States kNotPlaying = Only(Stopped) | Only(Paused);
constexpr States kAnyState = kNotPlaying | Only(Playing);

// The tune's state and position, shared by the game thread and the audio
// thread: written only under the output's lock, by the device's moves and by
// the render function as the tune plays on and ends; read anywhere.
struct Transport {
  std::atomic<int> state{Stopped};
  std::atomic<std::int64_t> frame{0};  // the tune's position in sample frames

  State Now() const { return static_cast<State>(state.load()); }
};

// Makes the instruments on a thread of its own, once, and publishes them. The
// game thread starts it, waits for it and has the rendered tune rendered ahead;
// the audio thread only takes what it has published (Made), without a lock.
class Loader {
 public:
  // What the loader makes; fixed once it is published.
  struct Instruments {
    std::unique_ptr<Synth> synth;          // played live
    std::unique_ptr<RenderedTune> tune;    // or rendered once
    std::unique_ptr<SamplePlayer> player;  // and replayed
  };

  // `tune` and `times` outlive the loader.
  Loader(Backend& backend, const MidiTune& tune, const TuneFrames& times)
      : backend_(backend), tune_(tune), times_(times) {}
  // Waits for the loader thread; the instruments go after it, the player
  // first, then the rendered tune with its worker, then the synthesizer.
  ~Loader() {
    if (thread_.joinable()) thread_.join();
  }
  Loader(const Loader&) = delete;
  Loader& operator=(const Loader&) = delete;

  // What to make: the instruments at `sampleRate` from the sound font
  // `fontPath`, and the rendered tune when it is short enough to keep (by the
  // tune's times, set by then). Given at open, before the loader can start.
  void Plan(int sampleRate, std::string fontPath);
  // Starts loading, once: on the loader thread, or here and now when there is
  // no thread to spare.
  void Start();
  // Has the rendered tune rendered ahead by its worker: at once when it is
  // made, or as soon as it is.
  void RenderAhead();
  // Starts loading if need be and waits until the instruments are in, or at
  // most until `until`.
  void Wait(Deadline until);
  // The instruments once they are published, else null. Takes no lock: the
  // one call of the audio thread.
  const Instruments* Made() const {
    return published_.load(std::memory_order_acquire) ? &made_ : nullptr;
  }

 private:
  void Load();
  // What puts the rendering worker's thread behind the game's own.
  std::function<void()> AsBackground() {
    return [&b = backend_] { b.BackgroundThread(); };
  }

  Backend& backend_;
  const MidiTune& tune_;
  const TuneFrames& times_;
  // The plan; read by the loader once it runs.
  int sampleRate_ = 44100;
  std::string fontPath_;
  bool keepTune_ = false;  // rendered into memory rather than played live

  std::thread thread_;
  bool started_ = false;  // game thread only
  std::mutex mutex_;      // the loader thread and the game thread, never the audio thread
  std::condition_variable publishedCv_;
  bool renderAhead_ = false;            // RenderAhead has been called; under mutex_
  Instruments made_;                    // filled under mutex_, then published
  std::atomic<bool> published_{false};  // set under mutex_
};

void Loader::Plan(int sampleRate, std::string fontPath) {
  sampleRate_ = sampleRate;
  fontPath_ = std::move(fontPath);
  keepTune_ = RenderedTune::Bytes(times_.endFrame, sampleRate) <= kMaxRenderedBytes;
}

void Loader::Start() {
  if (started_) return;
  started_ = true;
  try {
    thread_ = std::thread([this] { Load(); });
  } catch (const std::system_error&) {
    Load();  // no thread to spare: here and now
  }
}

void Loader::RenderAhead() {
  // The loader starts the worker when it has not made the rendered tune yet.
  std::lock_guard<std::mutex> lock(mutex_);
  renderAhead_ = true;
  if (made_.tune) made_.tune->StartWorker(AsBackground());
}

void Loader::Load() {
  // The window comes first: on a busy machine the loader gives way to the
  // thread that shows it. The tune is not needed before the first round.
  backend_.BackgroundThread();
  StartTraceSpan span("sound_font");
  std::string failure;
  Instruments made;
  made.synth = backend_.MakeSynth(InstrumentsOnly(fontPath_, SoundsOf(tune_.messages)), sampleRate_,
                                  failure);
  if (made.synth != nullptr && keepTune_) {
    made.tune = std::make_unique<RenderedTune>(std::move(made.synth), tune_, times_, sampleRate_);
    made.player = std::make_unique<SamplePlayer>(*made.tune, times_.endFrame);
  }
  // The sound font passed the checks at open and FluidSynth is a dependency
  // of the package, so this is rare; the game goes on without music, and the
  // reason is not lost.
  if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    made_ = std::move(made);
    if (made_.tune && renderAhead_) made_.tune->StartWorker(AsBackground());
    published_.store(true, std::memory_order_release);
  }
  publishedCv_.notify_all();
}

void Loader::Wait(Deadline until) {
  Start();
  std::unique_lock<std::mutex> lock(mutex_);
  const auto in = [this] { return published_.load(std::memory_order_relaxed); };
  if (until) {
    publishedCv_.wait_until(lock, *until, in);
  } else {
    publishedCv_.wait(lock, in);
  }
}

// The audio thread's side: the render function and what it renders with, the
// loader's instruments taken over once they are published. The game thread
// reaches the players only under the output's lock, in the device's moves
// (Starting, Halting, Rewound).
class Renderer {
 public:
  // All four outlive the renderer.
  Renderer(const MidiTune& tune, const TuneFrames& times, const Loader& loader,
           Transport& transport)
      : loader_(loader), transport_(transport), live_(tune, times) {}

  // The output's render function, called with the output locked; `user` is
  // the renderer.
  static void Render(void* user, float* stereo, int frameCount);

  // Under the output's lock, as the tune starts playing, as it stops playing
  // (paused, stopped or moved), and as it moves to its start.
  void Starting() {
    if (samples_) {
      samples_->Starting(transport_.frame.load());
    } else {
      live_.Starting();
    }
  }
  void Halting() {
    if (samples_) {
      samples_->Halting(transport_.frame.load());
    } else {
      live_.Halting();
    }
  }
  // Played live, the tune starts again from the synthesizer's defaults, with
  // no note left over; rendered, its start is kept as it first sounded.
  void Rewound() { live_.Rewound(); }

 private:
  // The loader's instruments become the render function's once they are
  // published. False while they are still loading.
  bool TakeOver();

  const Loader& loader_;
  Transport& transport_;
  bool tookOver_ = false;
  SamplePlayer* samples_ = nullptr;  // the rendered tune; null when played live
  LivePlayer live_;
};

void Renderer::Render(void* user, float* stereo, int frameCount) {
  Renderer& r = *static_cast<Renderer*>(user);
  std::fill(stereo, stereo + 2 * frameCount, 0.0f);
  if (!r.tookOver_ && !r.TakeOver()) return;
  Transport& t = r.transport_;
  const bool playing = t.state.load(std::memory_order_relaxed) == Playing;
  std::int64_t pos = t.frame.load(std::memory_order_relaxed);
  bool ended = false;
  if (r.samples_) {
    ended = r.samples_->Render(stereo, frameCount, playing, pos);
  } else if (r.live_.Attached()) {
    ended = r.live_.Render(stereo, frameCount, playing, pos);
  } else {
    return;  // no instruments could be loaded: silent for good
  }
  if (playing) t.frame.store(pos);
  // Played to its end: the device stops there, the position first, so a
  // caller never sees the tune stopped short of its end. The players have let
  // the tune go by themselves (its tail, its released notes): nothing halts.
  if (ended) t.state.store(Stopped);
}

bool Renderer::TakeOver() {
  const Loader::Instruments* made = loader_.Made();
  if (made == nullptr) return false;
  tookOver_ = true;
  samples_ = made->player.get();
  live_.Attach(made->synth.get());
  // A tune that was started before its instruments were there starts now.
  if (transport_.state.load(std::memory_order_relaxed) == Playing) Starting();
  return true;
}

// Holds the output's lock: the render function does not run meanwhile.
class Locked {
 public:
  explicit Locked(AudioOutput& out) : out_(out) { out_.Lock(); }
  ~Locked() { out_.Unlock(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  AudioOutput& out_;
};

}  // namespace

// The game thread's side of the device: the tune, the output, and the moves
// that carry out the commands.
struct MediaPlayer::Device {
  // Where a move leaves the position: where it stands, or at the tune's start.
  enum class At { Here, Start };

  // Opens the output for the tune `t` and checks the sound font (`soundFont`,
  // or the backend's default). Throws as Open does.
  Device(Backend& backend, MidiTune t, const std::string& soundFont);
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // The one home of the tune's state changes: under the output's lock, when
  // the tune stands in one of `from`, moves it to `to`, and to its start with
  // At::Start. Entering Playing from another state starts the player; entering
  // Paused or Stopped from another state halts it, so what sounds dies away.
  // False, with nothing changed, when the tune stood in none of `from`.
  bool Move(States from, State to, At at = At::Here);
  // Plays a tune that stands in one of `from`: waits for instruments still
  // loading (AwaitInstruments), then moves it to Playing. False, with no wait
  // and no lock, when it stood in none of them.
  bool Start(States from);
  // Play's own: with `autoRewind`, a tune at its end first moves to its start
  // and stops; then a tune that does not play starts.
  void Play(bool autoRewind);
  // The wait for the instruments when the tune is to play: none once they are
  // in, else at most what is left of kInstrumentWait, or until they are in for
  // an output that does not run in real time.
  void AwaitInstruments();
  // The rendered tune once the loader is done, or null; waits for it with `wait`.
  RenderedTune* MadeTune(bool wait);
  bool AtEnd() const { return transport.frame.load() >= times.endFrame; }

  const MidiTune tune;
  // The tune's times at the output's rate. Set once the output is open: the
  // render function reads them only from the loader's instruments on, which
  // come later still.
  TuneFrames times;
  int sampleRate = 44100;
  Transport transport;
  Loader loader;
  Renderer renderer;
  // When the wait for the instruments ends, counted from the first.
  Deadline waitUntil;
  // Last, so that it closes first: the render function has stopped for good
  // before the renderer and the loader go.
  std::unique_ptr<AudioOutput> output;
};

MediaPlayer::Device::Device(Backend& backend, MidiTune t, const std::string& soundFont)
    : tune(std::move(t)),
      loader(backend, tune, times),
      renderer(tune, times, loader, transport),
      output(backend.OpenAudio(&Renderer::Render, &renderer)) {
  sampleRate = output->SampleRate();
  times = FramesOf(tune, sampleRate);
  // The instruments load once the window is up (StartRendering), or when the
  // tune is first to play, whichever comes first.
  loader.Plan(sampleRate, CheckedSoundFont(soundFont, backend.DefaultSoundFont()));
}

bool MediaPlayer::Device::Move(States from, State to, At at) {
  Locked lock(*output);
  const State now = transport.Now();
  if ((from & Only(now)) == 0) return false;
  const bool moves = now != to;
  // Halting reads the position it halts at, so it comes before the move to
  // the start.
  if (moves && to != Playing) renderer.Halting();
  transport.state.store(to);
  if (at == At::Start) {
    transport.frame.store(0);
    renderer.Rewound();
  }
  if (moves && to == Playing) renderer.Starting();
  return true;
}

bool MediaPlayer::Device::Start(States from) {
  // Only this thread moves a tune out of Stopped or Paused, so the state read
  // here still holds under the lock. A playing tune takes no lock: the loop
  // check calls Play on every tick of one.
  if ((from & Only(transport.Now())) == 0) return false;
  AwaitInstruments();
  return Move(from, Playing);
}

void MediaPlayer::Device::Play(bool autoRewind) {
  if (autoRewind && AtEnd()) Move(kAnyState, Stopped, At::Start);
  Start(kNotPlaying);
}

void MediaPlayer::Device::AwaitInstruments() {
  if (loader.Made() != nullptr) return;
  if (!output->RealTime()) {
    loader.Wait(std::nullopt);
    return;
  }
  if (!waitUntil) waitUntil = std::chrono::steady_clock::now() + kInstrumentWait;
  loader.Wait(waitUntil);
}

RenderedTune* MediaPlayer::Device::MadeTune(bool wait) {
  if (wait) loader.Wait(std::nullopt);
  const Loader::Instruments* made = loader.Made();
  return made != nullptr ? made->tune.get() : nullptr;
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
  device_ = std::make_unique<Device>(backend_, std::move(tune), SoundFont);
  error_ = kOk;
}

void MediaPlayer::StartRendering() {
  Device& d = OpenDevice();
  if (Rendering == RenderMode::Ahead) d.loader.RenderAhead();
  d.loader.Start();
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
  OpenDevice().Play(AutoRewind);
  error_ = kOk;
}

void MediaPlayer::Stop() {
  OpenDevice().Move(kAnyState, Stopped);
  error_ = kOk;
}

void MediaPlayer::Pause() {
  Device& d = OpenDevice();
  switch (d.transport.Now()) {
    case Playing:
      // Should the render function end the tune first, it stays stopped.
      d.Move(Only(Playing), Paused);
      break;
    case Paused:
      // Plays on from the paused position; should the device refuse (the
      // tune stands paused no longer), it plays as Play plays it.
      if (!d.Start(Only(Paused))) d.Play(AutoRewind);
      break;
    case Stopped:
      return;  // stopped, at its end or not yet started: left alone, no result code stored
  }
  error_ = kOk;
}

bool MediaPlayer::Resume() {
  const bool resumed = OpenDevice().Start(Only(Paused));
  error_ = resumed ? kOk : kNotPaused;
  return resumed;
}

std::int32_t MediaPlayer::TrackStart(int track) {
  // A MIDI tune is one track for the device, starting where the tune starts.
  return device_ && track == 1 ? 0 : -1;
}

MediaPlayer::Mode MediaPlayer::GetMode() {
  switch (OpenDevice().transport.Now()) {
    case Playing:
      return Mode::Playing;
    case Paused:
      return Mode::Paused;
    case Stopped:
      break;
  }
  return Mode::Other;
}

std::int64_t MediaPlayer::Position() {
  Device& d = OpenDevice();
  const std::int64_t frame = d.transport.frame.load();
  // To the nearest millisecond, but short of endFrame below lengthMs, so only
  // a tune that has played to its end stands at its length.
  if (frame >= d.times.endFrame) return d.times.lengthMs;
  return std::min((frame * 1000 + d.sampleRate / 2) / d.sampleRate, d.times.lengthMs - 1);
}

std::int64_t MediaPlayer::Length() {
  return OpenDevice().times.lengthMs;
}

void MediaPlayer::SeekToStart() {
  OpenDevice().Move(kAnyState, Stopped, Device::At::Start);
  error_ = kOk;
}

}  // namespace tk
