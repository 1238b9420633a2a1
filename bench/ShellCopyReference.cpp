// What an install cannot do without: the shell file operations that replace an earlier install
// with the payload, and nothing else. Started in a distribution folder, as setup is.
//   ShellCopyReference.exe shell <target>     FO_DELETE of <target> when it exists, then FO_COPY
//                                             of .\Quorvella\* into it, with setup's flags
//   ShellCopyReference.exe copyfile <target>  a plain recursive CopyFileW copy of .\Quorvella
//                                             into <target>
// Exit code 0 on success, 1 on a failed operation, 3 on a bad command line.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

namespace {

// FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI, as setup uses.
constexpr FILEOP_FLAGS kFlags = 0x0614;

// A double-terminated one-entry list.
std::wstring FileList(const std::wstring& path) { return path + L'\0'; }

int ShellReplace(const std::wstring& target) {
  wchar_t current[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, current);
  std::wstring from = FileList(std::wstring(current) + L"\\Quorvella\\*");
  std::wstring to = FileList(target);
  SHFILEOPSTRUCTW operation = {};
  operation.fFlags = kFlags;
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
    operation.wFunc = FO_DELETE;
    operation.pFrom = to.c_str();
    if (SHFileOperationW(&operation) != 0) return 1;
    RemoveDirectoryW(target.c_str());
  }
  operation.wFunc = FO_COPY;
  operation.pFrom = from.c_str();
  operation.pTo = to.c_str();
  return SHFileOperationW(&operation) == 0 ? 0 : 1;
}

bool CopyTree(const std::wstring& from, const std::wstring& to) {
  if (!CreateDirectoryW(to.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((from + L"\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0) continue;
    std::wstring source = from + L"\\" + entry.cFileName;
    std::wstring destination = to + L"\\" + entry.cFileName;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ok = CopyTree(source, destination) && ok;
    } else {
      ok = CopyFileW(source.c_str(), destination.c_str(), FALSE) && ok;
    }
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return ok;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count != 3) return 3;
  std::wstring mode = arguments[1];
  std::wstring target = arguments[2];
  if (mode == L"shell") return ShellReplace(target);
  if (mode == L"copyfile") {
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    return CopyTree(std::wstring(current) + L"\\Quorvella", target) ? 0 : 1;
  }
  return 3;
}
