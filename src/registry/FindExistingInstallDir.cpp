#include "registry/FindExistingInstallDir.h"

#include <windows.h>

#include "common/BoundedString.h"
#include "common/Handles.h"
#include "registry/BrowserClients.h"
#include "registry/RegistryLayout.h"

namespace {

// The result block, which the command read may fill entirely: a stored command of exactly 520
// bytes comes back without a terminator.
constexpr LONG kCommandBytes = 520;
constexpr size_t kCommandCharacters = kCommandBytes / sizeof(wchar_t);

// The open command of the client `clientName` below `startMenu` in a new heap block, or null
// when the key can't be opened, the command can't be read or doesn't fit.
wchar_t* ReadOpenCommand(HKEY startMenu, const wchar_t* clientName) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(startMenu, clientName, 0, KEY_READ, &opened) != ERROR_SUCCESS) return nullptr;
  RegKey client(opened);
  HeapBlock block(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, kCommandBytes));
  if (block.Get() == nullptr) return nullptr;
  LONG size = kCommandBytes;
  if (RegQueryValueW(client.Get(), layout::kOpenCommandKey, static_cast<wchar_t*>(block.Get()),
                     &size) != ERROR_SUCCESS) {
    return nullptr;
  }
  return static_cast<wchar_t*>(block.Release());
}

// A visit of the search: the client's open command, when it can be read, ends the walk.
ClientWalk ReadCommandOf(HKEY startMenu, const wchar_t* clientName, void* context) {
  wchar_t*& found = *static_cast<wchar_t**>(context);
  found = ReadOpenCommand(startMenu, clientName);
  return found != nullptr ? ClientWalk::kStop : ClientWalk::kNext;
}

}  // namespace

wchar_t* FindExistingInstallDir() {
  wchar_t* command = nullptr;
  ForEachBrowserClient(HKEY_CURRENT_USER, ReadCommandOf, &command);
  if (command == nullptr) ForEachBrowserClient(HKEY_LOCAL_MACHINE, ReadCommandOf, &command);
  if (command == nullptr) return nullptr;

  // The open command is a quote, the folder, "\chrome.exe" and switches without a backslash:
  // cutting at the last backslash leaves the quote and the folder. The search stays within the
  // block, which may hold no terminator, and the cut always puts one inside it.
  size_t length = bounded::LengthWithin(command, kCommandCharacters);
  size_t lastBackslash = 0;
  for (size_t i = 0; i < length; ++i) {
    if (command[i] == L'\\') lastBackslash = i;
  }
  command[lastBackslash] = L'\0';
  return command;
}
