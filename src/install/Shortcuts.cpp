#include "install/Shortcuts.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "common/BoundedString.h"
#include "common/Handles.h"
#include "common/SystemLibraries.h"
#include "install/files/FinalPath.h"

namespace {

const wchar_t kLinkDescription[] = L"Quorvella Web Browser";
const wchar_t kBrowserFileSuffix[] = L"\\chrome.exe";
const wchar_t kLinkFileSuffix[] = L"\\Quorvella.lnk";

// The browser's switches for the two modes: the Stillwren mode's alone, and both modes' in one
// text, whose part after the Stillwren switch and its blank is the classic mode's alone.
const wchar_t kStillwrenSwitch[] = L"--stillwren-quorvella";
const wchar_t kBothModesSwitches[] =
    L"--stillwren-quorvella --classic-omnibox --classic-omnibox-border --compact-ui "
    L"--disable-features=DownloadBubble,TabHoverCards,PowerBookmarksSidePanel "
    L"--quorvella-tab-options=v60 --compact-tab-ui";
const wchar_t* const kClassicSwitches =
    kBothModesSwitches + sizeof kStillwrenSwitch / sizeof(wchar_t);

constexpr LinkFolders kCurrentUserFolders = {CSIDL_DESKTOPDIRECTORY, CSIDL_PROGRAMS};
constexpr LinkFolders kAllUsersFolders = {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_PROGRAMS};

// One link to save: where, or why it cannot be.
struct PlannedLink {
  wchar_t path[MAX_PATH];
  bool usable;
};

// The error a failed COM or shell call gives, as a Win32 error where it is one.
DWORD ErrorOf(HRESULT result) {
  return HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result)
                                                    : static_cast<DWORD>(result);
}

// "<folder>\Quorvella.lnk" for the shell folder `csidl`. Not usable when the folder lookup failed
// (the buffer is then not to be trusted) or the path would be cut: such a link is not saved,
// since it would land under another name or in another place, and it is reported.
void PlanLink(int csidl, PlannedLink& link, WriteFailures* failures) {
  link.usable = false;
  HRESULT found = LookUpLinkFolder(csidl, link.path);
  if (FAILED(found)) {
    link.path[0] = L'\0';
    ReportWriteFailure(failures, LinkFolderDescription(csidl), ErrorOf(found));
    return;
  }
  if (!bounded::Append(link.path, kLinkFileSuffix)) {
    ReportWriteFailure(failures, link.path, ERROR_FILENAME_EXCED_RANGE);
    return;
  }
  link.usable = true;
}

// Reports every usable link as not saved, for a failure that stops them all.
void ReportAll(const PlannedLink (&links)[kLinkCount], DWORD error, WriteFailures* failures) {
  for (const PlannedLink& link : links) {
    if (link.usable) ReportWriteFailure(failures, link.path, error);
  }
}

// True when what lies at the link's name may be replaced: nothing, or a plain file there and
// nowhere else. The save writes through whatever lies at the name, so a link to another file or
// to none yet, a file with other names (a hard link) or a folder is left and reported instead.
bool MayReplace(const PlannedLink& link) {
  KernelHandle file(OpenToQuery(link.path));
  if (!file.Valid()) {
    // Nothing that opens. Windows shows a link that leads nowhere by its own attributes; where
    // it does not (Wine), only such a link stops a new file of the name, and that file goes
    // again as its handle closes.
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return true;
    if (GetFileAttributesW(link.path) != INVALID_FILE_ATTRIBUTES) return false;
    KernelHandle made(CreateFileW(link.path, DELETE, 0, nullptr, CREATE_NEW,
                                  FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return made.Valid() || GetLastError() != ERROR_FILE_EXISTS;
  }
  BY_HANDLE_FILE_INFORMATION information;
  return GetFileInformationByHandle(file.Get(), &information) &&
         !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
         information.nNumberOfLinks == 1 && LiesAt(file.Get(), link.path);
}

// Sets the target, the description and the arguments of the chosen modes.
void DescribeLink(IShellLinkW* link, const wchar_t* target, bool stillwrenMode, bool classicTheme) {
  link->SetPath(target);
  link->SetDescription(kLinkDescription);
  if (classicTheme) {
    link->SetArguments(stillwrenMode ? kBothModesSwitches : kClassicSwitches);
  } else if (stillwrenMode) {
    link->SetArguments(kStillwrenSwitch);
  }
}

}  // namespace

LinkFolders LinkFoldersFor(bool perUser) {
  return perUser ? kCurrentUserFolders : kAllUsersFolders;
}

HRESULT LookUpLinkFolder(int csidl, wchar_t (&folder)[MAX_PATH]) {
  return loaded::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder);
}

