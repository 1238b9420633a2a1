// A growable wide-character string on the process heap, for texts with no fixed bound: the
// paths of tree walks and registry deletions, and message texts.
//
// It needs no C++ runtime library, so the setup program links none. When memory runs out an
// append stops and Failed() turns true; the text then holds what was appended before, and a
// caller for whom an incomplete text would be wrong tests Failed() before using it.
#pragma once

#include <windows.h>

#include <cstddef>

class WideText {
 public:
  WideText() = default;
  explicit WideText(const wchar_t* text) { Append(text); }
  explicit WideText(const char* ascii) { Append(ascii); }
  WideText(const WideText&) = delete;
  WideText& operator=(const WideText&) = delete;
  ~WideText();

  // Appends `length` characters of `text` (which need not be terminated).
  bool Append(const wchar_t* text, size_t length);
  bool Append(const wchar_t* text);
  bool Append(const WideText& text) { return Append(text.Get(), text.Length()); }
  // Appends ASCII text, each character widened as it is: for the program's own texts, which
  // take half the room kept narrow.
  bool Append(const char* ascii);
  // Appends the value in decimal: no sign, no leading zeros, no grouping ("0" for zero).
  bool AppendDecimal(unsigned long value);
  // Cuts the text to `length` characters; a longer length changes nothing.
  void Truncate(size_t length);

  // Never null: an empty text reads as "".
  const wchar_t* Get() const { return buffer_ != nullptr ? buffer_ : L""; }
  size_t Length() const { return length_; }
  bool Failed() const { return failed_; }

 private:
  bool Reserve(size_t length);

  wchar_t* buffer_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = 0;  // characters, terminator included
  bool failed_ = false;
};
