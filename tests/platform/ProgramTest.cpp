// The program's start on the SDL backend.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "toolkit/Program.h"

namespace {

TEST(RunProgram, AnErrorThatIsNotTheToolkitsEndsStartUpWithTheLastResortReport) {
  // The tests run with the dummy video driver (tests/CMakeLists.txt); with no
  // display either, the report's box fails at once instead of waiting.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  testing::internal::CaptureStderr();
  const int code =
      tk::RunProgram("tolvar", tk::Icon{}, [](tk::Application&) { throw std::bad_alloc(); });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  EXPECT_NE(err.find("Application Error: Exception std::bad_alloc in module tolvar at "),
            std::string::npos)
      << err;
  EXPECT_NE(err.find(".\nstd::bad_alloc.\n"), std::string::npos) << err;
}

}  // namespace
