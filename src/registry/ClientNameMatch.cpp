/*
 * Matches by substring, so a key name with text around either name also counts.
 */
#include "registry/ClientNameMatch.h"

#include <cwchar>

#include "registry/RegistryLayout.h"

bool IsBrowserClientName(const wchar_t* clientName) {
  return std::wcsstr(clientName, layout::kProductName) != nullptr ||
         std::wcsstr(clientName, layout::kClientName) != nullptr;
}
