// The emoji font of unattended installs end to end: where the font file lies afterwards and what
// the system's font list (the Fonts key of the prefix's HKEY_LOCAL_MACHINE) says.
#include <windows.h>

#include <gtest/gtest.h>

#include "registry/RemovePreviousRegistrations.h"
#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/InstallRecord.h"
#include "support/SetupProcess.h"
#include "support/UnattendedExitCodes.h"

namespace {

using namespace testing_support;

constexpr DWORD kUnattendedSucceeded = 1;
const wchar_t kFontsKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
const wchar_t kEmojiValue[] = L"Segoe UI Emoji   (TrueType)";
const wchar_t kForeignValue[] = L"Quorvella Test Foreign Face (TrueType)";

struct FontValue {
  LONG result = ERROR_FILE_NOT_FOUND;
  DWORD type = 0;
  DWORD bytes = 0;
  std::wstring text;
};

FontValue ReadFontValue(const wchar_t* name) {
  FontValue value;
  HKEY key = nullptr;
  value.result = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFontsKey, 0, KEY_READ, &key);
  if (value.result != ERROR_SUCCESS) return value;
  wchar_t data[128];
  wmemset(data, L'?', 128);
  value.bytes = sizeof data - sizeof(wchar_t);
  value.result = RegQueryValueExW(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(data),
                                  &value.bytes);
  RegCloseKey(key);
  data[127] = L'\0';
  if (value.result == ERROR_SUCCESS) value.text.assign(data, value.bytes / sizeof(wchar_t));
  return value;
}

void WriteFontValue(const wchar_t* name, const std::wstring& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFontsKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

void DeleteFontValue(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFontsKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, name);
  RegCloseKey(key);
}

// The value as the install writes it: REG_SZ, the bare file name with its terminator, 28 bytes.
void ExpectEmojiValue() {
  FontValue value = ReadFontValue(kEmojiValue);
  ASSERT_EQ(value.result, ERROR_SUCCESS);
  EXPECT_EQ(value.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(value.bytes, 28u);
  EXPECT_EQ(value.text, std::wstring(L"NotoEmoji.ttf", 14));  // terminator included
}

class EmojiFontTest : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t windows[MAX_PATH] = {};
    ASSERT_NE(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    installedFont_ = std::wstring(windows) + L"\\Fonts\\NotoEmoji.ttf";
    RemoveInstalledFont();
    WriteFontValue(kForeignValue, L"foreign.ttf");
    root_ = FreshTestFolder();
    distribution_ = MakeDistribution(root_ + L"\\dist");
    fixtureFont_ = ReadTextFile(ProgramFolder() + L"\\fixtures\\NotoEmoji.ttf");
    ASSERT_GT(fixtureFont_.size(), 1000u);
  }
  void TearDown() override {
    EXPECT_EQ(ReadFontValue(kForeignValue).text, std::wstring(L"foreign.ttf", 12))
        << "another font's entry was changed";
    DeleteFontValue(kForeignValue);
    RemoveInstalledFont();
    // Runs with registry writes registered the browser in the prefix; take that away again.
    RemovePreviousRegistrations();
  }
  void RemoveInstalledFont() {
    DeleteFontValue(kEmojiValue);
    DeleteFileW(installedFont_.c_str());
    ASSERT_FALSE(PathExists(installedFont_));
  }

  void Install(const std::wstring& options) {
    SetupOutcome outcome = RunSetup(
        L"--silent \"--path=" + root_ + L"\\Quorvella\" " + options, distribution_.folder);
    ASSERT_EQ(outcome.exitCode, kUnattendedSucceeded);
  }

  std::wstring installedFont_;
  std::wstring root_;
  Distribution distribution_;
  std::string fixtureFont_;
};

TEST_F(EmojiFontTest, TheFontMovesIntoTheFontsFolderAndIsListed) {
  for (const wchar_t* options : {L"--install_emoji --no_registry_writes", L"--install_emoji"}) {
    SCOPED_TRACE(Narrow(options));
    ASSERT_NO_FATAL_FAILURE(RemoveInstalledFont());
    CopyFileOrFail(ProgramFolder() + L"\\fixtures\\NotoEmoji.ttf", distribution_.font);
    // An older file of that name in the Fonts folder is replaced.
    WriteTextFile(installedFont_, "an older font");
    ASSERT_NO_FATAL_FAILURE(Install(options));
    EXPECT_FALSE(PathExists(distribution_.font)) << "the font must be moved, not copied";
    EXPECT_EQ(ReadTextFile(installedFont_), fixtureFont_);
    ExpectEmojiValue();
  }
}

TEST_F(EmojiFontTest, ASecondInstallListsTheFontTheFirstOneMoved) {
  ASSERT_NO_FATAL_FAILURE(Install(L"--install_emoji --no_registry_writes"));
  ASSERT_FALSE(PathExists(distribution_.font));
  WriteFontValue(kEmojiValue, L"stale.ttf");
  ASSERT_NO_FATAL_FAILURE(Install(L"--install_emoji --no_registry_writes"));
  EXPECT_EQ(ReadTextFile(installedFont_), fixtureFont_);
  ExpectEmojiValue();
}

// Asked for a font there is none of: the browser is installed, the run says the font is
// missing, naming the file it looked for, and lists nothing.
TEST_F(EmojiFontTest, WithNoFontFileAnywhereNothingIsListedAndTheRunSaysSo) {
  ASSERT_TRUE(DeleteFileW(distribution_.font.c_str()));
  ExpectedBox warning = {kSetupCaption, L"Quorvella was installed into the folder \"" + root_ +
                                            L"\\Quorvella\", but setup could not write all",
                         IDOK, true, L"Not written: \"" + distribution_.font + L"\""};
  SetupOutcome outcome =
      RunSetup(L"--silent \"--path=" + root_ + L"\\Quorvella\" --install_emoji --no_registry_writes",
               distribution_.folder, {warning});
  EXPECT_EQ(outcome.exitCode, kExitPartlyInstalled);
  EXPECT_EQ(ListTree(root_ + L"\\Quorvella"), InstalledTree());
  EXPECT_FALSE(PathExists(installedFont_));
  EXPECT_EQ(ReadFontValue(kEmojiValue).result, ERROR_FILE_NOT_FOUND);
}

TEST_F(EmojiFontTest, WithoutTheOptionTheFontStaysInTheDistribution) {
  ASSERT_NO_FATAL_FAILURE(Install(L"--no_registry_writes"));
  EXPECT_EQ(ReadTextFile(distribution_.font), fixtureFont_);
  EXPECT_FALSE(PathExists(installedFont_));
  EXPECT_EQ(ReadFontValue(kEmojiValue).result, ERROR_FILE_NOT_FOUND);
}

TEST_F(EmojiFontTest, RemovingEarlierRegistrationsKeepsTheFontListed) {
  ASSERT_NO_FATAL_FAILURE(Install(L"--install_emoji"));
  // The second run removes the registration the first one wrote before it writes its own.
  ASSERT_NO_FATAL_FAILURE(Install(L""));
  EXPECT_EQ(ReadTextFile(installedFont_), fixtureFont_);
  ExpectEmojiValue();
}

}  // namespace
