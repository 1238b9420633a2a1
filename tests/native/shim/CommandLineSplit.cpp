/*
 * Splits a command line into an argument array held in one heap block. The program name is read
 * first by its own rule, then blanks are skipped and arguments read in turn until the text ends.
 * Both readers take a cursor and return where they stopped, which is where the next step goes on.
 * The strings are gathered before the block is allocated because its size depends on their total
 * length.
 */
#include "shellapi.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The program name: up to the closing quote, or up to the first blank.
const wchar_t* ReadProgramName(const wchar_t* cursor, std::wstring* name) {
  if (*cursor == L'"') {
    ++cursor;
    while (*cursor != L'\0' && *cursor != L'"') name->push_back(*cursor++);
    if (*cursor == L'"') ++cursor;
  } else {
    while (*cursor != L'\0' && !IsBlank(*cursor)) name->push_back(*cursor++);
  }
  return cursor;
}

const wchar_t* ReadArgument(const wchar_t* cursor, std::wstring* argument) {
  bool quoted = false;
  while (*cursor != L'\0' && (quoted || !IsBlank(*cursor))) {
    if (*cursor == L'\\') {
      size_t backslashes = 0;
      while (*cursor == L'\\') {
        ++backslashes;
        ++cursor;
      }
      // Three backslashes and a quote give one backslash and a literal quote. With two, the cursor
      // stays on the quote, and the next pass of the loop lets it open or close a quoted part.
      if (*cursor == L'"') {
        argument->append(backslashes / 2, L'\\');
        if (backslashes % 2 == 1) {
          argument->push_back(L'"');
          ++cursor;
        }
      } else {
        argument->append(backslashes, L'\\');
      }
      continue;
    }
    if (*cursor == L'"') {
      ++cursor;
      // The pair leaves the quoted part open, so blanks after it still belong to the argument.
      if (quoted && *cursor == L'"') {
        argument->push_back(L'"');
        ++cursor;
      } else {
        quoted = !quoted;
      }
      continue;
    }
    argument->push_back(*cursor++);
  }
  return cursor;
}

}  // namespace

wchar_t** CommandLineToArgvW(const wchar_t* commandLine, int* count) {
  std::vector<std::wstring> arguments(1);
  const wchar_t* cursor = ReadProgramName(commandLine, &arguments[0]);
  for (;;) {
    while (IsBlank(*cursor)) ++cursor;
    if (*cursor == L'\0') break;
    // Added before reading, so an empty pair of quotes still yields an empty argument.
    arguments.emplace_back();
    cursor = ReadArgument(cursor, &arguments.back());
  }

  // The extra entry is the closing null pointer. Putting the pointers first keeps them aligned at
  // the start of the block.
  size_t pointerBytes = (arguments.size() + 1) * sizeof(wchar_t*);
  size_t textBytes = 0;
  for (const std::wstring& argument : arguments) textBytes += (argument.size() + 1) * sizeof(wchar_t);
  char* block = static_cast<char*>(std::malloc(pointerBytes + textBytes));
  if (block == nullptr) return nullptr;
  wchar_t** pointers = reinterpret_cast<wchar_t**>(block);
  wchar_t* text = reinterpret_cast<wchar_t*>(block + pointerBytes);
  for (size_t i = 0; i < arguments.size(); ++i) {
    pointers[i] = text;
    std::wmemcpy(text, arguments[i].c_str(), arguments[i].size() + 1);
    text += arguments[i].size() + 1;
  }
  pointers[arguments.size()] = nullptr;
  *count = static_cast<int>(arguments.size());
  return pointers;
}
