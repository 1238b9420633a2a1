// Desktop and Programs-folder shortcuts "Quorvella.lnk" to the installed browser.
#pragma once

#include <windows.h>

#include <objbase.h>
#include <shobjidl.h>

#include "common/Handles.h"
#include "common/WriteFailures.h"

// The links a run saves: on the desktop and in the Programs folder. Each is reported at most
// once as not saved.
constexpr int kLinkCount = 2;

// The shell folders (CSIDL values) that receive the two links for one scope.
struct LinkFolders {
  int desktop;
  int programs;
};

// The current user's desktop and Programs folders when `perUser`, else the all-users ones.
LinkFolders LinkFoldersFor(bool perUser);

// Looks up the path of the shell folder `csidl` as the step does (SHGFP_TYPE_CURRENT, not
// created when missing) and returns the lookup's result; `folder` is not to be used on failure.
HRESULT LookUpLinkFolder(int csidl, wchar_t (&folder)[MAX_PATH]);

// The folder named as a user finds it ("the desktop folder of all users"), for a folder whose
// path cannot be looked up.
const wchar_t* LinkFolderDescription(int csidl);

// Saves both links for the scope, in the folders LinkFoldersFor gives, targeting
// `targetFolder`\chrome.exe with the description "Quorvella Web Browser" and the switches of the
// modes chosen; an existing link of that name is replaced. A link whose folder lookup fails, or
// whose path would not fit in MAX_PATH, is not saved; the other one still is. No link at all
// when the target path would not fit. Initialises COM (single-threaded apartment) on the calling
// thread for the duration of the call only; a thread already in the multithreaded apartment
// gets no links.
//
// Reports to `failures` (may be null) every link not saved, by its full path, with the error of
// the call that failed (an HRESULT of the Win32 facility as its Win32 error); a link whose folder
// lookup failed is named by its folder's description ("the desktop folder of all users").
void CreateShortcuts(const wchar_t* targetFolder, bool perUser, bool stillwrenMode,
                     bool classicTheme, WriteFailures* failures);

// CreateShortcuts in two parts, for a thread that sets the links up before the install is in
// place and saves them afterwards. Every call on the same thread.
class LinkSaver {
 public:
  LinkSaver() = default;
  LinkSaver(const LinkSaver&) = delete;
  LinkSaver& operator=(const LinkSaver&) = delete;
  ~LinkSaver() { End(); }

  // Enters the single-threaded apartment and makes the shell link object. What fails is kept
  // for Save to report, as CreateShortcuts reports it.
  void Prepare();
  // Saves both links as CreateShortcuts does (Prepare first, when it was not called).
  void Save(const wchar_t* targetFolder, bool perUser, bool stillwrenMode, bool classicTheme,
            WriteFailures* failures);
  // Releases the link object and leaves the apartment; safe to call more than once.
  void End();

 private:
  bool prepared_ = false;
  bool initialized_ = false;  // CoInitialize succeeded: CoUninitialize is owed
  HRESULT failed_ = S_OK;     // the first call of Prepare that failed
  ComPtr<IShellLinkW> link_;
  ComPtr<IPersistFile> file_;
};
