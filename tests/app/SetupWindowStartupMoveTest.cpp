// The start-up move: an item Quorvella in the user's temporary folder is in the
// application-data folder by the time the setup window shows, unless that would replace
// something or the paths leave no room for the whole name.
#include <windows.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "app/SetupWindowDriver.h"
#include "support/FileSystem.h"
#include "support/SetupProcess.h"

namespace {

using namespace testing_support;

class StartupMoveTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = FreshTestFolder();
    source_ = TemporaryFolder() + L"\\Quorvella";
    destination_ = AppDataFolder() + L"\\Quorvella";
    RemoveQuorvellaItem(source_);
    RemoveQuorvellaItem(destination_);
  }
  void TearDown() override {
    RemoveQuorvellaItem(source_);
    RemoveQuorvellaItem(destination_);
  }

  // Opens the setup window, checks, closes it.
  template <typename Check>
  void WithWindowOpen(Check check) {
    SetupProcess setup(L"", root_);
    HWND window = setup.WaitForWindow(L"MyWindowClass");
    ASSERT_NE(window, nullptr);
    check();
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(setup.WaitForExit());
    EXPECT_EQ(setup.ExitCode(), 0u);
  }

  std::wstring root_;
  std::wstring source_;
  std::wstring destination_;
};

TEST_F(StartupMoveTest, MovesTheTemporaryItemBeforeTheWindowShows) {
  const struct { const char* name; bool folder; } cases[] = {{"folder", true}, {"file", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveQuorvellaItem(destination_);
    if (c.folder) {
      WriteTextFile(source_ + L"\\Default\\Preferences", "kept settings");
    } else {
      WriteTextFile(source_, "a file of that name");
    }
    WithWindowOpen([&] {
      EXPECT_FALSE(PathExists(source_)) << "still in the temporary folder";
      if (c.folder) {
        EXPECT_EQ(ReadTextFile(destination_ + L"\\Default\\Preferences"), "kept settings");
      } else {
        EXPECT_EQ(ReadTextFile(destination_), "a file of that name");
      }
    });
  }
}

TEST_F(StartupMoveTest, LeavesAnExistingDestinationAndTheTemporaryItemAlone) {
  WriteTextFile(source_ + L"\\Default\\Preferences", "from the temporary folder");
  WriteTextFile(destination_ + L"\\Default\\Preferences", "already there");
  WithWindowOpen([&] {
    EXPECT_EQ(ReadTextFile(destination_ + L"\\Default\\Preferences"), "already there");
    EXPECT_EQ(ReadTextFile(source_ + L"\\Default\\Preferences"), "from the temporary folder");
    EXPECT_FALSE(PathExists(destination_ + L"\\Quorvella")) << "moved into the destination";
  });
}

// A folder path of exactly `length` characters below `base`.
std::wstring FolderOfLength(const std::wstring& base, size_t length) {
  std::wstring path = base;
  while (path.size() < length) {
    size_t part = std::min<size_t>(length - path.size() - 1, 200);
    if (part == 0) part = 1;  // never ends on a lone separator
    path += L"\\" + std::wstring(part, L't');
  }
  CreateFolders(path);
  return path;
}

// With a temporary folder so deep that "\Quorvella" does not fit in MAX_PATH, a cut source
// would name another item: the temporary folder itself, or an item whose name starts like
// Quorvella. Nothing moves then.
TEST_F(StartupMoveTest, MovesNothingWhenTheTemporaryPathLeavesNoRoomForTheName) {
  const struct { const char* name; size_t folderLength; const wchar_t* cutItem; } cases[] = {
      // GetTempPathW adds the backslash: 258 characters, so only one more fits in 259.
      {"cut to the temporary folder", 257, L""},
      // 253 characters with the backslash leave room for "\Quorv".
      {"cut to another item", 252, L"Quorv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveQuorvellaItem(destination_);
    std::wstring temp = FolderOfLength(root_ + L"\\" + std::to_wstring(c.folderLength), c.folderLength);
    ASSERT_EQ(temp.size(), c.folderLength);
    WriteTextFile(temp + L"\\" + c.cutItem + (c.cutItem[0] ? L"\\" : L"") + L"marker.txt", "stays");
    WriteTextFile(temp + L"\\Quorvella", "not reachable whole");  // beyond MAX_PATH
    ScopedEnvironment tmp(L"TMP", temp);
    ScopedEnvironment tempVariable(L"TEMP", temp);
    WithWindowOpen([&] {
      EXPECT_FALSE(PathExists(destination_)) << "something was moved to the application data";
      EXPECT_EQ(ReadTextFile(temp + L"\\" + c.cutItem + (c.cutItem[0] ? L"\\" : L"") +
                             L"marker.txt"),
                "stays");
      EXPECT_TRUE(IsFile(temp + L"\\Quorvella"));
    });
  }
}

}  // namespace
