// Small text files that setup writes and that people may open and save again in an editor: the
// install record and the marker. They are read the way editors write text.
#pragma once

#include <windows.h>

#include <cstddef>

#include "common/WideText.h"

// Far more than any of them needs; a larger file is no such file.
constexpr DWORD kLargestTextFile = 4 * 1024 * 1024;

// The lines of one text file, read whole.
class TextLines {
 public:
  // Reads all of the open `file`: UTF-8 with or without a byte order mark, or UTF-16 LE with
  // one. Returns ERROR_SUCCESS, ERROR_FILE_TOO_LARGE, ERROR_NO_UNICODE_TRANSLATION for bytes
  // that are neither, or the error of the read.
  DWORD Read(HANDLE file);

  // The next line, without its line end (LF or CR LF) and without blanks and tabs at its end,
  // borrowed until the object goes; false after the last. An empty file has no line.
  bool Next(const wchar_t** line, size_t* length);

 private:
  WideText text_;
  size_t position_ = 0;
};

// True when `name` (`length` characters) is a plain name of an entry directly in a folder:
// not empty, not "." or "..", no separator, drive, stream, wildcard or control character.
bool IsPlainEntryName(const wchar_t* name, size_t length);

// True when the line is exactly `text`.
bool LineIs(const wchar_t* line, size_t length, const wchar_t* text);
