// The names of an install's steps, as the log and the messages put them.
#pragma once

#include "install/InstallResult.h"

// "checks", "copy", "emoji font"...; "unnamed" for a value without a name.
const wchar_t* InstallStepName(InstallStep step);
