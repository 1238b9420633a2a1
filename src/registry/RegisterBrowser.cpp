#include "registry/RegisterBrowser.h"

void RegisterBrowser(const wchar_t* /*targetFolder*/, HKEY /*registrationRoot*/, HKEY /*scopeRoot*/) {
  // Filled in by the registration writer.
}
