#include "registry/RemovePreviousRegistrations.h"

void RemovePreviousRegistrations() {
  // Filled in by the removal of earlier registrations.
}
