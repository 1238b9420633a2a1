// The browser's registration as Windows should hold it after an install into `folder`, written
// out by hand, group by group, but for the version, which is the product's one constant (a
// release changes it). Lines as ReadTree gives them, relative to each group's key.
#pragma once

#include <string>

#include "registry/RegistryRoots.h"
#include "registry/RegistryTree.h"

namespace registry_test {

// Where each group's key lies below its root.
constexpr wchar_t kProgIdKey[] = L"QuorvellaHTM";                                // HKCR
constexpr wchar_t kClassesProgIdKey[] = L"Software\\Classes\\QuorvellaHTM";      // reg. root
constexpr wchar_t kClientKey[] = L"SOFTWARE\\Clients\\StartMenuInternet\\Quorella";
constexpr wchar_t kUninstallKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvella";
constexpr wchar_t kRegisteredApplicationsKey[] = L"SOFTWARE\\RegisteredApplications";
constexpr wchar_t kStartMenuInternetKey[] = L"SOFTWARE\\Clients\\StartMenuInternet";

// The roots of the three arrangements an install can have, as the install computes them.
inline const RegistryRoots kPerUserRoots = ComputeRegistryRoots(true, 9200);  // from Windows 8 on
inline const RegistryRoots kPerUserWindows7Roots = ComputeRegistryRoots(true, 7601);
inline const RegistryRoots kAllUsersRoots = ComputeRegistryRoots(false, 9200);

Lines ExpectedProgId(const std::wstring& folder);     // groups A and B
Lines ExpectedClient(const std::wstring& folder);     // groups C, D and E
Lines ExpectedUninstall(const std::wstring& folder);  // group F
Lines ExpectedRegisteredApplicationsValue();          // group G

// Everything below one root when it holds groups B to F (and G when `withG`), the key paths
// relative to the root; RegisteredApplications, when `withG`, holding nothing else.
Lines ExpectedRegistrationRoot(const std::wstring& folder, bool withG);

}  // namespace registry_test
