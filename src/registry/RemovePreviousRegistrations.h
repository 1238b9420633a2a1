// Deletes the registry keys that earlier registrations of the browser left behind.
#pragma once

// For every client key below StartMenuInternet of HKEY_CURRENT_USER and of HKEY_LOCAL_MACHINE
// whose name matches the browser (IsBrowserClientName), deletes its client key layout and the
// class key bearing its name under Software\Classes of the same root; for those found under
// HKEY_LOCAL_MACHINE also the class key of that name under HKEY_CLASSES_ROOT. Then deletes the
// Uninstall entry under HKEY_LOCAL_MACHINE, unless neither StartMenuInternet key could be opened.
// Every subkey of StartMenuInternet is looked at, whatever the length of the names before it.
// Only keys without subkeys of their own are deleted; the ProgID keys, the RegisteredApplications
// value and an Uninstall entry under HKEY_CURRENT_USER stay. Best effort; reports nothing.
void RemovePreviousRegistrations();
