// The entry of every test program: GoogleTest's own, with two additions.
// - The setup program loads shell32, ole32 and comctl32 at run time before it calls any of its
//   own code; tests that call that code in process load them the same way first.
// - A run whose tests were all skipped, with nothing failed, exits with kExitAllSkipped. CTest
//   runs one test per run and reports that code as skipped (SKIP_RETURN_CODE in
//   tests/CMakeLists.txt); a failure, in the test or in its suite's set-up, still exits 1.
#include <cstdio>

#include <gtest/gtest.h>

#include "common/SystemLibraries.h"

namespace {
constexpr int kExitAllSkipped = 77;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const wchar_t* failedLibrary = nullptr;
  if (!LoadSystemLibraries(RestrictLibrarySearch(), &failedLibrary)) {
    std::fprintf(stderr, "cannot load %ls from the system folder\n", failedLibrary);
    return 1;
  }
  const int status = RUN_ALL_TESTS();
  const testing::UnitTest& run = *testing::UnitTest::GetInstance();
  if (status == 0 && run.skipped_test_count() > 0 && run.successful_test_count() == 0) {
    return kExitAllSkipped;
  }
  return status;
}
