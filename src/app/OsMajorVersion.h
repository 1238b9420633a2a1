// The major version of the running Windows as the system itself records it.
#pragma once

#include <windows.h>

// Reads the OS major version field of the process environment block. Unlike GetVersionExW, it is
// not capped at 6 for a program whose manifest names no supported operating system, so
// Windows 10 and later read 10.
DWORD OsMajorVersion();
