// The sound of the music device, as numbers: plays the tune headless through a
// fixed script of the games' music calls and prints a hash of every sample
// heard, for each way of synthesizing and at both rates. Two builds whose
// devices sound the same print the same lines, so a change meant to leave the
// sound alone can be checked bit for bit against the build before it.
//
//   tune_hash [tune]     (default: data/Music.mid of the source tree)
//
// The script, in blocks of 1024 frames as the games' output pulls them: the
// whole tune to its end and 3 s of its tail, the loop check's restart and 5 s
// of it, a pause of 1 s, the resume and 2 s, a stop of 1 s, Play and 2 s.
// Printed as key=value lines: frames heard and their FNV-1a hash (64 bits,
// over the samples' bytes). A checking tool only.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "PlayForm.h"
#include "toolkit/Errors.h"
#include "toolkit/HeadlessBackend.h"
#include "toolkit/MediaPlayer.h"

namespace {

using tk::MediaPlayer;

class Heard {
 public:
  explicit Heard(tk::HeadlessBackend& backend) : backend_(backend) {}

  // `ms` milliseconds of output, in whole blocks.
  void Listen(int ms) {
    const std::int64_t frames = static_cast<std::int64_t>(ms) * backend_.SampleRate() / 1000;
    for (std::int64_t done = 0; done < frames; done += kBlock) Block();
  }
  void Block() {
    float block[2 * kBlock];
    backend_.RenderAudio(block, kBlock);
    const auto* bytes = reinterpret_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < sizeof block; ++i) {
      hash_ = (hash_ ^ bytes[i]) * 0x100000001b3ull;
    }
    frames_ += kBlock;
  }
  std::uint64_t Hash() const { return hash_; }
  std::int64_t Frames() const { return frames_; }

 private:
  static constexpr int kBlock = 1024;
  tk::HeadlessBackend& backend_;
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
  std::int64_t frames_ = 0;
};

void Run(const std::string& tune, int rate, MediaPlayer::RenderMode mode, const char* name) {
  tk::HeadlessBackend backend;
  backend.SetSampleRate(rate);
  MediaPlayer player(backend);
  player.FileName = tune;
  player.Rendering = mode;
  player.Open();
  if (mode == MediaPlayer::RenderMode::Ahead) player.StartRendering();
  Heard heard(backend);
  player.Play();
  while (player.GetMode() == MediaPlayer::Mode::Playing) heard.Block();
  heard.Listen(3000);
  MusicLoopCheck(player);
  heard.Listen(5000);
  player.Pause();
  heard.Listen(1000);
  player.Play();
  heard.Listen(2000);
  player.Stop();
  heard.Listen(1000);
  player.Play();
  heard.Listen(2000);
  std::printf("%s_%d_frames=%lld\n", name, rate, static_cast<long long>(heard.Frames()));
  std::printf("%s_%d_hash=%016llx\n", name, rate, static_cast<unsigned long long>(heard.Hash()));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string tune = std::filesystem::absolute(
      argc > 1 ? argv[1] : std::string(TOLVAR_SOURCE_DIR) + "/data/Music.mid");
  try {
    for (int rate : {22050, 44100}) {
      Run(tune, rate, MediaPlayer::RenderMode::AsHeard, "as_heard");
      Run(tune, rate, MediaPlayer::RenderMode::Ahead, "ahead");
      Run(tune, rate, MediaPlayer::RenderMode::Live, "live");
    }
  } catch (const tk::Exception& e) {
    std::fprintf(stderr, "tune_hash: %s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}
