#include "app/CommandLine.h"

#include <cwchar>

namespace {

// "--path=" is seven characters; the folder starts after the argument's first seven characters,
// wherever in the argument the option text was found.
constexpr size_t kPathOptionLength = 7;
const wchar_t kLogOption[] = L"--log=";

struct FlagOption {
  wchar_t text[21];  // in the row, not pointed to: the table needs no relocations
  int CommandLineOptions::*flag;
};

// The options that only switch a flag on, tested in this order after the folder options.
constexpr FlagOption kFlagOptions[] = {
    {L"--install_emoji", &CommandLineOptions::installEmojiFont},
    {L"--shortcuts", &CommandLineOptions::createShortcuts},
    {L"--no_registry_writes", &CommandLineOptions::noRegistryWrites},
    {L"--stillwren", &CommandLineOptions::stillwrenMode},
    {L"--classic_theme", &CommandLineOptions::classicTheme},
    {L"--no_message_boxes", &CommandLineOptions::noMessageBoxes},
};

bool Contains(const wchar_t* argument, const wchar_t* option) {
  return std::wcsstr(argument, option) != nullptr;
}

}  // namespace

CommandLineOptions ScanArguments(int count, const wchar_t* const* arguments) {
  CommandLineOptions options;
  for (int index = 1; index < count; ++index) {
    const wchar_t* argument = arguments[index];
    if (argument == nullptr) continue;
    if (Contains(argument, L"--silent")) options.unattended = 1;
    if (Contains(argument, L"--path=")) {
      if (std::wcslen(argument) <= kPathOptionLength) {
        options.emptyPath = 1;
      } else if (!options.HasFolder()) {
        options.folder = argument + kPathOptionLength;
      }
    }
    if (Contains(argument, L"--system-level")) {
      options.systemLevel = 1;
      if (!options.HasFolder()) options.folderIsDefault = 1;
    }
    const wchar_t* log = std::wcsstr(argument, kLogOption);
    if (log != nullptr && options.logFile == nullptr) {
      const wchar_t* file = log + (sizeof kLogOption / sizeof kLogOption[0] - 1);
      if (*file != L'\0') options.logFile = file;
    }
    for (const FlagOption& option : kFlagOptions) {
      if (Contains(argument, option.text)) options.*option.flag = 1;
    }
  }
  return options;
}
