#include "app/InstallMessages.h"

#include "app/MessageBoxes.h"
#include "app/SetupText.h"
#include "app/StepNames.h"
#include "common/BoundedString.h"
#include "common/WideText.h"
#include "install/checks/TargetPathRules.h"
#include "install/transaction/WorkNames.h"

namespace {

const char kClearingFailedText[] =
    "Clearing of target directory failed. Quorvella is likely running or a file permission "
    "issue is occurring.\nCheck Task Manager's Processes tab for instances of chrome.exe, close "
    "them and try again.";

// How a refusal box ends: what the user can do.
enum class RefusalEnd {
  kChooseAnother,  // the folder cannot be used: another one can
  kMendFirst,      // the reason says what to do with the entry it names; then the same folder
};

// Why a folder was refused, as the refusal box says it after the folder.
struct RefusalReason {
  TargetRefusal refusal;
  RefusalEnd end;
  // Continues the sentence that AppendFolderLead begins, so it starts in lower case, calls the
  // folder "it" and brings its own full stop.
  const char* text;  // ASCII
};
const RefusalReason kRefusalReasons[] = {
    {kTargetEmpty, RefusalEnd::kChooseAnother, "no folder was given."},
    {kTargetTooLong, RefusalEnd::kChooseAnother,
     "the path is too long. It may have at most 243 characters."},
    {kTargetNotAbsolute, RefusalEnd::kChooseAnother,
     "the path is not a full path. It must start with a drive letter (such as C:\\) or a "
     "network share (such as \\\\server\\share)."},
    {kTargetBadCharacters, RefusalEnd::kChooseAnother,
     "the path holds characters that a Windows path cannot hold (< > : \" | ? * or control "
     "characters)."},
    {kTargetRoot, RefusalEnd::kChooseAnother, "it is the root of a drive or network share."},
    {kTargetSystemFolder, RefusalEnd::kChooseAnother,
     "it is a Windows, Program Files, user profile or personal folder (such as Desktop, "
     "Documents or Downloads), or a folder that holds one."},
    {kTargetSetupFolder, RefusalEnd::kChooseAnother,
     "it is the folder setup runs from, its Quorvella payload folder, a folder inside that "
     "payload folder or a folder that holds it."},
    {kTargetPayloadPathTooLong, RefusalEnd::kChooseAnother,
     "files of the browser would get paths longer than Windows allows (259 characters). Please "
     "choose a shorter folder path."},
    {kTargetNotEarlierInstall, RefusalEnd::kChooseAnother,
     "the folder holds files that are not an earlier Quorvella install. Setup installs only "
     "into a new or empty folder or over an earlier Quorvella install."},
    {kTargetIsFile, RefusalEnd::kChooseAnother, "a file of that name exists."},
    {kTargetUnderFile, RefusalEnd::kChooseAnother, "a part of its path is a file, not a folder."},
    {kTargetBadComponentEnd, RefusalEnd::kChooseAnother,
     "a folder name in it ends with a blank or a dot, which Windows drops."},
    {kTargetDeviceName, RefusalEnd::kChooseAnother,
     "a folder name in it (such as CON, NUL or COM1) is the name of a device."},
    {kTargetIsLink, RefusalEnd::kChooseAnother, "it is a link to another folder."},
    {kTargetSetupWorkName, RefusalEnd::kChooseAnother,
     "a folder name in it ends with " SETUP_STAGED_SUFFIX ", " SETUP_SET_ASIDE_SUFFIX " or " SETUP_MARKER_SUFFIX
     ". Setup makes folders of those "
     "names beside an install folder for its own work and deletes or replaces them, so no "
     "install folder may be one of them or lie inside one."},
    {kTargetNoSuchDrive, RefusalEnd::kChooseAnother,
     "its drive or network share does not exist or cannot be reached."},
    // The refusals below name an entry, on a line of its own after the text, and say what to
    // do with it.
    {kTargetHoldsLink, RefusalEnd::kMendFirst,
     "the earlier install in it holds a link to a place outside it, and setup never deletes or "
     "moves anything through a link. Please move the link out of the folder or delete it."},
    {kTargetKeptEntryClash, RefusalEnd::kMendFirst,
     "it holds an entry of your own that the new install would replace. Setup keeps what you "
     "put into the install folder; please move or rename the entry."},
    {kTargetWorkFolderInTheWay, RefusalEnd::kMendFirst,
     "setup works under names beside it (the folder's name followed by " SETUP_MARKER_SUFFIX
     ", " SETUP_STAGED_SUFFIX " or " SETUP_SET_ASIDE_SUFFIX "), and something setup did not "
     "make has one of them. Please move or rename it."},
    {kTargetRecordUnreadable, RefusalEnd::kMendFirst,
     "the record in which setup lists what it installed there cannot be read, so setup cannot "
     "tell your files from the browser's and changes nothing. Please restore the record, or "
     "move your own files out of the folder and delete the record."},
    {kTargetNotSetupsInstall, RefusalEnd::kMendFirst,
     "an earlier run of setup was ended while it replaced the install there, and the folder "
     "now holds something setup did not make. Setup keeps both installs beside it (the "
     "folder's name followed by " SETUP_STAGED_SUFFIX " and " SETUP_SET_ASIDE_SUFFIX
     "). Please move the folder away."},
    {kTargetKeptEntryLeftAside, RefusalEnd::kMendFirst,
     "an earlier run of setup set an entry of yours aside, and its name in the install folder "
     "is taken, by another entry there or by one of the browser's. Please move the entry of "
     "yours to another place, or rename it."},
};

// Returns a pointer into the constant table, or null for a refusal without a row, such as
// kTargetAccepted. ComposeRefusal has to cope with null, so a refusal added without a row still
// gets a box, only without a reason.
const RefusalReason* FindReason(TargetRefusal refusal) {
  for (const RefusalReason& reason : kRefusalReasons) {
    if (reason.refusal == refusal) return &reason;
  }
  return nullptr;
}

// A folder text too long to be used is shown cut, so the box stays on the screen.
void AppendFolder(const wchar_t* targetFolder, WideText* text) {
  // Counting to one past the limit is enough to tell a text that fits from one that does not. A
  // folder of exactly kMaxTargetLength characters is shown whole; with one more, only its first
  // 100 characters and three dots appear.
  size_t length = bounded::LengthWithin(targetFolder, kMaxTargetLength + 1);
  if (length > kMaxTargetLength) {
    text->Append(targetFolder, 100);
    text->Append("...");
  } else {
    text->Append(targetFolder, length);
  }
}

// `Quorvella cannot be installed into the folder "<folder>": `
void AppendFolderLead(const wchar_t* targetFolder, WideText* text) {
  // Ends inside a sentence, after a colon and a blank: whatever the caller appends next has to
  // finish that sentence.
  text->Append("Quorvella cannot be installed into the folder \"");
  AppendFolder(targetFolder, text);
  text->Append("\": ");
}

// A line that names an entry of the result, so the user can find it.
void AppendEntry(const char* lead, const wchar_t* entry, WideText* text) {
  // An empty entry drops the whole line, lead included, so callers can pass a detail without
  // testing it first. The lead has to end with the opening quotation mark, because the closing one
  // and the full stop are added here.
  if (entry[0] == L'\0') return;
  text->Append(lead);
  text->Append(entry, bounded::LengthWithin(entry, MAX_PATH));
  text->Append("\".");
}

void ComposeRefusal(const InstallResult& result, const wchar_t* targetFolder, WideText* text) {
  const RefusalReason* reason = FindReason(result.refusal);
  if (result.refusal == kTargetEmpty) {
    text->Append("Quorvella cannot be installed: no install folder was given.");
  } else {
    AppendFolderLead(targetFolder, text);
    text->Append(reason != nullptr ? reason->text : "");
  }
  bool twoPlaces = result.otherDetail[0] != L'\0';
  AppendEntry(twoPlaces ? "\nThe entry of yours: \"" : "\nThe entry in question: \"",
              result.detail, text);
  AppendEntry("\nThe place it would take: \"", result.otherDetail, text);
  if (reason != nullptr && reason->end == RefusalEnd::kMendFirst) {
    text->Append("\nThen try again.");
  } else {
    text->Append("\nPlease choose another folder and try again.");
  }
}

// A size as "<n> MB", or as "<n> KB" below a megabyte, so that a few hundred kilobytes never
// read as 0 MB. A need is rounded up, so that it is never shown smaller than it is; free space
// is rounded down, so that it is never shown larger.
void AppendSize(ULONGLONG bytes, bool roundUp, WideText* text) {
  constexpr ULONGLONG kKilobyte = 1024;
  constexpr ULONGLONG kMegabyte = 1024 * kKilobyte;
  const ULONGLONG unit = bytes < kMegabyte ? kKilobyte : kMegabyte;
  // A need just short of a megabyte is 1024 KB rounded up: "1 MB".
  const ULONGLONG rounded = roundUp ? (bytes + unit - 1) / unit : bytes / unit;
  if (unit == kKilobyte && rounded == kMegabyte / kKilobyte) {
    text->Append("1 MB");
    return;
  }
  text->AppendDecimal(static_cast<unsigned long>(rounded));
  text->Append(unit == kKilobyte ? " KB" : " MB");
}

void ComposeNotEnoughSpace(const InstallResult& result, const wchar_t* targetFolder,
                           WideText* text) {
  AppendFolderLead(targetFolder, text);
  text->Append("there is not enough free space on its drive. Quorvella needs ");
  AppendSize(result.neededBytes, true, text);
  text->Append(", and ");
  AppendSize(result.freeBytes, false, text);
  text->Append(" are free.\nPlease free some space or choose another folder and try again.");
}

// "Error. Win32 error code is " and the decimal code. Access denied to the install folder, as
// a user without administrator rights meets it in Program Files, says what to do about it. A
// step that failed without an error code says so, rather than show a code that did not happen.
void ComposeWin32Error(const InstallResult& result, WideText* text) {
  bool inInstallFolder = result.status == InstallStatus::kWin32Error;
  if (result.win32Error == ERROR_SUCCESS) {
    text->Append("Error. Setup's ");
    text->Append(InstallStepName(result.step));
    text->Append(" step failed, and Windows gave no error code for it.");
    return;
  }
  text->Append("Error. Win32 error code is ");
  text->AppendDecimal(result.win32Error);
  // A payload that holds a link names it.
  if (!inInstallFolder) {
    AppendEntry("\nThe payload folder holds a link to another place, which setup does not "
                "follow: \"",
                result.detail, text);
  }
  if (inInstallFolder && IsDiskFullError(result.win32Error)) {
    text->Append("\nThe drive of the install folder is full. Please free some space on it and "
                 "try again.");
  }
  if (inInstallFolder && result.win32Error == ERROR_ACCESS_DENIED) {
    text->Append("\nWindows denied setup access to the install folder or to the folder that "
                 "holds it: run setup as administrator, or choose a folder of your own.");
  }
}

// Another setup at work on the folder, or a program holding an entry of the earlier install,
// named where the run knows it.
void ComposeInUse(const InstallResult& result, const wchar_t* targetFolder, WideText* text) {
  if (result.anotherSetup) {
    text->Append("Another run of setup is installing Quorvella into the folder \"");
    AppendFolder(targetFolder, text);
    text->Append("\" now. Please wait until it has ended, then run setup again.");
    return;
  }
  text->Append(kClearingFailedText);
  AppendEntry("\nIn use: \"", result.detail, text);
}

void ComposeIncomplete(const InstallResult& result, WideText* text) {
  text->Append("Quorvella could not be installed: the file \"");
  text->Append(result.detail);
  text->Append("\" of the browser did not arrive complete. The earlier install was left as it "
               "was.\nPlease check the drive and try again.");
}

// Why an entry stayed beside the folder, and what the user does about it before running setup
// again.
void AppendWhyLeft(const InstallResult& result, WideText* text) {
  if (result.leftBecause == LeftReason::kLink) {
    text->Append("It is a link, and setup never deletes or moves anything through a link. "
                 "Please move the link where you want it or delete it");
  } else if (result.leftBecause == LeftReason::kNameTaken) {
    text->Append("It is an entry of yours, and its name in the install folder is taken, by "
                 "another entry there or by one of the browser's");
    AppendEntry(": \"", result.otherDetail, text);
    text->Append(" Please move the entry of yours to another place, or rename it");
  } else if (IsInUseError(result.win32Error)) {
    text->Append("A program is using it. Check Task Manager's Processes tab for instances of "
                 "chrome.exe and close them");
  } else {
    text->Append("Windows reported error ");
    text->AppendDecimal(result.win32Error);
    text->Append(" for it. Please check the drive");
  }
  text->Append(", then run setup again: it finishes the work and moves any entries of yours "
               "that are still there into the install.");
}

void ComposeUnfinished(const InstallResult& result, const wchar_t* targetFolder,
                       WideText* text) {
  text->Append("Quorvella was installed into the folder \"");
  AppendFolder(targetFolder, text);
  text->Append("\", but setup could not clear the earlier install away from beside it.");
  AppendEntry("\nLeft there: \"", result.detail, text);
  // The explanation that follows speaks of the entry only as "it", so it has to come right after
  // the line that names the entry.
  text->Append("\n");
  AppendWhyLeft(result, text);
}

void ComposeNotSwapped(const InstallResult& result, const wchar_t* targetFolder,
                       WideText* text) {
  AppendFolderLead(targetFolder, text);
  text->Append("Windows refused to put either install in the folder's place");
  // Without an error code the bracket is left out, and the full stop appended below closes the
  // sentence directly after "place".
  if (result.win32Error != ERROR_SUCCESS) {
    text->Append(" (error ");
    text->AppendDecimal(result.win32Error);
    text->Append(")");
  }
  text->Append(". Nothing is lost: both installs are kept beside it.");
  // In this status `detail` is the place of the earlier install and `otherDetail` that of the new
  // one, unlike in a refusal, where they are an entry and what stands in its way. Swapping them
  // would tell the user the wrong folder.
  AppendEntry("\nThe earlier install: \"", result.detail, text);
  AppendEntry("\nThe new install: \"", result.otherDetail, text);
  text->Append("\nClose any program that uses them, then run setup again: it puts the new "
               "install in place.");
}

void ComposeNeedsAdministrator(const InstallResult& result, WideText* text) {
  text->Append("Installing Quorvella for all users needs administrator rights, and setup does "
               "not have them here");
  AppendEntry(": it may not change \"", result.detail, text);
  // AppendEntry closes the sentence itself when it names a place. With an empty `detail` it adds
  // nothing, so the full stop has to come from here.
  if (result.detail[0] == L'\0') text->Append(".");
  text->Append("\nNothing was changed. Start setup as administrator (right-click it and choose "
               "\"Run as administrator\"), or install for the current user.");
}

void ComposePartlyInstalled(const InstallResult& result, const wchar_t* targetFolder,
                            WideText* text) {
  text->Append("Quorvella was installed into the folder \"");
  AppendFolder(targetFolder, text);
  text->Append("\", but setup could not write all of its registration with Windows, its "
               "shortcuts or its font.");
  // "Not written: "<place>" (Win32 error N), and M more places." The error and the count
  // belong to the place: without one the sentence is left out.
  if (result.detail[0] != L'\0') {
    text->Append("\nNot written: \"");
    text->Append(result.detail, bounded::LengthWithin(result.detail, MAX_PATH));
    text->Append("\"");
    if (result.win32Error != ERROR_SUCCESS) {
      text->Append(" (Win32 error ");
      text->AppendDecimal(result.win32Error);
      text->Append(")");
    }
    if (result.failedWrites > 1) {
      text->Append(", and ");
      text->AppendDecimal(result.failedWrites - 1);
      text->Append(result.failedWrites == 2 ? " more place" : " more places");
    }
    text->Append(".");
  }
  // What the first place not written means to the user; the browser itself is installed.
  switch (result.step) {
    case InstallStep::kEmojiFont:
      text->Append(" Web pages may not show emoji until it is written.");
      break;
    case InstallStep::kShortcuts:
      text->Append(" The browser works without it: only a shortcut is missing.");
      break;
    default:
      text->Append(" Windows may not offer Quorvella as a browser or list it under installed "
                   "programs until it is written.");
      break;
  }
  // Rights help the registration and the font, which go where administrators write. A link
  // goes into the folder of one user or of all users: elevation may put it on another
  // account's desktop, so the folder is what to look at.
  if (result.win32Error == ERROR_ACCESS_DENIED && result.step == InstallStep::kShortcuts) {
    text->Append("\nWindows denied setup access to that folder: check that it can be written, "
                 "then run setup again.");
  } else if (result.win32Error == ERROR_ACCESS_DENIED) {
    text->Append("\nWindows denied setup access: start setup as administrator to register it.");
  } else if (result.win32Error == ERROR_ALREADY_EXISTS && result.detail[0] != L'\0') {
    // A shortcut or the font whose name a folder, a link or a file with other names takes:
    // setup leaves such an entry as it is, so another run alone meets it again.
    text->Append("\nIts name is taken by a folder, a link or a file with other names, which "
                 "setup does not replace. Please remove or rename \"");
    text->Append(result.detail, bounded::LengthWithin(result.detail, MAX_PATH));
    text->Append("\", then run setup again.");
  } else {
    text->Append("\nRun setup again to write what is missing.");
  }
}

// A message box's content.
struct SetupMessage {
  // Owns the composed text, while `caption` only points to its characters, which have to last
  // until the box has closed.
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
      ComposeInUse(result, targetFolder, &message->text);
      message->style = MB_OK;
      return true;
    case InstallStatus::kNotEnoughSpace:
      ComposeNotEnoughSpace(result, targetFolder, &message->text);
      return true;
    case InstallStatus::kPayloadMissing:
    case InstallStatus::kWin32Error:
      ComposeWin32Error(result, &message->text);
      message->caption = L"Error";
      message->style = MB_ICONERROR;
      return true;
    case InstallStatus::kIncomplete:
      ComposeIncomplete(result, &message->text);
      return true;
    case InstallStatus::kUnfinished:
      ComposeUnfinished(result, targetFolder, &message->text);
      message->style = MB_OK | MB_ICONWARNING;
      return true;
    case InstallStatus::kNotSwapped:
      ComposeNotSwapped(result, targetFolder, &message->text);
      return true;
    case InstallStatus::kNeedsAdministrator:
      ComposeNeedsAdministrator(result, &message->text);
      return true;
    case InstallStatus::kPartlyInstalled:
      ComposePartlyInstalled(result, targetFolder, &message->text);
      message->style = MB_OK | MB_ICONWARNING;
      return true;
  }
  return false;
}

}  // namespace

void ShowFailureMessage(HWND owner, const InstallResult& result, const wchar_t* targetFolder) {
  // Holds the text for as long as the box needs it: the pointer from Get() is used while `message`
  // is still in scope.
  SetupMessage message;
  if (!ComposeFailureMessage(result, targetFolder, &message)) return;
  ShowSetupMessage(owner, message.text.Get(), message.caption, message.style);
}
