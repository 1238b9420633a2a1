// Finds the folder of an earlier install through its registered open command.
#pragma once

#include <windows.h>

#include "common/WideText.h"

// Searches the client keys below StartMenuInternet of HKEY_CURRENT_USER, then of
// HKEY_LOCAL_MACHINE, for the first whose name matches the browser (IsBrowserClientName) and
// whose shell\open\command default value can be read in 520 bytes (a value of exactly 520 bytes
// without a terminator included). Returns true and puts into `folder` the command's text between
// its opening double quote and its last backslash; for a command without a leading double quote,
// the text before its last backslash. For a command the registration wrote that is the install
// folder exactly as it was given; a command without a backslash gives an empty folder. Returns
// false, `folder` empty, when no such command is found or memory for the folder runs out.
// `folder`, a text that has not failed, is emptied first. When `foundUnder` is given it
// receives the root whose client key held the command (HKEY_CURRENT_USER or
// HKEY_LOCAL_MACHINE). Reads the registry only.
bool FindExistingInstallDir(WideText* folder, HKEY* foundUnder = nullptr);
