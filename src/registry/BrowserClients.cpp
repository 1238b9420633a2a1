#include "registry/BrowserClients.h"

#include "common/Handles.h"
#include "registry/ClientNameMatch.h"
#include "registry/RegistryLayout.h"

namespace {

// Any key name and its terminator: the registry allows names of up to 255 characters.
constexpr DWORD kNameCapacity = 256;

}  // namespace

bool ForEachBrowserClient(HKEY root, BrowserClientVisit visit, void* context) {
  RegKey startMenu;
  if (RegOpenKeyExW(root, layout::kStartMenuInternetPath, 0, KEY_READ, startMenu.Receive()) !=
      ERROR_SUCCESS) {
    return false;
  }
  wchar_t clientName[kNameCapacity];
  DWORD index = 0;
  for (;;) {
    DWORD size = kNameCapacity;
    LONG result = RegEnumKeyExW(startMenu.Get(), index, clientName, &size, nullptr, nullptr,
                                nullptr, nullptr);
    // A name too long for the buffer is another program's, not the end of the list.
    if (result == ERROR_MORE_DATA) {
      ++index;
      continue;
    }
    if (result != ERROR_SUCCESS) break;
    if (!IsBrowserClientName(clientName)) {
      ++index;
      continue;
    }
    ClientWalk next = visit(startMenu.Get(), clientName, context);
    if (next == ClientWalk::kStop) break;
    // A removed subkey's place is taken by the next one, which is visited at the same index.
    if (next == ClientWalk::kNext) ++index;
  }
  return true;
}
