// data/ and dist/icons/ are what the generator makes: running it again gives
// the same bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>

#include "common/Fixtures.h"
#include "data/DataFiles.h"

namespace {

// Runs the generator into a temporary folder, once for each committed folder, and compares the
// result with the source tree. The sets of file names must match first, which catches missing and
// surplus files alike, and then each committed file is compared by content.
std::set<std::string> FileNames(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

struct Generated {
  const char* folder;   // in the source tree
  const char* options;  // of datagen, before the output folder
};

// GoogleTest finds this by its name and uses it to print the parameter as a folder.
void PrintTo(const Generated& generated, std::ostream* os) {
  *os << generated.folder;
}

class ReproduceTest : public ::testing::TestWithParam<Generated> {};

TEST_P(ReproduceTest, GeneratorRemakesTheFolderByteForByte) {
  const std::filesystem::path committed =
      std::filesystem::path(TOLVAR_SOURCE_DIR) / GetParam().folder;
  const std::string datagen = std::string(TOLVAR_BIN_DIR) + "/datagen";
  // A build without the tools (-DTOLVAR_TOOLS=OFF) has no generator to run.
  if (access(datagen.c_str(), X_OK) != 0) GTEST_SKIP() << datagen << " is not built";
  const fixture::TempDir out;
  const std::filesystem::path fresh = out.Path();
  // The options stay outside the quotes, so empty ones add no argument.
  const std::string command =
      "'" + datagen + "' " + GetParam().options + " '" + fresh.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  EXPECT_EQ(FileNames(fresh), FileNames(committed));
  for (const std::string& name : FileNames(committed)) {
    const auto made = datafiles::ReadAll((fresh / name).string());
    // Without this, two empty reads would compare as equal.
    EXPECT_FALSE(made.empty()) << name;
    // A plain == keeps a mismatch from printing both files' bytes.
    EXPECT_TRUE(made == datafiles::ReadAll((committed / name).string()))
        << name << " differs from the committed file";
  }
}

std::string FolderName(const ::testing::TestParamInfo<Generated>& param) {
  // Test names allow no slash, so "dist/icons" cannot serve as one.
  return std::string(param.param.options).empty() ? "Data" : "Icons";
}

INSTANTIATE_TEST_SUITE_P(Folders, ReproduceTest,
                         ::testing::Values(Generated{"data", ""},
                                           Generated{"dist/icons", "--icons"}),
                         FolderName);

}  // namespace
