// data/ is what the generator makes: running it again gives the same bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "data/DataFiles.h"

namespace {

std::set<std::string> FileNames(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

TEST(ReproduceTest, GeneratorRemakesDataByteForByte) {
  const std::filesystem::path committed = std::filesystem::path(TOLVAR_SOURCE_DIR) / "data";
  char pattern[] = "/tmp/tolvar-data-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path fresh = pattern;
  const std::string command =
      std::string("'") + TOLVAR_BIN_DIR + "/datagen' '" + fresh.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  EXPECT_EQ(FileNames(fresh), FileNames(committed));
  for (const std::string& name : FileNames(committed)) {
    const auto made = datafiles::ReadAll((fresh / name).string());
    EXPECT_FALSE(made.empty()) << name;
    EXPECT_TRUE(made == datafiles::ReadAll((committed / name).string()))
        << name << " differs from the committed file";
  }
  std::filesystem::remove_all(fresh);
}

}  // namespace
