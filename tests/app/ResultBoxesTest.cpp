// The boxes that put a failed run into words, caught in process behind the box seam: the exact
// text, the caption, the icon and buttons, and the owner, for each way a run can fail.
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "app/ExitCode.h"
#include "app/InstallMessages.h"
#include "support/FileSystem.h"
#include "support/MessageBoxRecorder.h"

namespace {

using namespace testing_support;

// Covers just the icon bits of a box style, so the icon can be compared apart from the buttons and
// from other flags.
constexpr UINT kIconBits = MB_ICONMASK;
// Zero under the icon mask means the box asks for no icon at all; the "in use" row expects this.
constexpr UINT kNoIcon = 0;

// Rows that name no entry rely on the empty default for `detail`, and their expected text then has
// no "The entry in question" line.
InstallResult Refused(TargetRefusal refusal, const wchar_t* detail = L"") {
  InstallResult result;
  result.status = InstallStatus::kRefused;
  result.refusal = refusal;
  // wcsncpy pads a shorter text with nulls but adds no terminator once the text reaches the count,
  // here 259 characters, so the details passed in must stay shorter than that.
  wcsncpy(result.detail, detail, MAX_PATH - 1);
  return result;
}

// Sets nothing but the status and the error. AtPlace and two of the rows build on it and add the
// fields that their box names.
InstallResult Failed(InstallStatus status, DWORD error) {
  InstallResult result;
  result.status = status;
  result.win32Error = error;
  return result;
}

// Takes exact byte counts, while the box shows whole megabytes. The row with 300 MB plus one byte
// needed expects "301 MB", and the one with 120.5 MB free expects "120 MB": the need is rounded up
// and the free space down, so the box never makes the gap look smaller than it is.
InstallResult NoSpace(ULONGLONG needed, ULONGLONG free) {
  InstallResult result;
  result.status = InstallStatus::kNotEnoughSpace;
  result.neededBytes = needed;
  result.freeBytes = free;
  return result;
}

InstallResult Unfinished(LeftReason why, DWORD error, const wchar_t* left,
                         const wchar_t* other = L"") {
  InstallResult result;
  result.status = InstallStatus::kUnfinished;
  result.leftBecause = why;
  result.win32Error = error;
  wcsncpy(result.detail, left, MAX_PATH - 1);
  wcsncpy(result.otherDetail, other, MAX_PATH - 1);
  return result;
}

// The detail is shown as given: the row passes a path relative to the browser's files, and the box
// repeats it without putting the install folder in front. No error code is set, and the expected
// text has none.
InstallResult Incomplete(const wchar_t* detail) {
  InstallResult result;
  result.status = InstallStatus::kIncomplete;
  wcsncpy(result.detail, detail, MAX_PATH - 1);
  return result;
}

// A result that names one place, with its error.
InstallResult AtPlace(InstallStatus status, DWORD error, const wchar_t* place,
                      unsigned failedWrites = 0, InstallStep step = InstallStep::kRegistration) {
  InstallResult result = Failed(status, error);
  wcsncpy(result.detail, place, MAX_PATH - 1);
  result.failedWrites = failedWrites;
  result.step = step;
  return result;
}

// Used both as the place handed to setup's result and, spelled out again, in the expected texts,
// which show the root key by its full name.
const wchar_t kClassesProgId[] = L"HKEY_LOCAL_MACHINE\\Software\\Classes\\QuorvellaHTM";
// The folder is written into this text, so each row that starts with it has to pass "C:\Q" as its
// folder.
const wchar_t kPartlyLead[] =
    L"Quorvella was installed into the folder \"C:\\Q\", but setup could not write all of its "
    L"registration with Windows, its shortcuts or its font.\n";
// Begins with a space because it continues the line that names the unwritten place, and ends with
// a line break so that the advice after it stands on a line of its own.
const wchar_t kUntilWritten[] =
    L" Windows may not offer Quorvella as a browser or list it under installed programs until it "
    L"is written.\n";

// The type makes the products in the table 64-bit arithmetic. The megabytes shown in the box are
// counted in this unit of 1,048,576 bytes.
constexpr ULONGLONG kMegabyte = 1024 * 1024;

TEST(ResultBoxesTest, EachFailureShowsItsTextCaptionIconAndOwner) {
  const HWND window = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x20470));
  const std::wstring longFolder = L"C:\\" + std::wstring(297, L'x');
  const struct {
    const char* name;
    InstallResult result;
    std::wstring folder;
    HWND owner;
    const wchar_t* caption;
    std::wstring text;
    UINT icon;
  } cases[] = {
      {"no folder", Refused(kTargetEmpty), L"", window, L"Quorvella Setup",
       L"Quorvella cannot be installed: no install folder was given.\n"
       L"Please choose another folder and try again.",
       MB_ICONERROR},
      {"a drive root", Refused(kTargetRoot), L"D:\\", window, L"Quorvella Setup",
       L"Quorvella cannot be installed into the folder \"D:\\\": it is the root of a drive or "
       L"network share.\nPlease choose another folder and try again.",
       MB_ICONERROR},
      {"a refusal without owner, as unattended", Refused(kTargetIsFile), L"C:\\Q", nullptr,
       L"Quorvella Setup",
       L"Quorvella cannot be installed into the folder \"C:\\Q\": a file of that name exists.\n"
       L"Please choose another folder and try again.",
       MB_ICONERROR},
      {"a refusal that names an entry", Refused(kTargetNotEarlierInstall, L"C:\\Q\\notes.txt"),
       L"C:\\Q", window, L"Quorvella Setup",
       L"Quorvella cannot be installed into the folder \"C:\\Q\": the folder holds files that are "
       L"not an earlier Quorvella install. Setup installs only into a new or empty folder or over "
       L"an earlier Quorvella install.\n"
       L"The entry in question: \"C:\\Q\\notes.txt\".\n"
       L"Please choose another folder and try again.",
       MB_ICONERROR},
      {"a refusal that says what to do with the entry it names",
       Refused(kTargetHoldsLink, L"C:\\Q\\Profile Link"), L"C:\\Q", window, L"Quorvella Setup",
       L"Quorvella cannot be installed into the folder \"C:\\Q\": the earlier install in it holds "
       L"a link to a place outside it, and setup never deletes or moves anything through a link. "
       L"Please move the link out of the folder or delete it.\n"
       L"The entry in question: \"C:\\Q\\Profile Link\".\n"
       L"Then try again.",
       MB_ICONERROR},
      {"an entry of the user's that an ended run set aside, and one in its way",
       [] {
         InstallResult result = Refused(kTargetKeptEntryLeftAside, L"C:\\Q.~old\\notes.txt");
         wcsncpy(result.otherDetail, L"C:\\Q\\notes.txt", MAX_PATH - 1);
         return result;
       }(),
       L"C:\\Q", window, L"Quorvella Setup",
       L"Quorvella cannot be installed into the folder \"C:\\Q\": an earlier run of setup set an "
       L"entry of yours aside, and its name in the install folder is taken, by another entry "
       L"there or by one of the browser's. Please move the entry of yours to another place, or "
       L"rename it.\n"
       L"The entry of yours: \"C:\\Q.~old\\notes.txt\".\n"
       L"The place it would take: \"C:\\Q\\notes.txt\".\n"
       L"Then try again.",
       MB_ICONERROR},
      {"a drive that does not exist", Refused(kTargetNoSuchDrive), L"W:\\Apps\\Q", window,
       L"Quorvella Setup",
       L"Quorvella cannot be installed into the folder \"W:\\Apps\\Q\": its drive or network "
       L"share does not exist or cannot be reached.\nPlease choose another folder and try again.",
       MB_ICONERROR},
      {"a folder too long to show whole", Refused(kTargetTooLong), longFolder, window,
       L"Quorvella Setup",
       L"Quorvella cannot be installed into the folder \"C:\\" + std::wstring(97, L'x') +
           L"...\": the path is too long. It may have at most 243 characters.\n"
           L"Please choose another folder and try again.",
       MB_ICONERROR},
      {"in use", Failed(InstallStatus::kInUse, ERROR_SUCCESS), L"C:\\Q", window,
       L"Quorvella Setup",
       L"Clearing of target directory failed. Quorvella is likely running or a file permission "
       L"issue is occurring.\nCheck Task Manager's Processes tab for instances of chrome.exe, "
       L"close them and try again.",
       kNoIcon},
      {"in use, naming the entry held",
       [] {
         InstallResult result = Failed(InstallStatus::kInUse, ERROR_SUCCESS);
         wcsncpy(result.detail, L"C:\\Q\\old-only\\profile.dat", MAX_PATH - 1);
         return result;
       }(),
       L"C:\\Q", window, L"Quorvella Setup",
       L"Clearing of target directory failed. Quorvella is likely running or a file permission "
       L"issue is occurring.\nCheck Task Manager's Processes tab for instances of chrome.exe, "
       L"close them and try again.\nIn use: \"C:\\Q\\old-only\\profile.dat\".",
       kNoIcon},
      {"another setup at work on the folder",
       [] {
         InstallResult result = Failed(InstallStatus::kInUse, ERROR_SUCCESS);
         result.anotherSetup = true;
         wcsncpy(result.detail, L"C:\\Q.~setup", MAX_PATH - 1);
         return result;
       }(),
       L"C:\\Q", window, L"Quorvella Setup",
       L"Another run of setup is installing Quorvella into the folder \"C:\\Q\" now. Please wait "
       L"until it has ended, then run setup again.",
       kNoIcon},
      {"not enough space", NoSpace(300 * kMegabyte + 1, 120 * kMegabyte + kMegabyte / 2),
       L"E:\\Apps\\Quorvella", window, L"Quorvella Setup",
       L"Quorvella cannot be installed into the folder \"E:\\Apps\\Quorvella\": there is not "
       L"enough free space on its drive. Quorvella needs 301 MB, and 120 MB are free.\n"
       L"Please free some space or choose another folder and try again.",
       MB_ICONERROR},
      // Figures below a megabyte in KB: the need rounded up, the free space down; a need just
      // short of a megabyte rounds up to 1 MB.
      {"not enough space, a few hundred KB free", NoSpace(kMegabyte + 1, 600 * 1024 + 1023),
       L"E:\\Q", nullptr, L"Quorvella Setup",
       L"Quorvella cannot be installed into the folder \"E:\\Q\": there is not enough free space "
       L"on its drive. Quorvella needs 2 MB, and 600 KB are free.\n"
       L"Please free some space or choose another folder and try again.",
       MB_ICONERROR},
      {"not enough space, both below a megabyte", NoSpace(700 * 1024 + 1, 3 * 1024 + 512),
       L"E:\\Q", nullptr, L"Quorvella Setup",
       L"Quorvella cannot be installed into the folder \"E:\\Q\": there is not enough free space "
       L"on its drive. Quorvella needs 701 KB, and 3 KB are free.\n"
       L"Please free some space or choose another folder and try again.",
       MB_ICONERROR},
      {"not enough space, a need just short of a megabyte, nothing free",
       NoSpace(kMegabyte - 1, 0), L"E:\\Q", nullptr, L"Quorvella Setup",
       L"Quorvella cannot be installed into the folder \"E:\\Q\": there is not enough free space "
       L"on its drive. Quorvella needs 1 MB, and 0 KB are free.\n"
       L"Please free some space or choose another folder and try again.",
       MB_ICONERROR},
      {"no payload", Failed(InstallStatus::kPayloadMissing, ERROR_PATH_NOT_FOUND), L"C:\\Q",
       window, L"Error", L"Error. Win32 error code is 3", MB_ICONERROR},
      {"payload not readable", Failed(InstallStatus::kPayloadMissing, ERROR_ACCESS_DENIED),
       L"C:\\Q", window, L"Error", L"Error. Win32 error code is 5", MB_ICONERROR},
      {"access denied to the install folder", Failed(InstallStatus::kWin32Error, ERROR_ACCESS_DENIED),
       L"C:\\Program Files\\Quorvella", window, L"Error",
       L"Error. Win32 error code is 5\nWindows denied setup access to the install folder or to "
       L"the folder that holds it: run setup as administrator, or choose a folder of your own.",
       MB_ICONERROR},
      {"disk full", Failed(InstallStatus::kWin32Error, ERROR_DISK_FULL), L"C:\\Q", nullptr,
       L"Error",
       L"Error. Win32 error code is 112\nThe drive of the install folder is full. Please free "
       L"some space on it and try again.",
       MB_ICONERROR},
      {"a step that failed without an error code",
       [] {
         InstallResult result = Failed(InstallStatus::kWin32Error, ERROR_SUCCESS);
         result.step = InstallStep::kCopy;
         return result;
       }(),
       L"C:\\Q", window, L"Error",
       L"Error. Setup's copy step failed, and Windows gave no error code for it.", MB_ICONERROR},
      {"an entry held after the swap",
       Unfinished(LeftReason::kError, ERROR_SHARING_VIOLATION, L"C:\\Q.~old\\chrome.exe"), L"C:\\Q",
       window, L"Quorvella Setup",
       L"Quorvella was installed into the folder \"C:\\Q\", but setup could not clear the earlier "
       L"install away from beside it.\nLeft there: \"C:\\Q.~old\\chrome.exe\".\n"
       L"A program is using it. Check Task Manager's Processes tab for instances of chrome.exe "
       L"and close them, then run setup again: it finishes the work and moves any entries of "
       L"yours that are still there into the install.",
       MB_ICONWARNING},
      {"a link left after the swap",
       Unfinished(LeftReason::kLink, ERROR_SUCCESS, L"C:\\Q.~old\\Linked"), L"C:\\Q", nullptr,
       L"Quorvella Setup",
       L"Quorvella was installed into the folder \"C:\\Q\", but setup could not clear the earlier "
       L"install away from beside it.\nLeft there: \"C:\\Q.~old\\Linked\".\n"
       L"It is a link, and setup never deletes or moves anything through a link. Please move the "
       L"link where you want it or delete it, then run setup again: it finishes the work and "
       L"moves any entries of yours that are still there into the install.",
       MB_ICONWARNING},
      {"neither install back in place",
       [] {
         InstallResult result = Failed(InstallStatus::kNotSwapped, ERROR_ACCESS_DENIED);
         wcsncpy(result.detail, L"C:\\Q.~old", MAX_PATH - 1);
         wcsncpy(result.otherDetail, L"C:\\Q.~new", MAX_PATH - 1);
         return result;
       }(),
       L"C:\\Q", window, L"Quorvella Setup",
       L"Quorvella cannot be installed into the folder \"C:\\Q\": Windows refused to put either "
       L"install in the folder's place (error 5). Nothing is lost: both installs are kept beside "
       L"it.\nThe earlier install: \"C:\\Q.~old\".\nThe new install: \"C:\\Q.~new\".\n"
       L"Close any program that uses them, then run setup again: it puts the new install in "
       L"place.",
       MB_ICONERROR},
      {"an install for all users without the rights",
       AtPlace(InstallStatus::kNeedsAdministrator, ERROR_ACCESS_DENIED, kClassesProgId),
       L"C:\\Program Files\\Quorvella", nullptr, L"Quorvella Setup",
       L"Installing Quorvella for all users needs administrator rights, and setup does not have "
       L"them here: it may not change \"HKEY_LOCAL_MACHINE\\Software\\Classes\\QuorvellaHTM\".\n"
       L"Nothing was changed. Start setup as administrator (right-click it and choose \"Run as "
       L"administrator\"), or install for the current user.",
       MB_ICONERROR},
      {"installed, Windows denied a key and more",
       AtPlace(InstallStatus::kPartlyInstalled, ERROR_ACCESS_DENIED, kClassesProgId, 12), L"C:\\Q",
       window, L"Quorvella Setup",
       std::wstring(kPartlyLead) +
           L"Not written: \"HKEY_LOCAL_MACHINE\\Software\\Classes\\QuorvellaHTM\" (Win32 error 5), "
           L"and 11 more places." + kUntilWritten +
           L"Windows denied setup access: start setup as administrator to register it.",
       MB_ICONWARNING},
      {"installed, one more place not written for another reason",
       AtPlace(InstallStatus::kPartlyInstalled, ERROR_CHILD_MUST_BE_VOLATILE,
               L"HKEY_CURRENT_USER\\SOFTWARE\\Clients\\StartMenuInternet\\Quorella", 2),
       L"C:\\Q", nullptr, L"Quorvella Setup",
       std::wstring(kPartlyLead) +
           L"Not written: \"HKEY_CURRENT_USER\\SOFTWARE\\Clients\\StartMenuInternet\\Quorella\" "
           L"(Win32 error 1021), and 1 more place." + kUntilWritten +
           L"Run setup again to write what is missing.",
       MB_ICONWARNING},
      {"installed, the font's file not written",
       AtPlace(InstallStatus::kPartlyInstalled, ERROR_FILE_NOT_FOUND, L"C:\\Dist\\NotoEmoji.ttf", 1,
               InstallStep::kEmojiFont),
       L"C:\\Q", window, L"Quorvella Setup",
       std::wstring(kPartlyLead) + L"Not written: \"C:\\Dist\\NotoEmoji.ttf\" (Win32 error 2). " +
           L"Web pages may not show emoji until it is written.\n" +
           L"Run setup again to write what is missing.",
       MB_ICONWARNING},
      {"installed, only a link not written, where Windows denied access",
       AtPlace(InstallStatus::kPartlyInstalled, ERROR_ACCESS_DENIED, L"Q:\\Desktop\\Quorvella.lnk",
               1, InstallStep::kShortcuts),
       L"C:\\Q", window, L"Quorvella Setup",
       std::wstring(kPartlyLead) +
           L"Not written: \"Q:\\Desktop\\Quorvella.lnk\" (Win32 error 5). " +
           L"The browser works without it: only a shortcut is missing.\n" +
           L"Windows denied setup access to that folder: check that it can be written, then run "
           L"setup again.",
       MB_ICONWARNING},
      // A name taken by a folder, a link or a file with other names stays so on the next run:
      // the box names the entry to remove or rename.
      {"installed, a link's name taken",
       AtPlace(InstallStatus::kPartlyInstalled, ERROR_ALREADY_EXISTS, L"Q:\\Desktop\\Quorvella.lnk",
               2, InstallStep::kShortcuts),
       L"C:\\Q", nullptr, L"Quorvella Setup",
       std::wstring(kPartlyLead) +
           L"Not written: \"Q:\\Desktop\\Quorvella.lnk\" (Win32 error 183), and 1 more place. " +
           L"The browser works without it: only a shortcut is missing.\n" +
           L"Its name is taken by a folder, a link or a file with other names, which setup does "
           L"not replace. Please remove or rename \"Q:\\Desktop\\Quorvella.lnk\", then run setup "
           L"again.",
       MB_ICONWARNING},
      {"installed, the font's name taken",
       AtPlace(InstallStatus::kPartlyInstalled, ERROR_ALREADY_EXISTS,
               L"C:\\windows\\Fonts\\NotoEmoji.ttf", 1, InstallStep::kEmojiFont),
       L"C:\\Q", window, L"Quorvella Setup",
       std::wstring(kPartlyLead) +
           L"Not written: \"C:\\windows\\Fonts\\NotoEmoji.ttf\" (Win32 error 183). " +
           L"Web pages may not show emoji until it is written.\n" +
           L"Its name is taken by a folder, a link or a file with other names, which setup does "
           L"not replace. Please remove or rename \"C:\\windows\\Fonts\\NotoEmoji.ttf\", then "
           L"run setup again.",
       MB_ICONWARNING},
      {"incomplete copy", Incomplete(L"data\\7\\file19.bin"), L"C:\\Q", window,
       L"Quorvella Setup",
       L"Quorvella could not be installed: the file \"data\\7\\file19.bin\" of the browser did "
       L"not arrive complete. The earlier install was left as it was.\nPlease check the drive "
       L"and try again.",
       MB_ICONERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageBoxRecorder recorder;
    ShowFailureMessage(c.owner, c.result, c.folder.c_str());
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    const BoxShown& box = recorder.Boxes()[0];
    EXPECT_EQ(Narrow(box.caption), Narrow(c.caption));
    EXPECT_EQ(Narrow(box.text), Narrow(c.text));
    EXPECT_EQ(box.style & kIconBits, c.icon) << std::hex << "style 0x" << box.style;
    EXPECT_EQ(box.style & MB_TYPEMASK, static_cast<UINT>(MB_OK)) << std::hex << "style 0x" << box.style;
    EXPECT_EQ(box.owner, c.owner);
  }
}

