// Key and subkey names of the browser's registration, shared by the registration writer, the
// Uninstall entry, the removal of earlier registrations and the existing-install lookup, so that
// what is written, what is deleted and what is read back name the same keys.
//
// Registry key names compare without regard to case; the spellings below are the ones written.
#pragma once

#include <cstddef>

namespace layout {

// The product name, shown to users and used as the Uninstall key's name.
inline constexpr wchar_t kProductName[] = L"Quorvella";
// The client key's name below StartMenuInternet: eight letters, not the product name.
inline constexpr wchar_t kClientName[] = L"Quorella";
// The one ProgID that every file and URL association names.
inline constexpr wchar_t kProgId[] = L"QuorvellaHTM";

// StartMenuInternet as the removal and the lookup open it to list the client keys.
inline constexpr wchar_t kStartMenuInternetPath[] = L"Software\\Clients\\StartMenuInternet";
// Front part of a client key's path; the client name follows.
inline constexpr wchar_t kClientKeyPrefix[] = L"SOFTWARE\\Clients\\StartMenuInternet\\";
// Front part of a class key's path below a root other than HKEY_CLASSES_ROOT.
inline constexpr wchar_t kClassesPrefix[] = L"Software\\Classes\\";

// Subkeys below a class or client key.
inline constexpr wchar_t kDefaultIconKey[] = L"DefaultIcon";
inline constexpr wchar_t kShellKey[] = L"shell";
inline constexpr wchar_t kShellOpenKey[] = L"shell\\open";
inline constexpr wchar_t kOpenCommandKey[] = L"shell\\open\\command";

// Subkeys below the client key.
inline constexpr wchar_t kCapabilitiesKey[] = L"Capabilities";
inline constexpr wchar_t kFileAssociationsKey[] = L"Capabilities\\FileAssociations";
inline constexpr wchar_t kStartMenuKey[] = L"Capabilities\\StartMenu";
inline constexpr wchar_t kUrlAssociationsKey[] = L"Capabilities\\URLAssociations";
inline constexpr wchar_t kInstallInfoKey[] = L"InstallInfo";

// Every key below the client key that the registration creates, each listed before its parent
// (the shell keys are created on the way to the command). The removal deletes them in this
// order, since RegDeleteKeyW removes only keys without subkeys, and then the client key itself;
// the writer checks at compile time that it creates no key missing here.
inline constexpr const wchar_t* kClientSubkeys[] = {
    kFileAssociationsKey, kStartMenuKey,   kUrlAssociationsKey, kCapabilitiesKey,
    kDefaultIconKey,      kInstallInfoKey, kOpenCommandKey,     kShellOpenKey,
    kShellKey,
};

// The same for a class key: the ProgID that the registration writes, and the class keys named
// after a client that the removal deletes.
inline constexpr const wchar_t* kClassSubkeys[] = {kDefaultIconKey, kOpenCommandKey, kShellOpenKey,
                                             kShellKey};

// Whether `list`, from position `from` on, names the key whose name is the first `length`
// characters of `name`, spelled the same way.
template <size_t N>
constexpr bool ListsFrom(const wchar_t* const (&list)[N], size_t from, const wchar_t* name,
                         size_t length) {
  for (size_t i = from; i < N; ++i) {
    size_t same = 0;
    while (same < length && list[i][same] == name[same]) ++same;
    if (same == length && list[i][length] == L'\0') return true;
  }
  return false;
}

// Whether `list` names `name`; the registration writer checks its own keys with it.
template <size_t N>
constexpr bool Lists(const wchar_t* const (&list)[N], const wchar_t* name) {
  size_t length = 0;
  while (name[length] != L'\0') ++length;
  return ListsFrom(list, 0, name, length);
}

// Whether every key on the path to each listed key is listed too, after it.
template <size_t N>
constexpr bool ListsDeepestFirst(const wchar_t* const (&list)[N]) {
  for (size_t i = 0; i < N; ++i) {
    for (size_t end = 0; list[i][end] != L'\0'; ++end) {
      if (list[i][end] == L'\\' && !ListsFrom(list, i + 1, list[i], end)) return false;
    }
  }
  return true;
}

static_assert(ListsDeepestFirst(kClientSubkeys), "list every client subkey before its parents");
static_assert(ListsDeepestFirst(kClassSubkeys), "list every class subkey before its parents");

// The Add/Remove Programs entry.
inline constexpr wchar_t kUninstallKeyPath[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvella";
// Default Programs' list of registered applications; opened, never created.
inline constexpr wchar_t kRegisteredApplicationsPath[] = L"SOFTWARE\\RegisteredApplications";

}  // namespace layout
