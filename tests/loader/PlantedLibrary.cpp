// A library that leaves a trace when a process loads it. The tests put copies of it under the
// names of libraries that setup or Windows load, where a web page or another user could put
// files: beside setup, and in the current directory of a setup started from elsewhere.
//
// On process attach it appends the path of the process that loaded it to the file
// "<this library's path>.trace", so the trace sits beside the copy that was loaded and names
// the process. It imports kernel32 alone and runs no C runtime code: a copy named like the
// runtime's own library must not need that library.
#include <windows.h>

namespace {

constexpr wchar_t kTraceSuffix[] = L".trace";
constexpr DWORD kTraceSuffixLength = sizeof kTraceSuffix / sizeof kTraceSuffix[0] - 1;

void AppendTrace(HINSTANCE self) {
  wchar_t tracePath[MAX_PATH + kTraceSuffixLength + 1];
  DWORD length = GetModuleFileNameW(self, tracePath, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  for (DWORD i = 0; i <= kTraceSuffixLength; ++i) tracePath[length + i] = kTraceSuffix[i];

  wchar_t process[MAX_PATH + 2];
  DWORD processLength = GetModuleFileNameW(nullptr, process, MAX_PATH);
  if (processLength >= MAX_PATH) processLength = 0;
  process[processLength++] = L'\r';
  process[processLength++] = L'\n';

  HANDLE file = CreateFileW(tracePath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, process, processLength * sizeof(wchar_t), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

extern "C" BOOL WINAPI PlantedLibraryMain(HINSTANCE self, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) AppendTrace(self);
  return TRUE;
}
