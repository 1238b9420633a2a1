// The application manifest, read back out of the built executable.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/FileSystem.h"

namespace {

using testing_support::ProgramFolder;

// A type is either a small integer carried in the pointer or a pointer to a name. A named type is
// recorded as 0, so it still counts but cannot pass for RT_MANIFEST.
BOOL CALLBACK CollectType(HMODULE, LPWSTR type, LONG_PTR parameter) {
  reinterpret_cast<std::vector<ULONG_PTR>*>(parameter)->push_back(
      IS_INTRESOURCE(type) ? reinterpret_cast<ULONG_PTR>(type) : 0);
  // FALSE would end the enumeration at the first type and hide the others.
  return TRUE;
}

// Loads the built setup program as data for each test, so that its resources can be read without
// running its code.
class ManifestTest : public testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryExW((ProgramFolder() + L"\\QuorvellaSetup.exe").c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr) << GetLastError();
  }
  void TearDown() override {
    // TearDown also runs after the assertion in SetUp has failed, with the handle still null.
    if (module_) FreeLibrary(module_);
  }
  std::string Manifest() {
    // Resource ID 1 is the one Windows reads an executable's own manifest from.
    HRSRC resource = FindResourceW(module_, MAKEINTRESOURCEW(1), RT_MANIFEST);
    if (!resource) return "";
    HGLOBAL loaded = LoadResource(module_, resource);
    // The resource's size sets the length, since its bytes need not end in a null.
    return std::string(static_cast<const char*>(LockResource(loaded)),
                       SizeofResource(module_, resource));
  }
  HMODULE module_ = nullptr;
};

TEST_F(ManifestTest, IsTheOnlyResource) {
  std::vector<ULONG_PTR> types;
  EnumResourceTypesW(module_, CollectType, reinterpret_cast<LONG_PTR>(&types));
  // Must stop the test on failure, because the next line reads the first element.
  ASSERT_EQ(types.size(), 1u);
  EXPECT_EQ(types[0], reinterpret_cast<ULONG_PTR>(RT_MANIFEST));
}

TEST_F(ManifestTest, AsksForNoElevationAndCommonControlsSix) {
  std::string manifest = Manifest();
  ASSERT_FALSE(manifest.empty());
  // Each text is searched for separately, so their order is free but their spelling and spacing
  // are not.
  for (const char* expected : {
           "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
           "name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"",
           "processorArchitecture=\"*\"", "publicKeyToken=\"6595b64144ccf1df\"", "language=\"*\"",
       }) {
    EXPECT_NE(manifest.find(expected), std::string::npos) << expected << "\n" << manifest;
  }
  EXPECT_EQ(manifest.find("supportedOS"), std::string::npos) << manifest;
}

}  // namespace
