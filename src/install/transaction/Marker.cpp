#include "install/transaction/Marker.h"

#include "common/WideText.h"
#include "install/files/CheckedDeleteAndRename.h"
#include "install/files/TextLines.h"

namespace {

constexpr wchar_t kMarkerLine[] =
    L"Quorvella Setup is at work here. Setup removes this file when it ends.";
constexpr wchar_t kOwnedLine[] = L"Entries of the earlier install:";

// The marker's text as UTF-8 lines with CRLF.
bool ComposeMarker(const OwnedEntries& owned, WideText* text) {
  text->Append(kMarkerLine);
  text->Append(L"\r\n");
  text->Append(kOwnedLine);
  text->Append(L"\r\n");
  for (const wchar_t* name = owned.names.First(); name != nullptr; name = owned.names.Next(name)) {
    text->Append(name);
    text->Append(L"\r\n");
  }
  return !text->Failed();
}

DWORD WriteAll(HANDLE file, const WideText& text) {
  int length = static_cast<int>(text.Length());
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.Get(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return GetLastError();
  HeapBlock utf8(HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(bytes)));
  if (!utf8.Valid()) return ERROR_NOT_ENOUGH_MEMORY;
  char* buffer = static_cast<char*>(utf8.Get());
  if (WideCharToMultiByte(CP_UTF8, 0, text.Get(), length, buffer, bytes, nullptr, nullptr) != bytes) {
    return GetLastError();
  }
  DWORD written = 0;
  if (!WriteFile(file, buffer, static_cast<DWORD>(bytes), &written, nullptr)) return GetLastError();
  if (written != static_cast<DWORD>(bytes)) return ERROR_DISK_FULL;
  // On the disk before anything else is made beside the folder: a marker that an ended run left
  // without its text makes nothing there setup's.
  if (!FlushFileBuffers(file)) return GetLastError();
  return ERROR_SUCCESS;
}

}  // namespace

DWORD CreateMarker(const wchar_t* path, const OwnedEntries& owned, KernelHandle* handle) {
  WideText text;
  if (!ComposeMarker(owned, &text)) return ERROR_NOT_ENOUGH_MEMORY;
  // Sharing reading only: another setup that asks for DELETE sees it in use. Its attributes are
  // read when it is deleted.
  handle->Reset(CreateFileW(path, GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                            nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
  if (!handle->Valid()) return GetLastError();
  DWORD error = WriteAll(handle->Get(), text);
  if (error != ERROR_SUCCESS) {
    (void)DeleteThroughHandle(handle->Get());
    handle->Close();
  }
  return error;
}

MarkerFound ReadMarker(const wchar_t* path, OwnedEntries* owned, DWORD* error,
                       KernelHandle* marker) {
  *error = ERROR_SUCCESS;
  owned->known = false;
  DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return MarkerFound::kNone;
    *error = code;
    return MarkerFound::kError;
  }
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
    return MarkerFound::kForeign;
  }
  // Asking for DELETE fails while a running setup holds its marker open. It is held as such a
  // setup holds it, sharing reading only: a setup started meanwhile sees it in use.
  marker->Reset(OpenToDelete(path, GENERIC_READ, FILE_SHARE_READ, FILE_FLAG_OPEN_REPARSE_POINT));
  if (!marker->Valid()) {
    DWORD code = GetLastError();
    if (IsHeldError(code)) return MarkerFound::kInUse;
    *error = code;
    return MarkerFound::kError;
  }
  TextLines lines;
  if (lines.Read(marker->Get()) != ERROR_SUCCESS) return MarkerFound::kForeign;
  const wchar_t* line = nullptr;
  size_t length = 0;
  if (!lines.Next(&line, &length) || !LineIs(line, length, kMarkerLine)) {
    return MarkerFound::kForeign;
  }
  if (!lines.Next(&line, &length)) return MarkerFound::kOurs;  // a marker without the list
  if (!LineIs(line, length, kOwnedLine)) return MarkerFound::kForeign;
  owned->known = true;
  while (lines.Next(&line, &length)) {
    if (length == 0) continue;
    if (!IsPlainEntryName(line, length)) return MarkerFound::kForeign;
    if (!owned->names.Add(line, length)) {
      *error = ERROR_NOT_ENOUGH_MEMORY;
      return MarkerFound::kError;
    }
  }
  return MarkerFound::kOurs;
}
