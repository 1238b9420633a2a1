// Where setup finds its distribution: the payload folder "Quorvella" and the font beside it.
#pragma once

#include <windows.h>

// The folder setup takes its distribution from: the current directory when it holds a
// "Quorvella" folder; otherwise the setup program's own folder when that one does (a deployment
// tool that unpacked the distribution and started setup from elsewhere), with `besideProgram`
// set; otherwise the current directory. Writes it into `folder` (MAX_PATH characters) and its
// payload folder into `payload` (MAX_PATH). False when neither could be read.
bool FindDistributionFolder(wchar_t* folder, wchar_t* payload, bool* besideProgram);
