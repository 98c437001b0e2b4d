// Every level can be survived for its whole time: a simple bot plays the real
// game on the headless backend, reading the window surface as the worm's crash
// test does, through all eight arenas in turn.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Form1.h"
#include "common/Fixtures.h"
#include "data/SurvivalBot.h"

namespace {

TEST(Survival, TheBotCompletesEveryLevelWithoutLosingALife) {
  fixture::WorkDir dir;
  const std::filesystem::path data = std::filesystem::path(TOLVAR_SOURCE_DIR) / "data";
  for (const auto& entry : std::filesystem::directory_iterator(data))
    std::filesystem::copy_file(entry.path(), entry.path().filename());

  fixture::Game<solo::TForm1> g;
  solo::TForm1& f = *g;
  g.Key(vk::F2);
  int held = 0;
  for (int level = 1; level <= 8; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    g.Key(vk::Space);
    ASSERT_TRUE(f.Timer1.Enabled());
    const int ticks = f.LevelTime * 50;  // 20 ms a tick
    for (int tick = 0; tick < ticks && f.Timer1.Enabled(); ++tick) {
      const int key = survival::ChooseKey(f.Canvas(), f.worm);
      if (key != held) {
        if (held) g.app->KeyUp(held);
        if (key) g.app->KeyDown(key);
        held = key;
      }
      g.Advance(20);
      ASSERT_EQ(f.Lives, 3) << "crashed at tick " << tick << " of " << ticks << " at ("
                            << f.worm.CellX << ", " << f.worm.CellY << ")";
    }
    ASSERT_TRUE(f.Label1.Visible() && f.Label1.Caption() == "ÚROVEŇ");
    EXPECT_EQ(f.Level, level + 1);
  }
  EXPECT_TRUE(g.Messages().empty());
}

}  // namespace
