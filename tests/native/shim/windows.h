// Host stand-in for the little of <windows.h> that the shared argument-scan tests use. Only the
// native build puts this folder on the include path.
#pragma once

#include <cstdlib>

inline void* LocalFree(void* block) {
  std::free(block);
  return nullptr;
}
