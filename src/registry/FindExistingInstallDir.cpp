#include "registry/FindExistingInstallDir.h"

wchar_t* FindExistingInstallDir() {
  // Filled in by the existing-install lookup.
  return nullptr;
}
