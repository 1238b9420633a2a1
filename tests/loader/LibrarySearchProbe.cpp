// Loads shell32, ole32 and comctl32 the way setup does where Windows lacks the system-folder
// search flag, or by plain name as a careless program would, then writes the path of every
// module of its process, one a line (UTF-16), into the file named by its second argument. It
// exits with 0 when the three libraries loaded. It imports kernel32 and the C runtime only, so
// nothing of the shell is loaded before it asks, and it carries setup's manifest.
//   LibrarySearchProbe.exe full-path <modules file>   current directory taken out, full paths
//   LibrarySearchProbe.exe plain <modules file>       LoadLibraryW by name
#include <windows.h>
#include <tlhelp32.h>

#include <cwchar>
#include <initializer_list>

#include "common/SystemLibraries.h"

namespace {

bool LoadPlain() {
  for (const wchar_t* name : {L"shell32.dll", L"ole32.dll", L"comctl32.dll"}) {
    if (LoadLibraryW(name) == nullptr) return false;
  }
  return true;
}

bool WriteModules(const wchar_t* path) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  bool written = file != INVALID_HANDLE_VALUE;
  MODULEENTRY32W module = {};
  module.dwSize = sizeof module;
  for (BOOL more = Module32FirstW(snapshot, &module); written && more;
       more = Module32NextW(snapshot, &module)) {
    DWORD bytes = 0;
    written = WriteFile(file, module.szExePath,
                        static_cast<DWORD>(std::wcslen(module.szExePath) * sizeof(wchar_t)),
                        &bytes, nullptr) &&
              WriteFile(file, L"\n", sizeof(wchar_t), &bytes, nullptr);
  }
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  CloseHandle(snapshot);
  return written;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  bool loadedAll = false;
  if (std::wcscmp(argv[1], L"full-path") == 0) {
    SetDllDirectoryW(L"");
    const wchar_t* failedLibrary = nullptr;
    loadedAll = LoadSystemLibraries(LibrarySearch::kFullPath, &failedLibrary);
  } else if (std::wcscmp(argv[1], L"plain") == 0) {
    loadedAll = LoadPlain();
  } else {
    return 2;
  }
  if (!WriteModules(argv[2])) return 3;
  return loadedAll ? 0 : 1;
}
