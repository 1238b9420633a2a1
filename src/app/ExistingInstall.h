// The folder of an install found through its registration.
#pragma once

#include "common/WideText.h"

// True and the folder of the install that the registered open command starts (the current
// user's registration first), or false when none is registered.
bool FindExistingInstallFolder(WideText* folder);
