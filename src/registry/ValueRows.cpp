/*
 * Writes a table of rows to an open key, choosing the data by each row's source and, for texts,
 * the registry call by whether the row has a name. The error code of each write comes back to the
 * loop, which reports a failure and goes on to the next row.
 */
#include "registry/ValueRows.h"

#include <cwchar>

#include "registry/RegistryPlace.h"

namespace {

LONG WriteText(HKEY key, const ValueRow& row, const wchar_t* text) {
  DWORD length = static_cast<DWORD>(std::wcslen(text));
  // RegSetValueW creates a missing subkey itself, so a row without a name needs no key opened for
  // it beforehand.
  if (row.name == nullptr) {
    // RegSetValueW stores the text with its terminator whatever size it is given.
    return RegSetValueW(key, row.subkey, REG_SZ, text, length * sizeof(wchar_t));
  }
  // RegSetValueExW stores just the bytes it is told to, so the terminator is counted here:
  // Quorvella has 9 characters and is stored as 20 bytes.
  return RegSetValueExW(key, row.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        (length + 1) * sizeof(wchar_t));
}

LONG WriteRow(HKEY key, const ValueRow& row, const wchar_t* targetFolder, size_t textCapacity) {
  switch (row.source) {
    case ValueSource::kText:
      return WriteText(key, row, row.text);
    case ValueSource::kFolder:
      return WriteText(key, row, targetFolder);
    case ValueSource::kFolderText: {
      wchar_t text[kMaxFolderTextCapacity];
      // A cut path or command would name another file: leave the value out instead.
      if (!ComposeFolderText(row.folderText, targetFolder, text, textCapacity)) {
        // At a capacity of 260, \chrome.exe takes 11 characters and the terminator one, so a
        // folder of 248 characters still fits and one of 249 ends here, before any registry call.
        return ERROR_FILENAME_EXCED_RANGE;
      }
      return WriteText(key, row, text);
    }
    case ValueSource::kNumber:
      return RegSetValueExW(key, row.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&row.number),
                            sizeof row.number);
  }
  return ERROR_INVALID_PARAMETER;
}

}  // namespace

void WriteValueRows(const OpenedKey& key, const ValueRow* rows, size_t rowCount,
                    const wchar_t* targetFolder, size_t textCapacity, WriteFailures* failures) {
  // WriteRow composes in a stack buffer of this size; a larger capacity would let the text run
  // past its end.
  if (textCapacity > kMaxFolderTextCapacity) textCapacity = kMaxFolderTextCapacity;
  for (size_t i = 0; i < rowCount; ++i) {
    LONG result = WriteRow(key.key, rows[i], targetFolder, textCapacity);
    if (result != ERROR_SUCCESS) {
      ReportValueFailure(failures, key.root, key.path, rows[i].subkey, rows[i].name, result);
    }
  }
}
