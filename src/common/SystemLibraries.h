// The libraries of Windows that setup loads itself, from the system folder alone.
//
// A setup program is started from a Downloads folder, where a web page can leave files, and
// often with administrator rights. A library of a Windows name put beside setup or into its
// current directory must never run in it. Setup therefore imports only libraries that Windows
// always takes from the system folder (kernel32, user32, gdi32, advapi32 and msvcrt), limits
// the search first thing, and loads shell32, ole32 and comctl32 here, looking their functions up
// once. Every call into those libraries goes through the pointers in `loaded`.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

// How LoadSystemLibraries finds a library in the system folder.
enum class LibrarySearch {
  // LoadLibraryExW's LOAD_LIBRARY_SEARCH_SYSTEM32: Windows 8 on, and Windows Vista and 7 with
  // the update that added SetDefaultDllDirectories.
  kSystemFolderFlag,
  // Elsewhere that flag is refused (ERROR_INVALID_PARAMETER): the system folder's full path.
  kFullPath,
};

// Takes the current directory out of every later search by name (SetDllDirectoryW(L"")) and,
// where Windows has SetDefaultDllDirectories, makes the system folder the only folder searched,
// also for the libraries that Windows' own libraries load on demand. Call it first thing in the
// process, before anything that can load a library: a window class, a brush or a cursor can.
// Returns how the libraries below must be found.
LibrarySearch RestrictLibrarySearch();

// Loads shell32 and ole32 from the system folder and fills their function pointers in `loaded`:
// what every run needs. Returns false when a library cannot be loaded or lacks a function that
// setup needs; `failedLibrary` then names that library, and none of its pointers may be used.
// The libraries stay loaded until the process ends, as imported ones would.
bool LoadShellLibraries(LibrarySearch search, const wchar_t** failedLibrary);

// Loads comctl32 by name, so that the manifest's activation context gives version 6 of the
// common controls, and fills its pointer in `loaded`, as LoadShellLibraries does: only the setup
// window needs it. Under Wine its start brings up the display driver, which an unattended run
// does without.
bool LoadCommonControls(LibrarySearch search, const wchar_t** failedLibrary);

// Both of the above: shell32, ole32 and comctl32.
bool LoadSystemLibraries(LibrarySearch search, const wchar_t** failedLibrary);

// The functions setup calls in those libraries, named as Windows names them; null until their
// library has been loaded.
namespace loaded {

// shell32
extern decltype(&::CommandLineToArgvW) CommandLineToArgvW;
extern decltype(&::SHFileOperationW) SHFileOperationW;
extern decltype(&::SHGetFolderPathW) SHGetFolderPathW;
// From Windows Vista on: still null after a successful load on Windows XP.
extern decltype(&::SHGetKnownFolderPath) SHGetKnownFolderPath;

// ole32
extern decltype(&::CoInitialize) CoInitialize;
extern decltype(&::CoUninitialize) CoUninitialize;
extern decltype(&::CoCreateInstance) CoCreateInstance;
extern decltype(&::CoTaskMemFree) CoTaskMemFree;

// comctl32
extern decltype(&::InitCommonControlsEx) InitCommonControlsEx;

}  // namespace loaded
