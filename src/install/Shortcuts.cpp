#include "install/Shortcuts.h"

void CreateShortcuts(const wchar_t* /*targetFolder*/, int /*stillwrenMode*/, int /*classicTheme*/) {
  // Filled in by the shortcut step.
}
