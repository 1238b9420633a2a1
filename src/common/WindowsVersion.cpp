#include "common/WindowsVersion.h"

#ifdef _MSC_VER
#include <intrin.h>
#endif

namespace {

#if !defined(_M_X64) && !defined(__x86_64__)
#error "The setup program is built for x64 only."
#endif

// Offset of the PEB's OSMajorVersion field on x64.
constexpr size_t kPebOsMajorVersion = 0x118;

// The PEB, from the TEB's ProcessEnvironmentBlock field at gs:0x60.
const BYTE* ProcessEnvironmentBlock() {
#ifdef _MSC_VER
  return reinterpret_cast<const BYTE*>(__readgsqword(0x60));
#else
  // GCC's __readgsqword trips its own array-bounds check, so the load is written out.
  const BYTE* peb;
  __asm__("movq %%gs:0x60, %0" : "=r"(peb));
  return peb;
#endif
}

}  // namespace

DWORD OsMajorVersion() {
  return *reinterpret_cast<const ULONG*>(ProcessEnvironmentBlock() + kPebOsMajorVersion);
}

ReportedVersion ReportedWindowsVersion() {
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof info;
#ifdef _MSC_VER
#pragma warning(suppress : 4996)
#endif
  BOOL known = GetVersionExW(&info);
  ReportedVersion version;
  if (!known) return version;
  version.major = info.dwMajorVersion;
  version.minor = info.dwMinorVersion;
  version.build = info.dwBuildNumber;
  version.known = true;
  return version;
}
