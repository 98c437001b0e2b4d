// The toolkit's own message box: the message wrapped to the box, every line
// kept, and the OK button below the text inside the box.
#include <gtest/gtest.h>

#include <string>

#include "toolkit/forms/MessageBox.h"
#include "toolkit/headless/BlockText.h"

namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += (all.empty() ? "" : " ") + l;
  return all;
}

TEST(MessageBoxPicture, WrapsLongLinesAtSpacesAndKeepsLineBreaks) {
  const std::string first = "Exception EMCIDeviceError in module tolvar at 00005586756.";
  const std::string second =
      "No sound output could be opened: there is no sound server or sound card to play the "
      "music on. Tried pulseaudio (not available); alsa (ALSA: Couldn't open audio device: "
      "No such file or directory)";
  tk::BlockText text;
  const tk::MessageBoxPicture box(first + "\n" + second, text);
  const auto& lines = box.Lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], first);
  EXPECT_EQ(Joined(lines), first + " " + second);  // no word lost or split
  const tk::Font font{"MS Sans Serif", 13, false, tk::clWindowText};
  for (const std::string& l : lines) {
    EXPECT_LE(text.Width(font, l), tk::MessageBoxPicture::kMaxTextWidth) << l;
    EXPECT_LE(text.Width(font, l) + 32, box.Pixels().Width()) << l;
  }
}

TEST(MessageBoxPicture, TheButtonLiesBelowTheTextInsideTheBox) {
  for (const char* text : {"", "Bitmap image is not valid.", "a\nb\nc\nd"}) {
    SCOPED_TRACE(text);
    tk::BlockText blocks;
    const tk::MessageBoxPicture box(text, blocks);
    const tk::Rect ok = box.OkButton();
    const tk::Rect all = box.Pixels().Bounds();
    EXPECT_EQ(all.Intersect(ok).width, ok.width);
    EXPECT_EQ(all.Intersect(ok).height, ok.height);
    EXPECT_GE(ok.top, 16 + 18 * static_cast<int>(box.Lines().size()));
    // Text is drawn where the message stands: dark pixels in the first line.
    int dark = 0;
    for (int y = 16; y < 34; ++y)
      for (int x = 0; x < all.width; ++x) dark += box.Pixels().ReadPixel(x, y)->r < 100;
    EXPECT_EQ(dark > 0, std::string(text).size() > 0);
  }
}

}  // namespace
