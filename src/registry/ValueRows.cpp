#include "registry/ValueRows.h"

#include <cwchar>

namespace {

void WriteText(HKEY key, const ValueRow& row, const wchar_t* text) {
  DWORD length = static_cast<DWORD>(std::wcslen(text));
  if (row.name == nullptr) {
    // RegSetValueW stores the text with its terminator whatever size it is given.
    RegSetValueW(key, row.subkey, REG_SZ, text, length * sizeof(wchar_t));
    return;
  }
  RegSetValueExW(key, row.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                 (length + 1) * sizeof(wchar_t));
}

}  // namespace

void WriteValueRows(HKEY key, const ValueRow* rows, size_t rowCount, const wchar_t* targetFolder,
                    size_t textCapacity) {
  if (textCapacity > kMaxFolderTextCapacity) textCapacity = kMaxFolderTextCapacity;
  for (size_t i = 0; i < rowCount; ++i) {
    const ValueRow& row = rows[i];
    switch (row.source) {
      case ValueSource::kText:
        WriteText(key, row, row.text);
        break;
      case ValueSource::kFolder:
        WriteText(key, row, targetFolder);
        break;
      case ValueSource::kFolderText: {
        wchar_t text[kMaxFolderTextCapacity];
        // A cut path or command would name another file: leave the value out instead.
        if (ComposeFolderText(row.folderText, targetFolder, text, textCapacity)) {
          WriteText(key, row, text);
        }
        break;
      }
      case ValueSource::kNumber:
        RegSetValueExW(key, row.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&row.number),
                       sizeof row.number);
        break;
    }
  }
}
