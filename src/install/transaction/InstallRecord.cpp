#include "install/transaction/InstallRecord.h"

#include "common/Handles.h"
#include "common/WideText.h"
#include "install/files/TextLines.h"

namespace {

constexpr wchar_t kHeader[] = L"Quorvella install record 1";
constexpr char kHeaderLine[] = "Quorvella install record 1\r\n";
constexpr size_t kHeaderLineLength = sizeof kHeaderLine - 1;

bool RecordPath(const wchar_t* folder, WideText* path) {
  path->Append(folder);
  path->Append(L"\\");
  path->Append(kInstallRecordName);
  return !path->Failed();
}

// Appends `text` (UTF-16, `length` characters) as UTF-8 to the byte buffer `bytes` of
// `capacity`, advancing `used`.
bool AppendUtf8(const wchar_t* text, int length, char* bytes, DWORD capacity, DWORD* used) {
  if (length == 0) return true;
  int written = WideCharToMultiByte(CP_UTF8, 0, text, length, bytes + *used,
                                    static_cast<int>(capacity - *used), nullptr, nullptr);
  if (written <= 0) return false;
  *used += static_cast<DWORD>(written);
  return true;
}

void Unreadable(RecordReading* reading, DWORD error) {
  reading->found = RecordFound::kUnreadable;
  reading->error = error;
}

}  // namespace

void ReadInstallRecord(const wchar_t* folder, RecordReading* reading) {
  reading->found = RecordFound::kNone;
  WideText path;
  if (!RecordPath(folder, &path)) return Unreadable(reading, ERROR_NOT_ENOUGH_MEMORY);
  DWORD attributes = GetFileAttributesW(path.Get());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      Unreadable(reading, error);
    }
    return;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Unreadable(reading, ERROR_INVALID_DATA);
  KernelHandle file(CreateFileW(path.Get(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.Valid()) return Unreadable(reading, GetLastError());
  TextLines lines;
  DWORD error = lines.Read(file.Get());
  if (error != ERROR_SUCCESS) return Unreadable(reading, error);

  const wchar_t* line = nullptr;
  size_t length = 0;
  if (!lines.Next(&line, &length) || !LineIs(line, length, kHeader)) {
    return Unreadable(reading, ERROR_INVALID_DATA);
  }
  while (lines.Next(&line, &length)) {
    if (length == 0) continue;
    NameList* list = IsPlainEntryName(line, length) ? &reading->names : &reading->ignored;
    if (!list->Add(line, length)) return Unreadable(reading, ERROR_NOT_ENOUGH_MEMORY);
  }
  reading->found = RecordFound::kRead;
}

DWORD WriteInstallRecord(const wchar_t* folder, const PayloadList& entries) {
  // A UTF-16 character takes at most three UTF-8 bytes; each line adds its two line-end bytes.
  DWORD capacity = static_cast<DWORD>(kHeaderLineLength);
  for (const PayloadEntry* entry = entries.First(); entry != nullptr; entry = entries.Next(entry)) {
    if (entry->IsTopLevel()) capacity += entry->length * 3 + 2;
  }
  if (capacity > kLargestTextFile) return ERROR_FILE_TOO_LARGE;
  HeapBlock block(HeapAlloc(GetProcessHeap(), 0, capacity));
  if (block.Get() == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  char* bytes = static_cast<char*>(block.Get());
  DWORD used = 0;
  for (size_t i = 0; i < kHeaderLineLength; ++i) bytes[used++] = kHeaderLine[i];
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
