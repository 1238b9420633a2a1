#include "install/Shortcuts.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "common/BoundedString.h"
#include "common/Handles.h"
#include "common/SystemLibraries.h"

namespace {

const wchar_t kLinkDescription[] = L"Quorvella Web Browser";
const wchar_t kBrowserFileSuffix[] = L"\\chrome.exe";
const wchar_t kLinkFileSuffix[] = L"\\Quorvella.lnk";

// The browser's switches for the two modes. Each SetArguments call replaces the previous
// arguments, so with both modes on the combined text is the one the links keep.
const wchar_t kStillwrenSwitch[] = L"--stillwren-quorvella";
const wchar_t kClassicSwitches[] =
    L"--classic-omnibox --classic-omnibox-border --compact-ui "
    L"--disable-features=DownloadBubble,TabHoverCards,PowerBookmarksSidePanel "
    L"--quorvella-tab-options=v60 --compact-tab-ui";
const wchar_t kStillwrenAndClassicSwitches[] =
    L"--stillwren-quorvella --classic-omnibox --classic-omnibox-border --compact-ui "
    L"--disable-features=DownloadBubble,TabHoverCards,PowerBookmarksSidePanel "
    L"--quorvella-tab-options=v60 --compact-tab-ui";

// The two folders that receive a link, for one scope.
struct LinkFolders {
  int desktop;
  int programs;
};
constexpr LinkFolders kCurrentUserFolders = {CSIDL_DESKTOPDIRECTORY, CSIDL_PROGRAMS};
constexpr LinkFolders kAllUsersFolders = {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_PROGRAMS};

// "<folder>\Quorvella.lnk" for the shell folder `csidl`. False when the folder lookup failed (the
// buffer is then not to be trusted) or the path would be cut: such a link is not saved, since it
// would land under another name or in another place.
bool BuildLinkPath(int csidl, wchar_t (&path)[MAX_PATH]) {
  if (FAILED(loaded::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) {
    return false;
  }
  return bounded::Append(path, kLinkFileSuffix);
}

// Sets the target, the description and the arguments of the chosen modes.
void DescribeLink(IShellLinkW* link, const wchar_t* target, bool stillwrenMode, bool classicTheme) {
  link->SetPath(target);
  link->SetDescription(kLinkDescription);
  if (stillwrenMode) link->SetArguments(kStillwrenSwitch);
  if (classicTheme) {
    link->SetArguments(kClassicSwitches);
    if (stillwrenMode) link->SetArguments(kStillwrenAndClassicSwitches);
  }
}

// Saves both links with the COM apartment already in place on this thread.
void SaveLinks(const wchar_t* target, bool perUser, bool stillwrenMode, bool classicTheme) {
  ComPtr<IShellLinkW> link;
  if (FAILED(loaded::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IShellLinkW, link.ReceiveVoid()))) {
    return;
  }
  DescribeLink(link.Get(), target, stillwrenMode, classicTheme);

  ComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.ReceiveVoid()))) return;

  const LinkFolders& folders = perUser ? kCurrentUserFolders : kAllUsersFolders;
  wchar_t desktopLink[MAX_PATH] = {};
  wchar_t programsLink[MAX_PATH] = {};
  bool desktopUsable = BuildLinkPath(folders.desktop, desktopLink);
  bool programsUsable = BuildLinkPath(folders.programs, programsLink);
  // An existing link of the same name is replaced. A failed save loses only that link.
  if (desktopUsable) file->Save(desktopLink, TRUE);
  if (programsUsable) file->Save(programsLink, TRUE);
  // The holders release the persistence interface first, then the link object.
}

}  // namespace

void CreateShortcuts(const wchar_t* targetFolder, bool perUser, bool stillwrenMode,
                     bool classicTheme) {
  // A cut target would start some other program; the install run keeps the folder short enough.
  wchar_t target[MAX_PATH] = {};
  if (!bounded::Compose(target, MAX_PATH, targetFolder, kBrowserFileSuffix)) return;

  // A failure (COM already set up in another apartment mode on this thread) means no links and
  // no CoUninitialize. S_FALSE is a success that still needs its matching CoUninitialize.
  if (FAILED(loaded::CoInitialize(nullptr))) return;
  SaveLinks(target, perUser, stillwrenMode, classicTheme);
  loaded::CoUninitialize();
}
