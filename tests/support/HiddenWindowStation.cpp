/*
 * Creates a separate window station with one desktop for programs that tests start. The process ID
 * in the name keeps test programs that run at the same time apart. Errors fail the test and leave
 * Ready() false, so check that before passing Desktop() on.
 */
#include "support/HiddenWindowStation.h"

#include <gtest/gtest.h>

namespace testing_support {

HiddenWindowStation::HiddenWindowStation() {
  std::wstring name = L"QuorvellaTests" + std::to_wstring(GetCurrentProcessId());
  station_ = CreateWindowStationW(name.c_str(), 0, WINSTA_ALL_ACCESS, nullptr);
  if (station_ == nullptr) {
    ADD_FAILURE() << "CreateWindowStationW failed, error " << GetLastError();
    return;
  }
  // A desktop is made in the process's own station: switch to the new one for the call only.
  HWINSTA own = GetProcessWindowStation();
  if (!SetProcessWindowStation(station_)) {
    ADD_FAILURE() << "SetProcessWindowStation failed, error " << GetLastError();
    return;
  }
  desktop_ = CreateDesktopW(L"Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  // Saved at once, because switching the station back may overwrite the last error.
  DWORD error = GetLastError();
  EXPECT_TRUE(SetProcessWindowStation(own)) << "the test's own station was not restored";
  if (desktop_ == nullptr) ADD_FAILURE() << "CreateDesktopW failed, error " << error;
  desktopPath_ = name + L"\\Default";
}

HiddenWindowStation::~HiddenWindowStation() {
  // The desktop lives in the station, so it is closed first; either handle may be null after a
  // failed constructor.
  if (desktop_ != nullptr) CloseDesktop(desktop_);
  if (station_ != nullptr) CloseWindowStation(station_);
}

}  // namespace testing_support
