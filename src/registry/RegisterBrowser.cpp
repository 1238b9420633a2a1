#include "registry/RegisterBrowser.h"

#include <iterator>

#include "common/BoundedString.h"
#include "common/Handles.h"
#include "registry/RegistryLayout.h"
#include "registry/RegistryPlace.h"
#include "registry/UninstallEntry.h"
#include "registry/ValueRows.h"

namespace {

using namespace layout;

// The ProgID, under HKEY_CLASSES_ROOT and again under Software\Classes of the registration root.
constexpr ValueRow kProgIdValues[] = {
    DefaultText(nullptr, L"Quorvella HTML Document"),
    DefaultFolderText(kDefaultIconKey, kIconText),
    DefaultFolderText(kOpenCommandKey, kOpenCommand),
};

// The client key writes its command before its icon.
constexpr ValueRow kClientValues[] = {
    DefaultText(nullptr, kProductName),
    DefaultFolderText(kOpenCommandKey, kOpenCommand),
    DefaultFolderText(kDefaultIconKey, kIconText),
};

constexpr ValueRow kCapabilitiesValues[] = {
    NamedText(L"ApplicationDescription",
              L"Quorvella is a web browser targetting legacy versions of Windows and has various "
              L"other important features."),
    NamedFolderText(L"ApplicationIcon", kIconText),
    NamedText(L"ApplicationName", kProductName),
};

constexpr ValueRow kFileAssociationValues[] = {
    NamedText(L".htm", kProgId),  NamedText(L".html", kProgId), NamedText(L".pdf", kProgId),
    NamedText(L".shtml", kProgId), NamedText(L".svg", kProgId), NamedText(L".webp", kProgId),
    NamedText(L".xht", kProgId),  NamedText(L".xhtml", kProgId),
};

constexpr ValueRow kStartMenuValues[] = {
    NamedText(L"StartMenuInternet", kClientName),
};

constexpr ValueRow kUrlAssociationValues[] = {
    NamedText(L"http", kProgId),   NamedText(L"https", kProgId), NamedText(L"irc", kProgId),
    NamedText(L"mailto", kProgId), NamedText(L"mms", kProgId),   NamedText(L"news", kProgId),
    NamedText(L"nntp", kProgId),   NamedText(L"sms", kProgId),   NamedText(L"smsto", kProgId),
    NamedText(L"snews", kProgId),  NamedText(L"tel", kProgId),   NamedText(L"urn", kProgId),
    NamedText(L"webcal", kProgId),
};

constexpr ValueRow kInstallInfoValues[] = {
    NamedFolderText(L"HideIconsCommand", kHideIconsCommand),
    NamedFolderText(L"ShowIconsCommand", kShowIconsCommand),
    NamedFolderText(L"ReinstallCommand", kReinstallCommand),
    NamedNumber(L"IconsVisible", 1),
};

// Points Default Programs at the Capabilities key, relative to the root.
const ValueRow kRegisteredApplicationsValues[] = {
    NamedText(kClientName, L"Software\\Clients\\StartMenuInternet\\Quorella\\Capabilities"),
};

// A key below the client key with the values it receives.
struct ClientSubkey {
  const wchar_t* subkey;
  const ValueRow* rows;
  size_t rowCount;
};

// All four are created before any of their values is written.
constexpr ClientSubkey kCapabilityKeys[] = {
    {kCapabilitiesKey, kCapabilitiesValues, std::size(kCapabilitiesValues)},
    {kFileAssociationsKey, kFileAssociationValues,
     std::size(kFileAssociationValues)},
    {kStartMenuKey, kStartMenuValues, std::size(kStartMenuValues)},
    {kUrlAssociationsKey, kUrlAssociationValues, std::size(kUrlAssociationValues)},
};

// The keys the writer creates are those the removal deletes: each one it names, directly or as
// the subkey of a default value, must be in the layout's list.
template <size_t N, size_t M>
constexpr bool NamesListedKeys(const ValueRow (&rows)[N], const wchar_t* const (&list)[M]) {
  for (const ValueRow& row : rows) {
    if (row.subkey != nullptr && !Lists(list, row.subkey)) return false;
  }
  return true;
}
template <size_t N, size_t M>
constexpr bool NamesListedKeys(const ClientSubkey (&keys)[N], const wchar_t* const (&list)[M]) {
  for (const ClientSubkey& key : keys) {
    if (!Lists(list, key.subkey)) return false;
  }
  return true;
}
static_assert(NamesListedKeys(kProgIdValues, kClassSubkeys), "add the key to kClassSubkeys");
static_assert(NamesListedKeys(kClientValues, kClientSubkeys), "add the key to kClientSubkeys");
static_assert(NamesListedKeys(kCapabilityKeys, kClientSubkeys), "add the key to kClientSubkeys");
static_assert(Lists(kClientSubkeys, kInstallInfoKey), "add the key to kClientSubkeys");

// Creates or opens `root`\`path`; reports the key when that fails.
bool CreateKey(HKEY root, const wchar_t* path, RegKey& key, WriteFailures* failures) {
  LONG result = RegCreateKeyW(root, path, key.Receive());
  if (result == ERROR_SUCCESS) return true;
  ReportKeyFailure(failures, root, path, result);
  return false;
}

// Creates or opens the client key, or `subkey` below it when one is given; `path` receives the
// key's path below `root`.
bool CreateClientKey(HKEY root, const wchar_t* subkey, wchar_t (&path)[MAX_PATH], RegKey& key,
                     WriteFailures* failures) {
  bool fit = subkey == nullptr
                 ? bounded::Compose(path, MAX_PATH, kClientKeyPrefix, kClientName)
                 : bounded::Compose(path, MAX_PATH, kClientKeyPrefix, kClientName, L"\\", subkey);
  if (!fit) {
    ReportKeyFailure(failures, root, path, ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  return CreateKey(root, path, key, failures);
}

}  // namespace

void RegisterBrowser(const wchar_t* targetFolder, const RegistryRoots& roots,
                     WriteFailures* failures) {
  const HKEY root = roots.registrationRoot;

  // The ProgID under HKEY_CLASSES_ROOT. Windows stores a key created there under
  // HKEY_LOCAL_MACHINE, which a standard user may not write. For the current user the run goes
  // on without it and does not count its failures: the same ProgID follows under
  // Software\Classes of the registration root and reports its own. From Windows 8 on that is
  // the user's own classes, which Windows merges into HKEY_CLASSES_ROOT; before, it is
  // HKEY_LOCAL_MACHINE's, the very place Windows would have stored this key. For all users
  // nothing is registered without this key.
  WriteFailures* classesRootFailures = roots.perUser ? nullptr : failures;
  RegKey classesRootProgId;
  if (CreateKey(HKEY_CLASSES_ROOT, kProgId, classesRootProgId, classesRootFailures)) {
    WriteValueRows({classesRootProgId.Get(), HKEY_CLASSES_ROOT, kProgId}, kProgIdValues,
                   targetFolder, kRegistrationTextCapacity, classesRootFailures);
  } else if (!roots.perUser) {
    return;
  }

  wchar_t progIdPath[MAX_PATH];
  RegKey progId;
  if (!bounded::Compose(progIdPath, MAX_PATH, kClassesPrefix, kProgId)) {
    ReportKeyFailure(failures, root, progIdPath, ERROR_FILENAME_EXCED_RANGE);
  } else if (CreateKey(root, progIdPath, progId, failures)) {
    WriteValueRows({progId.Get(), root, progIdPath}, kProgIdValues, targetFolder,
                   kRegistrationTextCapacity, failures);
  }

  // Without the client key neither the rest of it nor the Uninstall entry is written; the key
  // is the one failure reported.
  wchar_t clientPath[MAX_PATH];
  RegKey client;
  if (!CreateClientKey(root, nullptr, clientPath, client, failures)) return;
  WriteValueRows({client.Get(), root, clientPath}, kClientValues, targetFolder,
                 kRegistrationTextCapacity, failures);

  wchar_t capabilityPaths[std::size(kCapabilityKeys)][MAX_PATH];
  RegKey capabilityKeys[std::size(kCapabilityKeys)];
  for (size_t i = 0; i < std::size(kCapabilityKeys); ++i) {
    CreateClientKey(root, kCapabilityKeys[i].subkey, capabilityPaths[i], capabilityKeys[i],
                    failures);
  }
  for (size_t i = 0; i < std::size(kCapabilityKeys); ++i) {
    if (!capabilityKeys[i].Valid()) continue;
    WriteValueRows({capabilityKeys[i].Get(), root, capabilityPaths[i]}, kCapabilityKeys[i].rows,
                   kCapabilityKeys[i].rowCount, targetFolder, kRegistrationTextCapacity,
                   failures);
  }

  wchar_t installInfoPath[MAX_PATH];
  RegKey installInfo;
  if (CreateClientKey(root, kInstallInfoKey, installInfoPath, installInfo, failures)) {
    WriteValueRows({installInfo.Get(), root, installInfoPath}, kInstallInfoValues, targetFolder,
                   kRegistrationTextCapacity, failures);
  }

  WriteUninstallEntry(root, targetFolder, failures);

  // Opened, never created: the value is added only where Default Programs keeps its list, and
  // a root without that list is no failure.
  RegKey registeredApplications;
  LONG opened = RegOpenKeyW(roots.scopeRoot, kRegisteredApplicationsPath,
                            registeredApplications.Receive());
  if (opened == ERROR_SUCCESS) {
    WriteValueRows({registeredApplications.Get(), roots.scopeRoot, kRegisteredApplicationsPath},
                   kRegisteredApplicationsValues, targetFolder, kRegistrationTextCapacity,
                   failures);
  } else if (opened != ERROR_FILE_NOT_FOUND) {
    ReportKeyFailure(failures, roots.scopeRoot, kRegisteredApplicationsPath, opened);
  }
}
