#include "registry/FindExistingInstallDir.h"

#include <windows.h>

#include "common/BoundedString.h"
#include "common/Handles.h"
#include "registry/BrowserClients.h"
#include "registry/RegistryLayout.h"

namespace {

// What the command read is given. A stored command of exactly this size comes back without a
// terminator; the buffer's spare character supplies one.
constexpr LONG kCommandBytes = 520;
constexpr size_t kCommandCharacters = kCommandBytes / sizeof(wchar_t);

struct Search {
  WideText* folder;
  bool commandRead;
};

// The folder part of a command of `length` characters: after an opening double quote, up to
// the last backslash. The registration's open command is a quote, the folder, "\chrome.exe", a
// quote and switches without a backslash, so its last backslash ends the folder.
void TakeFolder(const wchar_t* command, size_t length, WideText* folder) {
  size_t start = length > 0 && command[0] == L'"' ? 1 : 0;
  size_t end = start;  // no backslash: an empty folder
  for (size_t i = start; i < length; ++i) {
    if (command[i] == L'\\') end = i;
  }
  folder->Append(command + start, end - start);
}

// A visit of the search: a client whose open command can be read ends it.
ClientWalk TakeFolderOfClient(HKEY startMenu, const wchar_t* clientName, void* context) {
  RegKey client;
  if (RegOpenKeyExW(startMenu, clientName, 0, KEY_READ, client.Receive()) != ERROR_SUCCESS) {
    return ClientWalk::kNext;
  }
  wchar_t command[kCommandCharacters + 1] = {};
  LONG size = kCommandBytes;
  if (RegQueryValueW(client.Get(), layout::kOpenCommandKey, command, &size) != ERROR_SUCCESS) {
    return ClientWalk::kNext;
  }
  Search& search = *static_cast<Search*>(context);
  search.commandRead = true;
  TakeFolder(command, bounded::LengthWithin(command, kCommandCharacters), search.folder);
  return ClientWalk::kStop;
}

}  // namespace

bool FindExistingInstallDir(WideText* folder, HKEY* foundUnder) {
  folder->Truncate(0);
  Search search = {folder, false};
  HKEY root = HKEY_CURRENT_USER;
  ForEachBrowserClient(root, TakeFolderOfClient, &search);
  if (!search.commandRead) {
    root = HKEY_LOCAL_MACHINE;
    ForEachBrowserClient(root, TakeFolderOfClient, &search);
  }
  if (!search.commandRead || folder->Failed()) {
    folder->Truncate(0);
    return false;
  }
  if (foundUnder != nullptr) *foundUnder = root;
  return true;
}
