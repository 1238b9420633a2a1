// The test programs' entry point: GoogleTest's own, except that a run whose tests were all
// skipped, with nothing failed, exits with kExitAllSkipped. CTest runs one test per run and
// reports that code as skipped (SKIP_RETURN_CODE in tests/CMakeLists.txt); a failure, in the
// test or in its suite's set-up, still exits 1.
#include <gtest/gtest.h>

namespace {
constexpr int kExitAllSkipped = 77;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  const testing::UnitTest& run = *testing::UnitTest::GetInstance();
  if (status == 0 && run.skipped_test_count() > 0 && run.successful_test_count() == 0) {
    return kExitAllSkipped;
  }
  return status;
}
