// Where setup finds its distribution: the payload folder "Quorvella" and the font beside it.
#pragma once

// Setup installs from its current directory. When that holds no "Quorvella" folder but the
// folder of the setup program does (a deployment tool that unpacked the distribution and
// started setup from elsewhere), that folder becomes the current directory, so the payload and
// the font are both taken from it. Returns true when it changed the current directory.
bool UseSetupProgramFolderWithoutPayloadHere();