const wchar_t* LinkFolderDescription(int csidl) {
  switch (csidl) {
    case CSIDL_DESKTOPDIRECTORY: return L"the desktop folder of the current user";
    case CSIDL_PROGRAMS: return L"the Start menu's Programs folder of the current user";
    case CSIDL_COMMON_DESKTOPDIRECTORY: return L"the desktop folder of all users";
    case CSIDL_COMMON_PROGRAMS: return L"the Start menu's Programs folder of all users";
  }
  return L"a shell folder";
}

void CreateShortcuts(const wchar_t* targetFolder, bool perUser, bool stillwrenMode,
                     bool classicTheme, WriteFailures* failures) {
  LinkSaver saver;
  saver.Save(targetFolder, perUser, stillwrenMode, classicTheme, failures);
}

void LinkSaver::Prepare() {
  if (prepared_) return;
  prepared_ = true;
  // A failure (COM already set up in another apartment mode on this thread) means no links and
  // no CoUninitialize. S_FALSE is a success that still needs its matching CoUninitialize.
  HRESULT initialized = loaded::CoInitialize(nullptr);
  if (FAILED(initialized)) {
    failed_ = initialized;
    return;
  }
  initialized_ = true;
  HRESULT created = loaded::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_IShellLinkW, link_.ReceiveVoid());
  if (FAILED(created)) {
    failed_ = created;
    return;
  }
  HRESULT queried = link_->QueryInterface(IID_IPersistFile, file_.ReceiveVoid());
  if (FAILED(queried)) failed_ = queried;
}

void LinkSaver::Save(const wchar_t* targetFolder, bool perUser, bool stillwrenMode,
                     bool classicTheme, WriteFailures* failures) {
  Prepare();
  const LinkFolders folders = LinkFoldersFor(perUser);
  PlannedLink links[kLinkCount];
  PlanLink(folders.desktop, links[0], failures);
  PlanLink(folders.programs, links[1], failures);

  // A cut target would start some other program; the install run keeps the folder short enough.
  wchar_t target[MAX_PATH] = {};
  if (!bounded::Compose(target, MAX_PATH, targetFolder, kBrowserFileSuffix)) {
    ReportAll(links, ERROR_FILENAME_EXCED_RANGE, failures);
    return;
  }
  if (FAILED(failed_)) {
    ReportAll(links, ErrorOf(failed_), failures);
    return;
  }
  // The target is described only now that it is in place: the link keeps what it finds there.
  DescribeLink(link_.Get(), target, stillwrenMode, classicTheme);
  // An existing link of the same name is replaced. A failed save loses only that link.
  for (const PlannedLink& planned : links) {
    if (!planned.usable) continue;
    if (!MayReplace(planned)) {
      ReportWriteFailure(failures, planned.path, ERROR_ALREADY_EXISTS);
      continue;
    }
    HRESULT saved = file_->Save(planned.path, TRUE);
    if (FAILED(saved)) ReportWriteFailure(failures, planned.path, ErrorOf(saved));
  }
}

void LinkSaver::End() {
  // The persistence interface first, then the link object, then the apartment.
  file_.Close();
  link_.Close();
  if (initialized_) loaded::CoUninitialize();
  initialized_ = false;
}
