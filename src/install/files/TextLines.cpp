#include "install/files/TextLines.h"

#include "common/Handles.h"

namespace {

bool StartsWithBytes(const unsigned char* bytes, DWORD count, const char* prefix, DWORD length) {
  if (count < length) return false;
  for (DWORD i = 0; i < length; ++i) {
    if (bytes[i] != static_cast<unsigned char>(prefix[i])) return false;
  }
  return true;
}

bool IsTrailingBlank(wchar_t character) { return character == L' ' || character == L'\t'; }

}  // namespace

DWORD TextLines::Read(HANDLE file) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) return GetLastError();
  if (size.QuadPart > kLargestTextFile) return ERROR_FILE_TOO_LARGE;
  DWORD count = static_cast<DWORD>(size.QuadPart);
  if (count == 0) return ERROR_SUCCESS;
  HeapBlock block(HeapAlloc(GetProcessHeap(), 0, count));
  if (!block.Valid()) return ERROR_NOT_ENOUGH_MEMORY;
  DWORD read = 0;
  if (!ReadFile(file, block.Get(), count, &read, nullptr)) return GetLastError();
  if (read != count) return ERROR_HANDLE_EOF;
  const unsigned char* bytes = static_cast<const unsigned char*>(block.Get());

  if (StartsWithBytes(bytes, count, "\xFF\xFE", 2)) {
    if (count % 2 != 0) return ERROR_NO_UNICODE_TRANSLATION;
    size_t characters = (count - 2) / 2;
    const unsigned char* at = bytes + 2;
    for (size_t i = 0; i < characters; ++i) {
      wchar_t character = static_cast<wchar_t>(at[2 * i] | (at[2 * i + 1] << 8));
      if (!text_.Append(&character, 1)) return ERROR_NOT_ENOUGH_MEMORY;
    }
    return ERROR_SUCCESS;
  }
  DWORD skip = StartsWithBytes(bytes, count, "\xEF\xBB\xBF", 3) ? 3 : 0;
  int utf8Bytes = static_cast<int>(count - skip);
  if (utf8Bytes == 0) return ERROR_SUCCESS;
  const char* utf8 = reinterpret_cast<const char*>(bytes + skip);
  int characters = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, utf8Bytes, nullptr, 0);
  if (characters <= 0) return ERROR_NO_UNICODE_TRANSLATION;
  HeapBlock wide(HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(characters) * sizeof(wchar_t)));
  if (!wide.Valid()) return ERROR_NOT_ENOUGH_MEMORY;
  wchar_t* decoded = static_cast<wchar_t*>(wide.Get());
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, utf8Bytes, decoded, characters) !=
      characters) {
    return ERROR_NO_UNICODE_TRANSLATION;
  }
  return text_.Append(decoded, static_cast<size_t>(characters)) ? ERROR_SUCCESS
                                                                 : ERROR_NOT_ENOUGH_MEMORY;
}

bool TextLines::Next(const wchar_t** line, size_t* length) {
  size_t end = text_.Length();
  if (position_ >= end) return false;
  const wchar_t* text = text_.Get();
  size_t start = position_;
  size_t stop = start;
  while (stop < end && text[stop] != L'\n') ++stop;
  position_ = stop + 1;
  if (stop > start && text[stop - 1] == L'\r') --stop;
  while (stop > start && IsTrailingBlank(text[stop - 1])) --stop;
  *line = text + start;
  *length = stop - start;
  return true;
}

bool IsPlainEntryName(const wchar_t* name, size_t length) {
  if (length == 0) return false;
  if (name[0] == L'.' && (length == 1 || (length == 2 && name[1] == L'.'))) return false;
  for (size_t i = 0; i < length; ++i) {
    wchar_t character = name[i];
    if (character < 0x20) return false;
    switch (character) {
      case L'\\': case L'/': case L':': case L'*': case L'?': case L'"': case L'<': case L'>':
      case L'|':
        return false;
      default:
        break;
    }
  }
  return true;
}

bool LineIs(const wchar_t* line, size_t length, const wchar_t* text) {
  size_t i = 0;
  for (; i < length; ++i) {
    if (text[i] == L'\0' || line[i] != text[i]) return false;
  }
  return text[i] == L'\0';
}
