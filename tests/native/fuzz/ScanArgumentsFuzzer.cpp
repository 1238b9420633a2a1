// Fuzzes the argument scan. The input is UTF-16 text in which each NUL ends an argument; the
// first argument stands for the program's own path. Each result is checked against a plain
// model of the documented rules.
#include <cstdint>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "FuzzInput.h"

namespace {

bool Has(const std::wstring& argument, const wchar_t* option) {
  return argument.find(option) != std::wstring::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::wstring units = WideUnits(data, size);
  std::vector<std::wstring> arguments(1);
  for (wchar_t unit : units) {
    if (unit == L'\0') {
      arguments.emplace_back();
    } else {
      arguments.back().push_back(unit);
    }
  }
  std::vector<const wchar_t*> pointers;
  for (const std::wstring& argument : arguments) pointers.push_back(argument.c_str());

  CommandLineOptions options = ScanArguments(static_cast<int>(pointers.size()), pointers.data());

  // The model: every option anywhere in arguments 1 and later; the first folder source wins.
  int unattended = 0, systemLevel = 0, emoji = 0, shortcuts = 0, noRegistry = 0, stillwren = 0,
      classic = 0;
  const wchar_t* folder = nullptr;
  int folderIsDefault = 0;
  const wchar_t* logFile = nullptr;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::wstring& argument = arguments[i];
    unattended |= Has(argument, L"--silent");
    if (folder == nullptr && !folderIsDefault && Has(argument, L"--path=") && argument.size() > 7) {
      folder = pointers[i] + 7;
    }
    if (Has(argument, L"--system-level")) {
      systemLevel = 1;
      if (folder == nullptr) folderIsDefault = 1;
    }
    size_t log = argument.find(L"--log=");
    if (logFile == nullptr && log != std::wstring::npos && log + 6 < argument.size()) {
      logFile = pointers[i] + log + 6;
    }
    emoji |= Has(argument, L"--install_emoji");
    shortcuts |= Has(argument, L"--shortcuts");
    noRegistry |= Has(argument, L"--no_registry_writes");
    stillwren |= Has(argument, L"--stillwren");
    classic |= Has(argument, L"--classic_theme");
  }

  FUZZ_CHECK(options.unattended == unattended);
  FUZZ_CHECK(options.systemLevel == systemLevel);
  FUZZ_CHECK(options.installEmojiFont == emoji);
  FUZZ_CHECK(options.createShortcuts == shortcuts);
  FUZZ_CHECK(options.noRegistryWrites == noRegistry);
  FUZZ_CHECK(options.stillwrenMode == stillwren);
  FUZZ_CHECK(options.classicTheme == classic);
  FUZZ_CHECK(options.folder == folder);
  FUZZ_CHECK(options.folderIsDefault == folderIsDefault);
  FUZZ_CHECK(!(options.folder != nullptr && options.folderIsDefault));
  FUZZ_CHECK(options.logFile == logFile);
  // A folder lies inside one of the examined arguments, before that argument's terminator.
  if (options.folder != nullptr) {
    bool inside = false;
    for (size_t i = 1; i < arguments.size(); ++i) {
      inside |= options.folder > pointers[i] &&
                options.folder < pointers[i] + arguments[i].size();
    }
    FUZZ_CHECK(inside);
  }
  return 0;
}