// Every refusal has its reason in the box, and every status its box and its exit code: a value
// added without its text row, its box or its exit code fails here.
TEST(ResultBoxesTest, EveryRefusalAndEveryStatusHasItsTextAndExitCode) {
  for (int value = kTargetEmpty; value <= kLastTargetRefusal; ++value) {
    SCOPED_TRACE("refusal " + std::to_string(value));
    MessageBoxRecorder recorder;
    ShowFailureMessage(nullptr, Refused(static_cast<TargetRefusal>(value)), L"C:\\Q");
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    // The first line is the folder and the reason: `... the folder "C:\Q": <reason>.`
    std::wstring text = recorder.Boxes()[0].text;
    std::wstring reason = text.substr(0, text.find(L'\n'));
    size_t lead = reason.find(L"\": ");
    if (lead != std::wstring::npos) reason.erase(0, lead + 3);
    EXPECT_TRUE(reason.size() > 1 && reason.back() == L'.') << "no reason: " << Narrow(text);
  }

  const struct {
    InstallStatus status;
    int exitCode;
  } statuses[] = {
      {InstallStatus::kRefused, 5},           {InstallStatus::kInUse, 3},
      {InstallStatus::kNotEnoughSpace, 4},    {InstallStatus::kPayloadMissing, 6},
      {InstallStatus::kWin32Error, 2},        {InstallStatus::kIncomplete, 2},
      {InstallStatus::kUnfinished, 2},        {InstallStatus::kNotSwapped, 2},
      {InstallStatus::kNeedsAdministrator, 7}, {InstallStatus::kPartlyInstalled, 8},
  };
  for (int value = 1; value <= static_cast<int>(kLastInstallStatus); ++value) {
    SCOPED_TRACE("status " + std::to_string(value));
    InstallResult result;
    result.status = static_cast<InstallStatus>(value);
    if (result.status == InstallStatus::kRefused) result.refusal = kTargetRoot;
    const auto* row = std::find_if(std::begin(statuses), std::end(statuses),
                                   [&](const auto& c) { return c.status == result.status; });
    ASSERT_NE(row, std::end(statuses)) << "no exit code for this status in the test";
    EXPECT_EQ(UnattendedExitCode(result), row->exitCode);
    MessageBoxRecorder recorder;
    ShowFailureMessage(nullptr, result, L"C:\\Q");
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_FALSE(recorder.Boxes()[0].text.empty());
  }
  EXPECT_EQ(UnattendedExitCode(InstallResult()), 1);
}

TEST(ResultBoxesTest, ASuccessHasNoFailureBox) {
  MessageBoxRecorder recorder;
  // Nothing is set on this result, so the test also depends on a new InstallResult counting as a
  // success. Every helper above sets its status explicitly for that reason.
  ShowFailureMessage(nullptr, InstallResult(), L"C:\\Q");
  EXPECT_TRUE(recorder.Boxes().empty());
}

}  // namespace
