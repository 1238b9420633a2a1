// The walk over the browser's client keys below StartMenuInternet, shared by the removal of
// earlier registrations and the existing-install lookup.
#pragma once

#include <windows.h>

// What the walk does after a visit.
enum class ClientWalk {
  kNext,     // go on with the subkey after the visited one
  kRemoved,  // the visited subkey is gone and the next one has taken its place in the list
  kStop,     // end the walk
};

// Called with the open StartMenuInternet key, one matching client name (terminated, valid only
// for the call) and the context given to ForEachBrowserClient.
using BrowserClientVisit = ClientWalk (*)(HKEY startMenu, const wchar_t* clientName,
                                          void* context);

// Opens "Software\Clients\StartMenuInternet" below `root` for reading and calls `visit` for each
// subkey whose name matches the browser (IsBrowserClientName), in enumeration order, until the
// list ends or a visit says kStop. A subkey name that does not fit the registry's limit of 255
// characters is stepped over, not taken for the end of the list; any other failure to enumerate
// ends the walk. Returns false when the key cannot be opened (nothing is visited then).
bool ForEachBrowserClient(HKEY root, BrowserClientVisit visit, void* context);
