// Registry keys and values named as the Registry Editor shows them, for the failures of a write:
// "HKEY_CURRENT_USER\SOFTWARE\Clients\StartMenuInternet\Quorella\Capabilities, value
// "ApplicationName"", or "HKEY_CLASSES_ROOT\QuorvellaHTM\DefaultIcon, default value".
#pragma once

#include <windows.h>

#include "common/WriteFailures.h"

// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE"; "HKEY_USERS" and
// "HKEY_CURRENT_CONFIG" too; "the registry" for any other key.
const wchar_t* RegistryRootName(HKEY root);

class WideText;

// Appends `root`\`path`\`subkey` to `text`, leaving out a part that is null or empty with its
// backslash.
void AppendKeyName(WideText* text, HKEY root, const wchar_t* path, const wchar_t* subkey);

// Reports that the key `root`\`path` could not be created or opened (`error`). Nothing when
// `failures` is null.
void ReportKeyFailure(WriteFailures* failures, HKEY root, const wchar_t* path, LONG error);

// Reports that a value of `root`\`path`\`subkey` (no subkey when null) could not be written:
// the value `valueName`, or the key's default value when `valueName` is null.
void ReportValueFailure(WriteFailures* failures, HKEY root, const wchar_t* path,
                        const wchar_t* subkey, const wchar_t* valueName, LONG error);
