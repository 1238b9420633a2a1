// Turns fuzzer bytes into wide text as Windows holds it: each pair of bytes is one UTF-16 code
// unit, so the host's 32-bit wchar_t never sees values Windows could not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline std::wstring WideUnits(const uint8_t* data, size_t size) {
  std::wstring text;
  text.reserve(size / 2);
  for (size_t i = 0; i + 1 < size; i += 2) {
    text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
  }
  return text;
}

// Stops the fuzzer with a report naming the broken invariant.
#define FUZZ_CHECK(condition)                                                           \
  do {                                                                                  \
    if (!(condition)) {                                                                 \
      __builtin_fprintf(stderr, "invariant broken at %s:%d: %s\n", __FILE__, __LINE__, \
                        #condition);                                                    \
      __builtin_trap();                                                                 \
    }                                                                                   \
  } while (0)
