/*
 * Composes the place of a failed registry write as text and passes it with the error code to the
 * failure list. Both report functions return before composing anything when there is no list, and
 * both build the key's name through AppendKeyName, which takes the root's spelling from
 * RegistryRootName.
 */
#include "registry/RegistryPlace.h"

#include <initializer_list>

#include "common/WideText.h"

// Compares handle values, so only the predefined roots match; a handle obtained by opening a key
// gets the general phrase.
const wchar_t* RegistryRootName(HKEY root) {
  if (root == HKEY_CLASSES_ROOT) return L"HKEY_CLASSES_ROOT";
  if (root == HKEY_CURRENT_USER) return L"HKEY_CURRENT_USER";
  if (root == HKEY_LOCAL_MACHINE) return L"HKEY_LOCAL_MACHINE";
  if (root == HKEY_USERS) return L"HKEY_USERS";
  if (root == HKEY_CURRENT_CONFIG) return L"HKEY_CURRENT_CONFIG";
  return L"the registry";
}

void AppendKeyName(WideText* text, HKEY root, const wchar_t* path, const wchar_t* subkey) {
  text->Append(RegistryRootName(root));
  for (const wchar_t* part : {path, subkey}) {
    // With path QuorvellaHTM and a null subkey the name ends as HKEY_CLASSES_ROOT\QuorvellaHTM,
    // without a trailing backslash.
    if (part == nullptr || *part == L'\0') continue;
    text->Append(L"\\");
    text->Append(part);
  }
}

void ReportKeyFailure(WriteFailures* failures, HKEY root, const wchar_t* path, LONG error) {
  if (failures == nullptr) return;
  WideText name;
  AppendKeyName(&name, root, path, nullptr);
  // Without memory for the whole name, the part that was composed still tells where.
  failures->Add(name.Get(), static_cast<DWORD>(error));
}

void ReportValueFailure(WriteFailures* failures, HKEY root, const wchar_t* path,
                        const wchar_t* subkey, const wchar_t* valueName, LONG error) {
  if (failures == nullptr) return;
  WideText name;
  AppendKeyName(&name, root, path, subkey);
  if (valueName == nullptr) {
    name.Append(L", default value");
  } else {
    name.Append(L", value \"");
    name.Append(valueName);
    name.Append(L"\"");
  }
  failures->Add(name.Get(), static_cast<DWORD>(error));
}
