// A window station of its own that is not interactive, as a service's station in session 0:
// a program started on its desktop sees WSF_VISIBLE clear, and its windows and message boxes
// are seen by nobody (under Wine a message box there never returns).
#pragma once

#include <windows.h>

#include <string>

namespace testing_support {

class HiddenWindowStation {
 public:
  // Creates the station and its desktop "Default"; the test's own station is restored at once.
  HiddenWindowStation();
  ~HiddenWindowStation();
  HiddenWindowStation(const HiddenWindowStation&) = delete;
  HiddenWindowStation& operator=(const HiddenWindowStation&) = delete;

  bool Ready() const { return desktop_ != nullptr; }
  // "<station>\Default", for STARTUPINFO.lpDesktop.
  const std::wstring& Desktop() const { return desktopPath_; }

 private:
  HWINSTA station_ = nullptr;
  HDESK desktop_ = nullptr;
  std::wstring desktopPath_;
};

}  // namespace testing_support
