// Reading BMP files: the formats a picture may come in, and every way a file
// can be damaged.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstring>

#include "common/Fixtures.h"
#include "toolkit/base/Errors.h"
#include "toolkit/image/Bmp.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using fixture::MakeBmp;
using fixture::Set16;
using fixture::Set32;

tk::Color At(const tk::Picture& p, int x, int y) {
  const std::uint8_t* q = &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
  return {q[0], q[1], q[2]};
}

const tk::Color kRedC{255, 0, 0}, kGreenC{0, 255, 0};

TEST(Bmp, DecodesEveryCommonFormat) {
  for (const auto& c : fixture::BmpFormats()) {
    SCOPED_TRACE(c.name);
    const tk::Picture p = tk::DecodeBmp(c.file.data(), c.file.size());
    ASSERT_EQ(p.width, 2);
    ASSERT_EQ(p.height, 2);
    EXPECT_EQ(At(p, 0, 0), kRedC);
    EXPECT_EQ(At(p, 1, 0), kGreenC);
    EXPECT_EQ(At(p, 0, 1), kGreenC);
    EXPECT_EQ(At(p, 1, 1), kRedC);
  }
}

// A file is read as its bytes decode in memory, also where the reader takes
// the file's own buffer over for the pixels (24 bits, rows without padding).
TEST(Bmp, AFileGivesThePictureItsBytesDecodeTo) {
  fixture::WorkDir dir;
  auto noise = [](std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 3);
    return b;
  };
  struct Case {
    const char* name;
    Bytes file;
  };
  std::vector<Case> cases;
  for (const auto& c : fixture::BmpFormats()) cases.push_back({c.name, c.file});
  cases.push_back({"24 bits, 4 x 3, bottom-up", MakeBmp(4, 3, 24, {}, noise(36))});
  cases.push_back({"24 bits, 4 x 4, bottom-up", MakeBmp(4, 4, 24, {}, noise(48))});
  cases.push_back({"24 bits, 8 x 1", MakeBmp(8, 1, 24, {}, noise(24))});
  Bytes topDown = MakeBmp(4, 3, 24, {}, noise(36));
  Set32(topDown, 22, static_cast<std::uint32_t>(-3));
  cases.push_back({"24 bits, 4 x 3, top-down", topDown});
  // Pixels further into the file than the headers end, and bytes after them.
  Bytes gap = MakeBmp(4, 3, 24, {}, noise(36));
  gap.insert(gap.begin() + 54, 10, 0xAB);
  Set32(gap, 10, 64);
  gap.insert(gap.end(), 5, 0xCD);
  Set32(gap, 2, static_cast<std::uint32_t>(gap.size()));
  cases.push_back({"24 bits, pixels at 64, bytes after them", gap});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::WriteFile("Picture.bmp", c.file);
    const tk::Picture fromFile = tk::LoadBmpFile("Picture.bmp");
    const tk::Picture inMemory = tk::DecodeBmp(c.file.data(), c.file.size());
    EXPECT_EQ(fromFile.width, inMemory.width);
    EXPECT_EQ(fromFile.height, inMemory.height);
    EXPECT_EQ(fromFile.rgb, inMemory.rgb);
  }
}

TEST(Bmp, RejectsDamagedFiles) {
  const Bytes good = fixture::PlainBmp(4, 3, tk::clWhite);
  struct Case {
    const char* name;
    Bytes file;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"not a bitmap", Bytes{'G', 'I', 'F', '8', '9', 'a'}});
  cases.push_back({"header only", Bytes(good.begin(), good.begin() + 30)});
  cases.push_back({"truncated pixels", Bytes(good.begin(), good.end() - 5)});
  Bytes zeroWidth = good;
  Set32(zeroWidth, 18, 0);
  cases.push_back({"zero width", zeroWidth});
  Bytes badBpp = good;
  Set16(badBpp, 28, 7);
  cases.push_back({"7 bits a pixel", badBpp});
  Bytes rle = good;
  Set32(rle, 30, 1);
  cases.push_back({"compressed", rle});
  Bytes offsetPastEnd = good;
  Set32(offsetPastEnd, 10, 1000000);
  cases.push_back({"pixel offset past the end", offsetPastEnd});
  Bytes hugeHeader = good;  // claims 20000 x 20000 in a file of a few bytes
  Set32(hugeHeader, 18, 20000);
  Set32(hugeHeader, 22, 20000);
  cases.push_back({"huge size claimed", hugeHeader});
  Bytes negativeWidth = good;
  Set32(negativeWidth, 18, static_cast<std::uint32_t>(-4));
  cases.push_back({"negative width", negativeWidth});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      tk::DecodeBmp(c.file.data(), c.file.size());
      ADD_FAILURE() << "accepted";
    } catch (const tk::EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), "Bitmap image is not valid");
    }
  }
}

TEST(Bmp, HugeClaimedSizeFailsWithoutABigAllocation) {
  fixture::WorkDir dir;
  // A header claiming 20000 x 20000 on a few bytes of pixels.
  Bytes claimed = fixture::PlainBmp(4, 3, tk::clWhite);
  Set32(claimed, 18, 20000);
  Set32(claimed, 22, 20000);
  // One bit a pixel, every row present: 8 MB of file for 64 million pixels,
  // four times the largest picture accepted, 192 MB once decoded.
  const int side = 8192;
  const Bytes black{0, 0, 0, 0, 0, 0, 0, 0};
  const Bytes wholeButHuge = MakeBmp(side, side, 1, black, Bytes(side / 8 * side, 0));
  // With the address space capped at 512 MB a decoder that sized its buffer
  // from the first header (1.2 GB) would fail with bad_alloc instead.
  rlimit old{};
  getrlimit(RLIMIT_AS, &old);
#if defined(__SANITIZE_ADDRESS__)
  const bool limited = false;  // the sanitizer reserves far more address space
#else
  rlimit capped = old;
  capped.rlim_cur = 512ull << 20;
  const bool limited = setrlimit(RLIMIT_AS, &capped) == 0;
#endif
  for (const Bytes* file : {static_cast<const Bytes*>(&claimed), &wholeButHuge}) {
    fixture::WriteFile("Huge.bmp", *file);
    EXPECT_THROW(tk::LoadBmpFile("Huge.bmp"), tk::EInvalidGraphic) << file->size() << " bytes";
  }
  if (limited) setrlimit(RLIMIT_AS, &old);
}

TEST(Bmp, FileErrorsNameTheFullPathAndTheSystemError) {
  fixture::WorkDir dir;
  try {
    tk::LoadBmpFile("Missing.bmp");
    FAIL() << "no error";
  } catch (const tk::EFOpenError& e) {
    EXPECT_EQ(e.Message(),
              "Cannot open file \"" + dir.Path() + "/Missing.bmp\". No such file or directory");
  }
  ASSERT_EQ(mkdir("Folder.bmp", 0700), 0);
  try {
    tk::LoadBmpFile("Folder.bmp");
    FAIL() << "no error";
  } catch (const tk::EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"" + dir.Path() + "/Folder.bmp\". Is a directory");
  }
}

}  // namespace
