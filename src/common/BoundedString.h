// Bounded text building in fixed wide-character buffers.
//
// Every function takes the buffer's full capacity in characters (terminator included), never
// writes past it, always leaves the buffer terminated when the capacity is at least 1, and
// returns true only when the whole text fit. On false the buffer holds the text cut at the
// buffer's end, so a caller for whom a cut text would be wrong can refuse instead.
//
// These helpers make no Windows calls so that they also build and test with the host compiler.
#pragma once

#include <cstddef>
#include <cwchar>
#include <initializer_list>

namespace bounded {

// Length of `text`, but reading at most `limit` characters. Returns `limit` when no terminator
// lies within the first `limit` characters.
inline size_t LengthWithin(const wchar_t* text, size_t limit) {
  size_t length = 0;
  while (length < limit && text[length] != L'\0') ++length;
  return length;
}

// Appends `text` to the terminated string in `buffer`.
[[nodiscard]] inline bool Append(wchar_t* buffer, size_t capacity, const wchar_t* text) {
  if (capacity == 0) return false;
  size_t used = LengthWithin(buffer, capacity);
  if (used == capacity) {  // no terminator at all: repair by cutting at the end
    buffer[capacity - 1] = L'\0';
    return false;
  }
  while (*text != L'\0') {
    if (used + 1 >= capacity) {
      buffer[used] = L'\0';
      return false;
    }
    buffer[used++] = *text++;
  }
  buffer[used] = L'\0';
  return true;
}

// Replaces the content of `buffer` with `text`.
[[nodiscard]] inline bool Copy(wchar_t* buffer, size_t capacity, const wchar_t* text) {
  if (capacity == 0) return false;
  buffer[0] = L'\0';
  return Append(buffer, capacity, text);
}

// Copy of the concatenation of up to four pieces; null pieces are skipped.
[[nodiscard]] inline bool Compose(wchar_t* buffer, size_t capacity, const wchar_t* first, const wchar_t* second,
                    const wchar_t* third = nullptr, const wchar_t* fourth = nullptr) {
  bool fit = Copy(buffer, capacity, first ? first : L"");
  for (const wchar_t* piece : {second, third, fourth}) {
    if (piece != nullptr) fit = Append(buffer, capacity, piece) && fit;
  }
  return fit;
}

// Template form that takes the capacity from an array.
template <size_t N>
[[nodiscard]] bool Copy(wchar_t (&buffer)[N], const wchar_t* text) {
  return Copy(buffer, N, text);
}
template <size_t N>
[[nodiscard]] bool Append(wchar_t (&buffer)[N], const wchar_t* text) {
  return Append(buffer, N, text);
}

}  // namespace bounded
