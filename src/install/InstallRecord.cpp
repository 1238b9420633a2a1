#include "install/InstallRecord.h"

#include "common/Handles.h"
#include "common/WideText.h"

namespace {

constexpr char kHeader[] = "Quorvella install record 1\r\n";
constexpr size_t kHeaderLength = sizeof kHeader - 1;
// Far more than any payload's top level needs; a larger file is not a record.
constexpr DWORD kLargestRecord = 64 * 1024;

bool RecordPath(const wchar_t* folder, WideText* path) {
  path->Append(folder);
  path->Append(L"\\");
  path->Append(kInstallRecordName);
  return !path->Failed();
}

// Appends `text` (UTF-16, `length` characters) as UTF-8 to the byte buffer `bytes` of
// `capacity`, advancing `used`.
bool AppendUtf8(const wchar_t* text, int length, char* bytes, DWORD capacity, DWORD* used) {
  // WideCharToMultiByte fails on a length of 0, so empty text has to succeed before the call.
  if (length == 0) return true;
  int written = WideCharToMultiByte(CP_UTF8, 0, text, length, bytes + *used,
                                    static_cast<int>(capacity - *used), nullptr, nullptr);
  if (written <= 0) return false;
  *used += static_cast<DWORD>(written);
  return true;
}

}  // namespace

bool ReadInstallRecord(const wchar_t* folder, NameList* names) {
  WideText path;
  if (!RecordPath(folder, &path)) return false;
  KernelHandle file(CreateFileW(path.Get(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.Valid()) return false;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < static_cast<LONGLONG>(kHeaderLength) ||
      size.QuadPart > kLargestRecord) {
    return false;
  }
  DWORD byteCount = static_cast<DWORD>(size.QuadPart);
  HeapBlock bytes(HeapAlloc(GetProcessHeap(), 0, byteCount));
  HeapBlock text(HeapAlloc(GetProcessHeap(), 0, (byteCount + 1) * sizeof(wchar_t)));
  if (bytes.Get() == nullptr || text.Get() == nullptr) return false;
  DWORD read = 0;
  if (!ReadFile(file.Get(), bytes.Get(), byteCount, &read, nullptr) || read != byteCount) {
    return false;
  }
  const char* content = static_cast<const char*>(bytes.Get());
  for (size_t i = 0; i < kHeaderLength; ++i) {
    if (content[i] != kHeader[i]) return false;
  }
  wchar_t* names16 = static_cast<wchar_t*>(text.Get());
  int nameBytes = static_cast<int>(byteCount - kHeaderLength);
  int length = 0;
  if (nameBytes > 0) {
    length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, content + kHeaderLength,
                                 nameBytes, names16, static_cast<int>(byteCount));
    if (length <= 0) return false;
  }
  // One name a line; a last line without its line end counts too.
  int start = 0;
  for (int i = 0; i <= length; ++i) {
    if (i == length || names16[i] == L'\r' || names16[i] == L'\n') {
      if (!names->Add(names16 + start, static_cast<size_t>(i - start))) return false;
      start = i + 1;
    }
  }
  return true;
}

DWORD WriteInstallRecord(const wchar_t* folder, const PayloadList& entries) {
  // A UTF-16 character takes at most three UTF-8 bytes; each line adds its two line-end bytes.
  DWORD capacity = static_cast<DWORD>(kHeaderLength);
  for (const PayloadEntry* entry = entries.First(); entry != nullptr; entry = entries.Next(entry)) {
    if (entry->IsTopLevel()) capacity += entry->length * 3 + 2;
  }
  if (capacity > kLargestRecord) return ERROR_FILE_TOO_LARGE;
  HeapBlock block(HeapAlloc(GetProcessHeap(), 0, capacity));
  if (block.Get() == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  char* bytes = static_cast<char*>(block.Get());
  DWORD used = 0;
  for (size_t i = 0; i < kHeaderLength; ++i) bytes[used++] = kHeader[i];
  for (const PayloadEntry* entry = entries.First(); entry != nullptr; entry = entries.Next(entry)) {
    if (!entry->IsTopLevel()) continue;
    if (!AppendUtf8(entry->Relative(), static_cast<int>(entry->length), bytes, capacity, &used)) {
      return GetLastError();
    }
    bytes[used++] = '\r';
    bytes[used++] = '\n';
  }

  WideText path;
  if (!RecordPath(folder, &path)) return ERROR_NOT_ENOUGH_MEMORY;
  KernelHandle file(CreateFileW(path.Get(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return GetLastError();
  DWORD written = 0;
  if (!WriteFile(file.Get(), bytes, used, &written, nullptr)) return GetLastError();
  if (written != used) return ERROR_DISK_FULL;
  return ERROR_SUCCESS;
}
