// Stand-in for a program of the browser's payload (chrome.exe, uninstall.exe). It writes the
// command line it was started with to "<its own path>.cmdline.txt" (UTF-16) and exits, so tests
// can start what setup registered and see what arrived. The record is written beside its final
// name and then renamed into place, so a test that finds the file never reads half of it.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t record[MAX_PATH + 16];
  DWORD length = GetModuleFileNameW(nullptr, record, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 3;
  lstrcatW(record, L".cmdline.txt");
  wchar_t partial[MAX_PATH + 32];
  lstrcpyW(partial, record);
  lstrcatW(partial, L".partial");

  HANDLE file = CreateFileW(partial, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 2;
  const wchar_t* commandLine = GetCommandLineW();
  DWORD written = 0;
  BOOL ok = WriteFile(file, commandLine, static_cast<DWORD>(lstrlenW(commandLine) * sizeof(wchar_t)),
                      &written, nullptr);
  CloseHandle(file);
  if (!ok || !MoveFileExW(partial, record, MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(partial);
    return 1;
  }
  return 0;
}
