// The version of the running Windows, read in one place.
#pragma once

#include <windows.h>

// The version as GetVersionExW reports it. For a program whose manifest names no supported
// operating system, Windows 8.1 and later report 6.2.9200, the version of Windows 8: the
// registry roots and the payload copy follow this reported version.
struct ReportedVersion {
  DWORD major = 0;
  DWORD minor = 0;
  DWORD build = 0;
  bool known = false;  // false when GetVersionExW failed; the numbers are then 0
};
ReportedVersion ReportedWindowsVersion();

// The major version of the running Windows as the system itself records it in the process
// environment block. Unlike the reported version it is not capped at 6, so Windows 10 and later
// read 10.
DWORD OsMajorVersion();
