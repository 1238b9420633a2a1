// The emoji font step in this process, with the registry in a sandbox: what it reports it could
// not write, for a font file that cannot be moved into the Fonts folder, a distribution without
// the font, and a font list that is missing or may not be written.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "install/EmojiFont.h"
#include "registry/RegistryTree.h"
#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/RecordedFailures.h"
#include "support/RegistryProtection.h"
#include "support/RegistrySandbox.h"
#include "support/ScopedDrives.h"
#include "support/StandardUser.h"
#include "support/UnixShell.h"

namespace {

using namespace testing_support;
using registry_test::CreateKeyPath;

const wchar_t kFontsKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
const wchar_t kFontsKeyName[] =
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

class EmojiFontStepTest : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t windows[MAX_PATH] = {};
    ASSERT_NE(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    installedFont_ = std::wstring(windows) + L"\\Fonts\\NotoEmoji.ttf";
    RemoveInstalledFont();
    distribution_ = MakeDistribution(FreshTestFolder() + L"\\dist");
  }
  void TearDown() override { RemoveInstalledFont(); }

  void RemoveInstalledFont() {
    DeleteFileW(installedFont_.c_str());
    DeleteFileW((installedFont_ + L"\\kept.txt").c_str());
    RemoveDirectoryW(installedFont_.c_str());
    ASSERT_FALSE(PathExists(installedFont_));
  }

  // Runs the step in the distribution folder, as a standard user when asked.
  void Install(RecordedFailures& failures, bool standardUser = false) {
    ScopedCurrentDirectory directory(distribution_.folder);
    if (!standardUser) {
      InstallEmojiFont(failures.Get());
      return;
    }
    ScopedStandardUser user;
    ASSERT_TRUE(user.Active());
    InstallEmojiFont(failures.Get());
  }

  std::wstring installedFont_;
  Distribution distribution_;
  RegistrySandbox sandbox_;
};

TEST_F(EmojiFontStepTest, AFontInPlaceAndListedIsNoFailure) {
  CreateKeyPath(HKEY_LOCAL_MACHINE, kFontsKey);
  for (const char* run : {"the font moved now", "the font an earlier install moved"}) {
    SCOPED_TRACE(run);
    RecordedFailures failures;
    Install(failures);
    EXPECT_EQ(failures.All(), std::vector<std::wstring>());
    EXPECT_TRUE(IsFile(installedFont_));
    EXPECT_FALSE(PathExists(distribution_.font));
  }
}

