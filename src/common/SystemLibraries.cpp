#include "common/SystemLibraries.h"

#include <cstring>

#include "common/BoundedString.h"

namespace loaded {

decltype(&::CommandLineToArgvW) CommandLineToArgvW = nullptr;
decltype(&::SHFileOperationW) SHFileOperationW = nullptr;
decltype(&::SHGetFolderPathW) SHGetFolderPathW = nullptr;
decltype(&::SHGetKnownFolderPath) SHGetKnownFolderPath = nullptr;
decltype(&::CoInitialize) CoInitialize = nullptr;
decltype(&::CoUninitialize) CoUninitialize = nullptr;
decltype(&::CoCreateInstance) CoCreateInstance = nullptr;
decltype(&::CoTaskMemFree) CoTaskMemFree = nullptr;
decltype(&::InitCommonControlsEx) InitCommonControlsEx = nullptr;

}  // namespace loaded

namespace {

enum Library { kShell32, kOle32, kComctl32, kLibraryCount };

struct LibraryRow {
  wchar_t name[13];  // in the row, not pointed to: the table needs no relocations
  // The manifest names this library's assembly. Loaded by name, the process's activation
  // context gives the side-by-side version 6 before any folder is searched; the system folder's
  // own file is version 5, which lacks the classes setup's window needs on Windows XP.
  bool sideBySide;
};
const LibraryRow kLibraries[kLibraryCount] = {
    {L"shell32.dll", false},
    {L"ole32.dll", false},
    {L"comctl32.dll", true},
};

struct FunctionRow {
  Library library;
  bool required;  // false: missing on older Windows, and callers check the pointer
  char name[21];  // in the row, as the library's name
  void* pointer;  // the function pointer of `loaded` that receives the address
};
const FunctionRow kFunctions[] = {
    {kShell32, true, "CommandLineToArgvW", &loaded::CommandLineToArgvW},
    {kShell32, true, "SHFileOperationW", &loaded::SHFileOperationW},
    {kShell32, true, "SHGetFolderPathW", &loaded::SHGetFolderPathW},
    {kShell32, false, "SHGetKnownFolderPath", &loaded::SHGetKnownFolderPath},
    {kOle32, true, "CoInitialize", &loaded::CoInitialize},
    {kOle32, true, "CoUninitialize", &loaded::CoUninitialize},
    {kOle32, true, "CoCreateInstance", &loaded::CoCreateInstance},
    {kOle32, true, "CoTaskMemFree", &loaded::CoTaskMemFree},
    {kComctl32, true, "InitCommonControlsEx", &loaded::InitCommonControlsEx},
};

using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);

HMODULE LoadFromSystemFolder(const LibraryRow& library, LibrarySearch search) {
  if (search == LibrarySearch::kSystemFolderFlag) {
    return LoadLibraryExW(library.name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  // Side-by-side redirection comes before the folders, the program's own included.
  if (library.sideBySide) return LoadLibraryExW(library.name, nullptr, 0);
  wchar_t path[MAX_PATH];
  UINT length = GetSystemDirectoryW(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  if (!bounded::Append(path, L"\\") || !bounded::Append(path, library.name)) return nullptr;
  // With a full path and this flag, the libraries it imports are looked for in its own folder
  // first, not beside setup.
  return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

LibrarySearch RestrictLibrarySearch() {
  // From Windows XP SP1 on, so on every Windows setup runs on.
  SetDllDirectoryW(L"");
  // An import of SetDefaultDllDirectories would stop the program from starting where it is
  // missing, so it is looked up. kernel32 is always loaded.
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  SetDefaultDllDirectoriesFunction setDefaultDllDirectories =
      kernel == nullptr ? nullptr
                        : reinterpret_cast<SetDefaultDllDirectoriesFunction>(
                              reinterpret_cast<void (*)()>(
                                  GetProcAddress(kernel, "SetDefaultDllDirectories")));
  if (setDefaultDllDirectories != nullptr &&
      setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    return LibrarySearch::kSystemFolderFlag;
  }
  return LibrarySearch::kFullPath;
}

namespace {

// Loads the libraries `first` to `last` of the table and fills their functions' pointers.
bool LoadLibraries(Library first, Library last, LibrarySearch search,
                   const wchar_t** failedLibrary) {
  HMODULE modules[kLibraryCount] = {};
  for (int library = first; library <= last; ++library) {
    modules[library] = LoadFromSystemFolder(kLibraries[library], search);
    if (modules[library] == nullptr) {
      *failedLibrary = kLibraries[library].name;
      return false;
    }
  }
  for (const FunctionRow& function : kFunctions) {
    if (function.library < first || function.library > last) continue;
    FARPROC address = GetProcAddress(modules[function.library], function.name);
    if (address == nullptr && function.required) {
      *failedLibrary = kLibraries[function.library].name;
      return false;
    }
    // Each pointer has its function's own type; all function pointers share one size and
    // representation on Windows, so the address is copied as it is.
    static_assert(sizeof address == sizeof loaded::SHGetFolderPathW, "function pointer size");
    std::memcpy(function.pointer, &address, sizeof address);
  }
  return true;
}

}  // namespace

bool LoadShellLibraries(LibrarySearch search, const wchar_t** failedLibrary) {
  return LoadLibraries(kShell32, kOle32, search, failedLibrary);
}

bool LoadCommonControls(LibrarySearch search, const wchar_t** failedLibrary) {
  return LoadLibraries(kComctl32, kComctl32, search, failedLibrary);
}

bool LoadSystemLibraries(LibrarySearch search, const wchar_t** failedLibrary) {
  return LoadShellLibraries(search, failedLibrary) && LoadCommonControls(search, failedLibrary);
}
