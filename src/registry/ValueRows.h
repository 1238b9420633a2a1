// Registry values written as tables of rows by one loop.
#pragma once

#include <windows.h>

#include <cstddef>

#include "common/WriteFailures.h"
#include "registry/RegistrationTexts.h"

enum class ValueSource {
  kText,        // `text`, a fixed REG_SZ
  kFolderText,  // `folderText` around the target folder, REG_SZ
  kFolder,      // the target folder itself, whole, REG_SZ
  kNumber,      // `number`, REG_DWORD
};

// One value. A row without a name sets the default value of `subkey` below the key (of the key
// itself when `subkey` is null) through RegSetValueW; a named row sets the value of the key.
struct ValueRow {
  const wchar_t* subkey;
  const wchar_t* name;
  const wchar_t* text;
  FolderText folderText;
  ValueSource source;  // beside `number`, so that the two share one pointer's room
  DWORD number;
};

constexpr ValueRow DefaultText(const wchar_t* subkey, const wchar_t* text) {
  return {subkey, nullptr, text, {nullptr, nullptr}, ValueSource::kText, 0};
}
constexpr ValueRow DefaultFolderText(const wchar_t* subkey, FolderText folderText) {
  return {subkey, nullptr, nullptr, folderText, ValueSource::kFolderText, 0};
}
constexpr ValueRow NamedText(const wchar_t* name, const wchar_t* text) {
  return {nullptr, name, text, {nullptr, nullptr}, ValueSource::kText, 0};
}
constexpr ValueRow NamedFolderText(const wchar_t* name, FolderText folderText) {
  return {nullptr, name, nullptr, folderText, ValueSource::kFolderText, 0};
}
constexpr ValueRow NamedFolder(const wchar_t* name) {
  return {nullptr, name, nullptr, {nullptr, nullptr}, ValueSource::kFolder, 0};
}
constexpr ValueRow NamedNumber(const wchar_t* name, DWORD number) {
  return {nullptr, name, nullptr, {nullptr, nullptr}, ValueSource::kNumber, number};
}

// Largest capacity, in characters with the terminator, a folder text may be composed in.
constexpr size_t kMaxFolderTextCapacity = 516;

// An open key and the name it is reported by: its root and its path below the root.
struct OpenedKey {
  HKEY key;
  HKEY root;
  const wchar_t* path;
};

// Writes the rows into `key` in order. Text values are stored with their terminating null
// counted. A folder text is composed in `textCapacity` characters (at most
// kMaxFolderTextCapacity); one that would not fit is left out rather than stored cut, and
// reported with ERROR_FILENAME_EXCED_RANGE. A value that cannot be written is reported to
// `failures` (may be null) with its error, and the next one is written.
void WriteValueRows(const OpenedKey& key, const ValueRow* rows, size_t rowCount,
                    const wchar_t* targetFolder, size_t textCapacity, WriteFailures* failures);

template <size_t N>
void WriteValueRows(const OpenedKey& key, const ValueRow (&rows)[N], const wchar_t* targetFolder,
                    size_t textCapacity, WriteFailures* failures) {
  WriteValueRows(key, rows, N, targetFolder, textCapacity, failures);
}