TEST_F(EmojiFontStepTest, WhatCouldNotBeWrittenIsReportedWithItsError) {
  const std::wstring valueName = std::wstring(kFontsKeyName) + L", value \"Segoe UI Emoji   (TrueType)\"";
  const std::wstring missingSource = distribution_.folder + L"\\NotoEmoji.ttf";
  enum class Setting { kFolderInTheWay, kNoFontAnywhere, kNoFontList, kProtectedFontList };
  const struct {
    const char* what;
    Setting setting;
    std::wstring failed;
    DWORD error;
  } cases[] = {
      // A folder of the font's name in the Fonts folder is left there: the name is taken.
      {"a folder in the font's place", Setting::kFolderInTheWay, installedFont_,
       ERROR_ALREADY_EXISTS},
      {"no font to install", Setting::kNoFontAnywhere, missingSource, ERROR_FILE_NOT_FOUND},
      {"no font list", Setting::kNoFontList, kFontsKeyName, ERROR_FILE_NOT_FOUND},
      {"a font list only administrators may write", Setting::kProtectedFontList, valueName,
       ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    registry_test::DeleteTree(HKEY_LOCAL_MACHINE, L"SOFTWARE");
    if (c.setting != Setting::kNoFontList) CreateKeyPath(HKEY_LOCAL_MACHINE, kFontsKey);
    ASSERT_NO_FATAL_FAILURE(RemoveInstalledFont());
    CopyFileOrFail(ProgramFolder() + L"\\fixtures\\NotoEmoji.ttf", distribution_.font);
    if (c.setting == Setting::kFolderInTheWay) CreateFolders(installedFont_);
    if (c.setting == Setting::kNoFontAnywhere) {
      ASSERT_TRUE(DeleteFileW(distribution_.font.c_str()));
    }
    ScopedProtectedKeys protection(HKEY_LOCAL_MACHINE,
                                   c.setting == Setting::kProtectedFontList
                                       ? std::vector<std::wstring>{kFontsKey}
                                       : std::vector<std::wstring>{});
    RecordedFailures failures;
    Install(failures, c.setting == Setting::kProtectedFontList);
    EXPECT_EQ(failures.All(), std::vector<std::wstring>{FailureLine(c.failed, c.error)});
    EXPECT_EQ(Narrow(failures.Kept().first), Narrow(c.failed));
    EXPECT_EQ(failures.Kept().firstError, c.error);
  }
}

// The distribution's font name taken by what is no font file there (a folder, a link to a folder
// or to a font elsewhere): nothing is moved out of its place, nothing of it lands in the Fonts
// folder, no font is listed, and the font is reported as not installed.
TEST_F(EmojiFontStepTest, AFontNameThatIsNoPlainFileIsLeftWhereItIs) {
  SKIP_WITHOUT_TMPFS_DRIVES();
  ScopedTmpfsDrive other(L'N', "size=4m");
  ASSERT_TRUE(other.Ready());
  CreateKeyPath(HKEY_LOCAL_MACHINE, kFontsKey);
  const std::wstring elsewhere =
      distribution_.folder.substr(0, distribution_.folder.rfind(L'\\')) + L"\\elsewhere";
  enum class Source { kFolder, kLinkToAFolder, kLinkToAFont, kLinkToAFontOnAnotherDrive };
  const struct {
    const char* what;
    Source source;
    bool onOtherDrive;  // the distribution itself lies on another drive than the Fonts folder
  } cases[] = {
      {"a folder", Source::kFolder, false},
      {"a link to a folder", Source::kLinkToAFolder, false},
      {"a link to a folder, from another drive", Source::kLinkToAFolder, true},
      {"a link to a font", Source::kLinkToAFont, false},
      {"a link to a font, from another drive", Source::kLinkToAFont, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(RemoveInstalledFont());
    registry_test::DeleteTree(HKEY_LOCAL_MACHINE, kFontsKey);
    CreateKeyPath(HKEY_LOCAL_MACHINE, kFontsKey);
    CreateFolders(elsewhere + L"\\folder");
    WriteTextFile(elsewhere + L"\\folder\\kept.txt", "kept");
    CopyFileOrFail(ProgramFolder() + L"\\fixtures\\NotoEmoji.ttf", elsewhere + L"\\font.ttf");
    Distribution distribution =
        MakeDistribution(c.onOtherDrive ? other.Root() + L"\\dist" : distribution_.folder);
    DeleteFileW(distribution.font.c_str());
    std::unique_ptr<ScopedLink> link;
    if (c.source == Source::kFolder) WriteTextFile(distribution.font + L"\\kept.txt", "kept");
    if (c.source == Source::kLinkToAFolder) {
      link.reset(new ScopedLink(distribution.font, elsewhere + L"\\folder"));
    }
    if (c.source == Source::kLinkToAFont) {
      link.reset(new ScopedLink(distribution.font, elsewhere + L"\\font.ttf"));
    }
    FolderSnapshot outside(elsewhere);
    RecordedFailures failures;
    {
      ScopedCurrentDirectory directory(distribution.folder);
      InstallEmojiFont(failures.Get());
    }
    outside.ExpectUnchanged("the folder the distribution's font name leads to");
    EXPECT_FALSE(PathExists(installedFont_));
    EXPECT_EQ(failures.All(),
              std::vector<std::wstring>{FailureLine(distribution.font, ERROR_FILE_NOT_FOUND)});
    HKEY fonts = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFontsKey, 0, KEY_READ, &fonts), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(fonts, L"Segoe UI Emoji   (TrueType)", nullptr, nullptr, nullptr,
                               nullptr),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(fonts);
    link.reset();
    if (c.source == Source::kFolder) {
      EXPECT_EQ(ListTree(distribution.font), std::vector<std::wstring>{L"kept.txt"});
      DeleteFileW((distribution.font + L"\\kept.txt").c_str());
      RemoveDirectoryW(distribution.font.c_str());
    }
    DeleteTestTree(elsewhere);
  }
}

}  // namespace
