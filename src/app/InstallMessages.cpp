#include "app/InstallMessages.h"

#include "app/MessageBoxes.h"
#include "app/SetupText.h"
#include "common/BoundedString.h"
#include "common/WideText.h"

namespace {

const wchar_t kClearingFailedText[] =
    L"Clearing of target directory failed. Quorvella is likely running or a file permission "
    L"issue is occurring.\nCheck Task Manager's Processes tab for instances of chrome.exe, close "
    L"them and try again.";

// Why a folder was refused, as the refusal box says it after the folder.
struct RefusalReason {
  TargetRefusal refusal;
  const wchar_t* text;
};
const RefusalReason kRefusalReasons[] = {
    {kTargetEmpty, L"no folder was given."},
    {kTargetTooLong, L"the path is too long. It may have at most 243 characters."},
    {kTargetNotAbsolute,
     L"the path is not a full path. It must start with a drive letter (such as C:\\) or a "
     L"network share (such as \\\\server\\share)."},
    {kTargetBadCharacters,
     L"the path holds characters that a Windows path cannot hold (< > : \" | ? * or control "
     L"characters)."},
    {kTargetRoot, L"it is the root of a drive or network share."},
    {kTargetSystemFolder,
     L"it is a Windows, Program Files, user profile or personal folder (such as Desktop, "
     L"Documents or Downloads), or a folder that holds one."},
    {kTargetSetupFolder,
     L"it is the folder setup runs from, its Quorvella payload folder, a folder inside that "
     L"payload folder or a folder that holds it."},
    {kTargetPayloadPathTooLong,
     L"files of the browser would get paths longer than Windows allows (259 characters). Please "
     L"choose a shorter folder path."},
    {kTargetNotEarlierInstall,
     L"the folder holds files that are not an earlier Quorvella install. Setup installs only "
     L"into a new or empty folder or over an earlier Quorvella install."},
    {kTargetIsFile, L"a file of that name exists."},
    {kTargetBadComponentEnd,
     L"a folder name in it ends with a blank or a dot, which Windows drops."},
    {kTargetDeviceName,
     L"a folder name in it (such as CON, NUL or COM1) is the name of a device."},
    {kTargetIsLink, L"it is a link to another folder."},
    // The refusals below always name an entry, on a line of its own after the text.
    {kTargetHoldsLink,
     L"the earlier install in it holds a link to a place outside it, and setup never deletes "
     L"through a link."},
    {kTargetKeptEntryClash,
     L"it holds an entry of your own that the new install would replace. Setup keeps what you "
     L"put into the install folder; please move or rename the entry first."},
    {kTargetWorkFolderInTheWay,
     L"setup works under names beside it (the folder's name followed by .~setup, .~new or "
     L".~old), and something setup did not make has one of them. Please move or rename it "
     L"first."},
};

const wchar_t* ReasonText(TargetRefusal refusal) {
  for (const RefusalReason& reason : kRefusalReasons) {
    if (reason.refusal == refusal) return reason.text;
  }
  return L"";
}

// `Quorvella cannot be installed into the folder "<folder>": ` with a text too long to be used
// shown cut, so the box stays on the screen.
void AppendFolderLead(const wchar_t* targetFolder, WideText* text) {
  text->Append(L"Quorvella cannot be installed into the folder \"");
  size_t length = bounded::LengthWithin(targetFolder, kMaxTargetLength + 1);
  if (length > kMaxTargetLength) {
    text->Append(targetFolder, 100);
    text->Append(L"...");
  } else {
    text->Append(targetFolder, length);
  }
  text->Append(L"\": ");
}

void ComposeRefusal(const InstallResult& result, const wchar_t* targetFolder, WideText* text) {
  if (result.refusal == kTargetEmpty) {
    text->Append(L"Quorvella cannot be installed: no install folder was given.");
  } else {
    AppendFolderLead(targetFolder, text);
    text->Append(ReasonText(result.refusal));
  }
  // A refusal that names an entry says which one, so the user can find it.
  if (result.detail[0] != L'\0') {
    text->Append(L"\nThe entry in question: \"");
    text->Append(result.detail, bounded::LengthWithin(result.detail, MAX_PATH));
    text->Append(L"\".");
  }
  text->Append(L"\nPlease choose another folder and try again.");
}

// Whole megabytes, rounded up so that a need is never shown smaller than it is.
unsigned long Megabytes(ULONGLONG bytes, bool roundUp) {
  constexpr ULONGLONG kMegabyte = 1024 * 1024;
  return static_cast<unsigned long>(roundUp ? (bytes + kMegabyte - 1) / kMegabyte
                                            : bytes / kMegabyte);
}

void ComposeNotEnoughSpace(const InstallResult& result, const wchar_t* targetFolder,
                           WideText* text) {
  AppendFolderLead(targetFolder, text);
  text->Append(L"there is not enough free space on its drive. Quorvella needs ");
  text->AppendDecimal(Megabytes(result.neededBytes, true));
  text->Append(L" MB, and ");
  text->AppendDecimal(Megabytes(result.freeBytes, false));
  text->Append(L" MB are free.\nPlease free some space or choose another folder and try again.");
}

// "Error. Win32 error code is " and the decimal code. Access denied to the install folder, as
// a user without administrator rights meets it in Program Files, says what to do about it.
void ComposeWin32Error(DWORD error, bool inInstallFolder, WideText* text) {
  text->Append(L"Error. Win32 error code is ");
  text->AppendDecimal(error);
  if (inInstallFolder && error == ERROR_ACCESS_DENIED) {
    text->Append(L"\nWindows denied setup access to the install folder: run setup as "
                 L"administrator, or choose a folder of your own.");
  }
}

void ComposeIncomplete(const InstallResult& result, WideText* text) {
  text->Append(L"Quorvella could not be installed: the file \"");
  text->Append(result.detail);
  text->Append(L"\" of the browser did not arrive complete. The earlier install was left as it "
               L"was.\nPlease check the drive and try again.");
}

// A message box's content.
struct SetupMessage {
  WideText text;
  const wchar_t* caption = nullptr;
  UINT style = MB_OK;
};

// The box that tells the user why the run for `targetFolder` failed. False for a success,
// which has no box of its own here (the window says so itself).
bool ComposeFailureMessage(const InstallResult& result, const wchar_t* targetFolder,
                           SetupMessage* message) {
  if (targetFolder == nullptr) targetFolder = L"";
  message->caption = kSetupCaption;
  message->style = MB_OK | MB_ICONERROR;
  switch (result.status) {
    case InstallStatus::kSucceeded:
      return false;
    case InstallStatus::kRefused:
      ComposeRefusal(result, targetFolder, &message->text);
      return true;
    case InstallStatus::kInUse:
      message->text.Append(kClearingFailedText);
      message->style = MB_OK;
      return true;
    case InstallStatus::kNotEnoughSpace:
      ComposeNotEnoughSpace(result, targetFolder, &message->text);
      return true;
    case InstallStatus::kPayloadMissing:
    case InstallStatus::kWin32Error:
      ComposeWin32Error(result.win32Error, result.status == InstallStatus::kWin32Error,
                        &message->text);
      message->caption = L"Error";
      message->style = MB_ICONERROR;
      return true;
    case InstallStatus::kIncomplete:
      ComposeIncomplete(result, &message->text);
      return true;
  }
  return false;
}

}  // namespace

void ShowFailureMessage(HWND owner, const InstallResult& result, const wchar_t* targetFolder) {
  SetupMessage message;
  if (!ComposeFailureMessage(result, targetFolder, &message)) return;
  ShowSetupMessage(owner, message.text.Get(), message.caption, message.style);
}
