#include "registry/UninstallEntry.h"

#include "common/Handles.h"
#include "common/ProductVersion.h"
#include "registry/RegistryLayout.h"
#include "registry/RegistryPlace.h"
#include "registry/ValueRows.h"

namespace {

// Estimated size of the installed browser in kilobytes, a fixed figure (about 244 MiB).
constexpr DWORD kEstimatedSizeKb = 250000;

// In the order written. NoModify and NoRepair make Windows offer removal only.
const ValueRow kUninstallValues[] = {
    NamedFolderText(L"DisplayIcon", kDisplayIconText),
    NamedText(L"DisplayName", layout::kProductName),
    NamedFolder(L"InstallLocation"),
    NamedNumber(L"NoModify", 1),
    NamedNumber(L"NoRepair", 1),
    NamedNumber(L"EstimatedSize", kEstimatedSizeKb),
    NamedText(L"DisplayVersion", kProductVersion),
    NamedFolderText(L"UninstallString", kUninstallCommand),
};

}  // namespace

void WriteUninstallEntry(HKEY root, const wchar_t* targetFolder, WriteFailures* failures) {
  RegKey entry;
  LONG created = RegCreateKeyW(root, layout::kUninstallKeyPath, entry.Receive());
  if (created != ERROR_SUCCESS) {
    ReportKeyFailure(failures, root, layout::kUninstallKeyPath, created);
    return;
  }
  WriteValueRows({entry.Get(), root, layout::kUninstallKeyPath}, kUninstallValues, targetFolder,
                 kUninstallTextCapacity, failures);
}
