// The entry of every test program. The setup program loads shell32, ole32 and comctl32 at run
// time before it calls any of its own code; tests that call that code in process load them the
// same way first.
#include <cstdio>

#include <gtest/gtest.h>

#include "common/SystemLibraries.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const wchar_t* failedLibrary = nullptr;
  if (!LoadSystemLibraries(RestrictLibrarySearch(), &failedLibrary)) {
    std::fprintf(stderr, "cannot load %ls from the system folder\n", failedLibrary);
    return 1;
  }
  return RUN_ALL_TESTS();
}
