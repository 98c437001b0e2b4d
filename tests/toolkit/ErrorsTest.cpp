// The texts of error boxes and of the last-resort report.
#include <gtest/gtest.h>

#include "toolkit/base/Errors.h"

namespace {

TEST(Errors, FullStopIsAddedOnlyAfterCharactersThatSortAfterIt) {
  // In ASCII '!', ')' and '-' come before '.' (0x2E), letters and digits after it. The last case
  // ends in UTF-8 byte 0x8C, negative as a signed char, so it gains its stop only if compared as
  // unsigned.
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"Bitmap image is not valid", "Bitmap image is not valid."},
      {"Error 42", "Error 42."},
      {"Done.", "Done."},
      {"Really!", "Really!"},
      {"(see above)", "(see above)"},
      {"ends with a dash -", "ends with a dash -"},
      {"", ""},
      {"Chyba při čtení souboru Č", "Chyba při čtení souboru Č."},
  };
  for (const auto& c : cases) EXPECT_EQ(tk::ErrorBoxText(c.message), c.shown) << c.message;
}

TEST(Errors, LastResortReportNamesClassModuleAndMessage) {
  const tk::EMCIDeviceError e("The file cannot be played");
  const std::string text = tk::LastResortText(e, "tolvar");
  // Searching back from position 0 can match only at the start; the text between "at " and the
  // first ".\n" stays unchecked.
  EXPECT_EQ(text.rfind("Exception EMCIDeviceError in module tolvar at ", 0), 0u) << text;
  const auto dot = text.find(".\n");
  ASSERT_NE(dot, std::string::npos);
  EXPECT_EQ(text.substr(dot), ".\nThe file cannot be played.");
}

}  // namespace
