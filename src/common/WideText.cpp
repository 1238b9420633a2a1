/*
 * Keeps one terminated heap buffer that at least doubles whenever it must grow. Each append
 * reserves room before it copies and moves the length last, so a refused append leaves the old
 * text whole. A failed allocation sets a flag that stops every later append.
 */
#include "common/WideText.h"

#include <cwchar>

WideText::~WideText() {
  if (buffer_ != nullptr) HeapFree(GetProcessHeap(), 0, buffer_);
}

// Room includes the terminator: 63 characters fit the first 64, while 64 characters take 128.
bool WideText::Reserve(size_t length) {
  if (failed_) return false;
  if (length < capacity_) return true;
  size_t capacity = capacity_ < 64 ? 64 : capacity_;
  while (capacity <= length) {
    if (capacity > (static_cast<size_t>(-1) / sizeof(wchar_t)) / 2) {
      failed_ = true;
      return false;
    }
    capacity *= 2;
  }
  HANDLE heap = GetProcessHeap();
  void* grown = buffer_ == nullptr ? HeapAlloc(heap, 0, capacity * sizeof(wchar_t))
                                   : HeapReAlloc(heap, 0, buffer_, capacity * sizeof(wchar_t));
  // A failed HeapReAlloc leaves the old block valid, so buffer_ keeps it.
  if (grown == nullptr) {
    failed_ = true;
    return false;
  }
  buffer_ = static_cast<wchar_t*>(grown);
  capacity_ = capacity;
  return true;
}

bool WideText::Append(const wchar_t* text, size_t length) {
  if (length > static_cast<size_t>(-1) - length_ - 1 || !Reserve(length_ + length)) return false;
  for (size_t i = 0; i < length; ++i) buffer_[length_ + i] = text[i];
  length_ += length;
  buffer_[length_] = L'\0';
  return true;
}

bool WideText::Append(const wchar_t* text) { return Append(text, std::wcslen(text)); }

bool WideText::Append(const char* ascii) {
  size_t length = 0;
  while (ascii[length] != '\0') ++length;
  if (length > static_cast<size_t>(-1) - length_ - 1 || !Reserve(length_ + length)) return false;
  for (size_t i = 0; i < length; ++i) {
    // Without the unsigned step, a signed char of 0xE9 would widen to 0xFFE9.
    buffer_[length_ + i] = static_cast<wchar_t>(static_cast<unsigned char>(ascii[i]));
  }
  length_ += length;
  buffer_[length_] = L'\0';
  return true;
}

bool WideText::AppendDecimal(unsigned long value) {
  wchar_t digits[24];
  size_t count = 0;
  // Digits come lowest first, 120 as 0, 2, 1; testing afterwards gives zero its one digit.
  do {
    digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
    value /= 10;
  } while (value != 0);
  wchar_t reversed[24];
  for (size_t i = 0; i < count; ++i) reversed[i] = digits[count - 1 - i];
  return Append(reversed, count);
}

void WideText::Truncate(size_t length) {
  if (length >= length_) return;
  length_ = length;
  buffer_[length_] = L'\0';
}
