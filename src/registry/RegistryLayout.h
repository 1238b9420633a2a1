// Key and subkey names of the browser's registration, shared by the registration writer, the
// Uninstall entry, the removal of earlier registrations and the existing-install lookup, so that
// what is written, what is deleted and what is read back name the same keys.
//
// Registry key names compare without regard to case; the spellings below are the ones written.
#pragma once

namespace layout {

// The product name, shown to users and used as the Uninstall key's name.
constexpr wchar_t kProductName[] = L"Quorvella";
// The client key's name below StartMenuInternet: eight letters, not the product name.
constexpr wchar_t kClientName[] = L"Quorella";
// The one ProgID that every file and URL association names.
constexpr wchar_t kProgId[] = L"QuorvellaHTM";

// StartMenuInternet as the removal and the lookup open it to list the client keys.
constexpr wchar_t kStartMenuInternetPath[] = L"Software\\Clients\\StartMenuInternet";
// Front part of a client key's path; the client name follows.
constexpr wchar_t kClientKeyPrefix[] = L"SOFTWARE\\Clients\\StartMenuInternet\\";
// Front part of a class key's path below a root other than HKEY_CLASSES_ROOT.
constexpr wchar_t kClassesPrefix[] = L"Software\\Classes\\";

// Subkeys below a ProgID or client key.
constexpr wchar_t kDefaultIconKey[] = L"DefaultIcon";
constexpr wchar_t kShellKey[] = L"shell";
constexpr wchar_t kShellOpenKey[] = L"shell\\open";
constexpr wchar_t kOpenCommandKey[] = L"shell\\open\\command";

// Subkeys below the client key.
constexpr wchar_t kCapabilitiesKey[] = L"Capabilities";
constexpr wchar_t kFileAssociationsKey[] = L"Capabilities\\FileAssociations";
constexpr wchar_t kStartMenuKey[] = L"Capabilities\\StartMenu";
constexpr wchar_t kUrlAssociationsKey[] = L"Capabilities\\URLAssociations";
constexpr wchar_t kInstallInfoKey[] = L"InstallInfo";

// The Add/Remove Programs entry.
constexpr wchar_t kUninstallKeyPath[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvella";
// Default Programs' list of registered applications; opened, never created.
constexpr wchar_t kRegisteredApplicationsPath[] = L"SOFTWARE\\RegisteredApplications";

}  // namespace layout
