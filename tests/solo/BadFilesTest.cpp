// Pictures that are not plain files, and what an error box does to the keys:
// the game shows the error and goes on, and nothing typed behind the box runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Form1.h"
#include "common/Fixtures.h"

namespace {

using Game = fixture::Game<solo::TForm1>;

// Releases whoever waits to open `fifo` for reading, should the game still be
// stuck there after a few seconds; released() then fails the test.
class PipeWatch {
 public:
  explicit PipeWatch(std::string fifo) : fifo_(std::move(fifo)), thread_([this] { Watch(); }) {}
  ~PipeWatch() { Stop(); }
  bool Released() {
    Stop();
    return released_;
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (cv_.wait_for(lock, std::chrono::seconds(5), [this] { return stop_; })) return;
    const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);  // lets the reader's open return
    if (fd >= 0) {
      released_ = true;
      ::close(fd);
    }
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  std::string fifo_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::atomic<bool> released_{false};
  std::thread thread_;
};

struct OddFile {
  const char* what;
  std::function<void(const std::string& name)> make;
  std::string text;  // the box's text; %s stands for the file's full path
};

std::string Expand(std::string text, const std::string& path) {
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, path);
  return text;
}

const OddFile kOddFiles[] = {
    {"a named pipe", [](const std::string& n) { ASSERT_EQ(mkfifo(n.c_str(), 0600), 0); },
     "Bitmap image is not valid."},
    {"a link to /dev/zero",
     [](const std::string& n) { ASSERT_EQ(symlink("/dev/zero", n.c_str()), 0); },
     "Bitmap image is not valid."},
    {"a folder", [](const std::string& n) { ASSERT_EQ(mkdir(n.c_str(), 0700), 0); },
     "Cannot open file \"%s\". Is a directory."},
    {"a file over the size cap",  // sparse: nothing is written to the disk
     [](const std::string& n) {
       const int fd = ::open(n.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
       ASSERT_GE(fd, 0);
       ASSERT_EQ(ftruncate(fd, (tk::kMaxPicturePixels * 4 + 65536) + 1), 0);
       ::close(fd);
     },
     "Bitmap image is not valid."},
};

TEST(BadFiles, AnOddFileAsTheStartPictureGivesAnErrorBoxAndTheWindowOpens) {
  for (const OddFile& c : kOddFiles) {
    SCOPED_TRACE(c.what);
    fixture::WorkDir dir;
    fixture::WriteGameFiles();
    ::unlink("Start.bmp");
    c.make("Start.bmp");
    PipeWatch watch(dir.Path() + "/Start.bmp");
    Game g;
    EXPECT_FALSE(watch.Released()) << "opening the picture waited for a writer";
    EXPECT_EQ(g.Messages(), std::vector<std::string>{Expand(c.text, dir.Path() + "/Start.bmp")});
    // The form went on to its end, and the game starts as usual.
    g.Key(113);
    EXPECT_TRUE(g->SpeedButton6.Enabled());
    EXPECT_EQ(g.Pixel(10, 10), fixture::LevelMarker(1));
  }
}

TEST(BadFiles, AnOddFileAsALevelPictureGivesAnErrorBoxAndEscStillQuits) {
  for (const OddFile& c : kOddFiles) {
    SCOPED_TRACE(c.what);
    fixture::WorkDir dir;
    fixture::WriteGameFiles();
    Game g;
    ::unlink("Level01.bmp");
    c.make("Level01.bmp");
    PipeWatch watch(dir.Path() + "/Level01.bmp");
    g.Key(113);  // F2: a new game loads the first level's picture
    EXPECT_FALSE(watch.Released()) << "opening the picture waited for a writer";
    EXPECT_EQ(g.Messages(), std::vector<std::string>{Expand(c.text, dir.Path() + "/Level01.bmp")});
    EXPECT_EQ(g.Pixel(10, 10), fixture::kStartColour);  // the old picture stays
    EXPECT_THROW(g.app->KeyDown(27), tk::ProgramEnded);
  }
}

TEST(BadFiles, TheLogNamesThePictureThatIsNotValid) {
  fixture::WorkDir dir;
  fixture::WriteGameFiles();
  Game g;
  fixture::WriteText("Level01.bmp", "not a picture");
  g.Key(113);
  ASSERT_EQ(g.Messages(), std::vector<std::string>{"Bitmap image is not valid."});
  EXPECT_EQ(g.backend->Log(),
            std::vector<std::string>{"tolvar: Bitmap image is not valid. (file \"" + dir.Path() +
                                     "/Level01.bmp\")"});
}

TEST(BadFiles, AnErrorBoxReleasesEveryHeldKey) {
  fixture::WorkDir dir;
  fixture::WriteGameFiles();
  Game g;
  g.Key(113);
  fixture::WriteText("Level01.bmp", "not a picture");
  g.app->KeyDown(37);  // steering left, held
  g.app->KeyDown(32);  // Space: the round's picture fails and a box is shown
  ASSERT_EQ(g.Messages().size(), 1u);
  // The box had the keyboard: whatever was held counts as let go, as when the
  // window loses the focus, and the worm does not turn by itself later.
  EXPECT_EQ(g->KeyTable[37], 0);
  EXPECT_EQ(g->KeyTable[32], 0);
  // A key pressed after the box is held as usual.
  g.app->KeyDown(39);
  EXPECT_EQ(g->KeyTable[39], 1);
}

}  // namespace
