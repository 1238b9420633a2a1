#include "registry/UninstallEntry.h"

void WriteUninstallEntry(HKEY /*root*/, const wchar_t* /*targetFolder*/) {
  // Filled in by the registration writer.
}
