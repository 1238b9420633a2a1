#include "app/LogFileChoice.h"

#include "common/Handles.h"
#include "common/WideText.h"
#include "install/checks/TargetPathRules.h"
#include "install/files/CheckedDeleteAndRename.h"
#include "install/files/FinalPath.h"
#include "install/transaction/InstallRecord.h"

namespace {

// "\\.\" names a device. "\\?\" and "\??\" hand the rest to the system as it is, which names a
// device too unless a drive ("X:\") or a share ("UNC\") follows.
bool NamesDevice(const wchar_t* path) {
  if (!IsSeparator(path[0]) || !(IsSeparator(path[1]) || path[1] == L'?') ||
      !(path[2] == L'.' || path[2] == L'?') || !IsSeparator(path[3])) {
    return false;
  }
  if (path[2] == L'.') return true;
  const wchar_t* rest = path + 4;
  if (IsDriveLetter(rest[0]) && rest[1] == L':' && IsSeparator(rest[2])) return false;
  bool share = (rest[0] == L'U' || rest[0] == L'u') && (rest[1] == L'N' || rest[1] == L'n') &&
               (rest[2] == L'C' || rest[2] == L'c') && IsSeparator(rest[3]);
  return !share;
}

// True when the path names a stream of a file ("file:stream"): a colon anywhere but after the
// drive letter. Writing to it would make the file it belongs to, an empty one if it was not
// there, under a name that may be setup's own (a marker beside an install folder).
bool NamesStream(const wchar_t* path) {
  // "\\?\" and "\??\" are followed by the path as it is.
  if (IsSeparator(path[0]) && (IsSeparator(path[1]) || path[1] == L'?') && path[2] == L'?' &&
      IsSeparator(path[3])) {
    path += 4;
  }
  size_t driveColon = IsDriveLetter(path[0]) && path[1] == L':' ? 1 : 0;
  for (size_t i = 0; path[i] != L'\0'; ++i) {
    if (path[i] == L':' && i != driveColon) return true;
  }
  return false;
}

// True when the path names a file setup takes for its own: one with the install record's name,
// or one in or beside an install folder under the names setup works with there.
bool NamesSetupsOwnFile(const wchar_t* path) {
  const wchar_t* name = path;
  for (const wchar_t* at = path; *at != L'\0'; ++at) {
    if (IsSeparator(*at)) name = at + 1;
  }
  return NamesSetupWorkFolder(path) || SamePath(name, kInstallRecordName);
}

// True when `path` lies inside `folder` (may be null: nothing does), by final path.
bool LiesInside(const wchar_t* path, const wchar_t* folder) {
  if (folder == nullptr) return false;
  wchar_t pathFinal[kFinalPathCapacity];
  wchar_t folderFinal[kFinalPathCapacity];
  return ResolveFinalPath(path, pathFinal, kFinalPathCapacity) &&
         ResolveFinalPath(folder, folderFinal, kFinalPathCapacity) &&
         IsSameOrInside(pathFinal, folderFinal);
}

}  // namespace

// The start of every log's first line (LogStart, SetupLog.cpp): its timestamp, "#" standing
// for a digit.
constexpr char kLogStart[] = "####-##-## ##:##:##.### Setup started; ";

// True when the open file starts as a setup log does, or is empty: an empty file holds nothing
// to lose, such as one a deployment tool made beforehand or one a run made on a full drive.
bool StartsAsSetupLog(HANDLE file) {
  char start[sizeof kLogStart - 1];
  DWORD read = 0;
  if (!ReadFile(file, start, sizeof start, &read, nullptr)) return false;
  if (read == 0) return true;
  if (read != sizeof start) return false;
  for (DWORD i = 0; i < read; ++i) {
    bool matches = kLogStart[i] == '#' ? start[i] >= '0' && start[i] <= '9' : start[i] == kLogStart[i];
    if (!matches) return false;
  }
  return true;
}

bool ChooseLogFile(const wchar_t* path, const wchar_t* payloadFolder, HeapBlock* fullPath,
                   bool* created) {
  if (path == nullptr || path[0] == L'\0' || NamesDevice(path) || NamesStream(path) ||
      NamesSetupsOwnFile(path) || LiesInside(path, payloadFolder)) {
    return false;
  }
  // An existing file takes the log only when it is one already: a document or a program file
  // named by mistake is left as it is.
  KernelHandle file(CreateFileW(path, GENERIC_READ | FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  *created = false;
  if (file.Valid()) {
    if (GetFileType(file.Get()) == FILE_TYPE_DISK && !StartsAsSetupLog(file.Get())) return false;
  } else if (GetLastError() == ERROR_FILE_NOT_FOUND) {
    // With the right to delete it again, should the file turn out to be in a place setup leaves
    // alone.
    file.Reset(CreateFileW(path, FILE_APPEND_DATA | DELETE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    *created = file.Valid();
  }
  if (!file.Valid()) return false;
  // A device name (CON, NUL, COM1, also inside a folder on older Windows) opens a character
  // device, a pipe's name a pipe: only a file on a disk takes the log.
  // A read-only file is left as it is, also where the file system would let the write through.
  BY_HANDLE_FILE_INFORMATION information = {};
  bool usable = GetFileType(file.Get()) == FILE_TYPE_DISK &&
                GetFileInformationByHandle(file.Get(), &information) &&
                !(information.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
  // The text checks above read the name as given; the same place has other names ("\\?\" and
  // "\??\" forms, links, a trailing dot or blank that Windows drops). Where Windows tells the
  // file's final path, that decides again, and it is also the name later lines are written to.
  wchar_t finalPath[kFinalPathCapacity] = {};
  bool final = usable && FinalPathOf(file.Get(), finalPath, kFinalPathCapacity);
  if (final) {
    usable = !NamesStream(finalPath) && !NamesSetupsOwnFile(finalPath) &&
             !LiesInside(finalPath, payloadFolder);
  }
  if (!usable) {
    // A file this run made for nothing goes again; the folder is as it was.
    if (*created) (void)DeleteThroughHandle(file.Get());
    return false;
  }
  // The full path, so that the lines land in this file also after the current directory changed.
  const wchar_t* name = final ? finalPath : path;
  DWORD capacity = GetFullPathNameW(name, 0, nullptr, nullptr);
  if (capacity == 0) return false;
  fullPath->Reset(HeapAlloc(GetProcessHeap(), 0, capacity * sizeof(wchar_t)));
  wchar_t* full = static_cast<wchar_t*>(fullPath->Get());
  if (full == nullptr) return false;  // no memory: no log
  DWORD length = GetFullPathNameW(name, capacity, full, nullptr);
  if (length == 0 || length >= capacity) return false;
  return true;
}
