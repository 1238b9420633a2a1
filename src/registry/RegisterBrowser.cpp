#include "registry/RegisterBrowser.h"

#include <iterator>

#include "common/BoundedString.h"
#include "common/Handles.h"
#include "registry/RegistryLayout.h"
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

bool CreateKey(HKEY parent, const wchar_t* path, RegKey& key) {
  return RegCreateKeyW(parent, path, key.Receive()) == ERROR_SUCCESS;
}

// Creates or opens the client key, or `subkey` below it when one is given.
bool CreateClientKey(HKEY root, const wchar_t* subkey, RegKey& key) {
  wchar_t path[MAX_PATH];
  bool fit = subkey == nullptr
                 ? bounded::Compose(path, MAX_PATH, kClientKeyPrefix, kClientName)
                 : bounded::Compose(path, MAX_PATH, kClientKeyPrefix, kClientName, L"\\", subkey);
  return fit && CreateKey(root, path, key);
}

}  // namespace

void RegisterBrowser(const wchar_t* targetFolder, HKEY registrationRoot, HKEY scopeRoot) {
  // First gate: without the ProgID under HKEY_CLASSES_ROOT nothing is registered.
  RegKey classesRootProgId;
  if (!CreateKey(HKEY_CLASSES_ROOT, kProgId, classesRootProgId)) return;
  WriteValueRows(classesRootProgId.Get(), kProgIdValues, targetFolder, kRegistrationTextCapacity);

  wchar_t progIdPath[MAX_PATH];
  RegKey progId;
  if (bounded::Compose(progIdPath, MAX_PATH, kClassesPrefix, kProgId) &&
      CreateKey(registrationRoot, progIdPath, progId)) {
    WriteValueRows(progId.Get(), kProgIdValues, targetFolder, kRegistrationTextCapacity);
  }

  // Second gate: without the client key neither the rest of it nor the Uninstall entry is
  // written.
  RegKey client;
  if (!CreateClientKey(registrationRoot, nullptr, client)) return;
  WriteValueRows(client.Get(), kClientValues, targetFolder, kRegistrationTextCapacity);

  RegKey capabilityKeys[std::size(kCapabilityKeys)];
  for (size_t i = 0; i < std::size(kCapabilityKeys); ++i) {
    CreateClientKey(registrationRoot, kCapabilityKeys[i].subkey, capabilityKeys[i]);
  }
  for (size_t i = 0; i < std::size(kCapabilityKeys); ++i) {
    if (!capabilityKeys[i].Valid()) continue;
    WriteValueRows(capabilityKeys[i].Get(), kCapabilityKeys[i].rows, kCapabilityKeys[i].rowCount,
                   targetFolder, kRegistrationTextCapacity);
  }

  RegKey installInfo;
  if (CreateClientKey(registrationRoot, kInstallInfoKey, installInfo)) {
    WriteValueRows(installInfo.Get(), kInstallInfoValues, targetFolder, kRegistrationTextCapacity);
  }

  WriteUninstallEntry(registrationRoot, targetFolder);

  // Opened, never created: the value is added only where Default Programs keeps its list.
  RegKey registeredApplications;
  if (RegOpenKeyW(scopeRoot, kRegisteredApplicationsPath, registeredApplications.Receive()) ==
      ERROR_SUCCESS) {
    WriteValueRows(registeredApplications.Get(), kRegisteredApplicationsValues, targetFolder,
                   kRegistrationTextCapacity);
  }
}
