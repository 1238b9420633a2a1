// The host side of the test prefix: Linux commands run from a test (tests run as root, so they
// may mount file systems), host paths of Windows paths, and Unix symbolic links, which stand in
// for Windows links under Wine.
#pragma once

#include <string>

namespace testing_support {

// Runs `shellCommand` with the host's /bin/sh and returns its exit status. Wine gives no handle
// for a Unix process, so the command reports its status through a file that is polled. A command
// that cannot be started or does not end within `timeoutMs` fails the test and gives -1.
int RunUnixCommand(const std::string& shellCommand, unsigned long timeoutMs = 20000);

// The host path of a path of the prefix's drives: "C:\a\b" gives "$WINEPREFIX/drive_c/a/b",
// another drive letter goes through its link in "$WINEPREFIX/dosdevices".
std::string HostPath(const std::wstring& windowsPath);

// `text` in single quotes for sh.
std::string ShellQuoted(const std::string& text);

// Makes a Unix symbolic link at `linkPath` that points to `pointsTo` (both Windows paths; the
// link holds the host path of `pointsTo`).
void MakeUnixLink(const std::wstring& linkPath, const std::wstring& pointsTo);

// Removes the link itself (never what it points to).
void RemoveUnixLink(const std::wstring& linkPath);

// A Unix link for the object's lifetime, removed also when the test fails or returns early:
// the test folder's clean-up cannot remove one.
class ScopedLink {
 public:
  ScopedLink(const std::wstring& link, const std::wstring& pointsTo) : link_(link) {
    MakeUnixLink(link, pointsTo);
  }
  ~ScopedLink() { RemoveUnixLink(link_); }
  ScopedLink(const ScopedLink&) = delete;
  ScopedLink& operator=(const ScopedLink&) = delete;

 private:
  std::wstring link_;
};

}  // namespace testing_support
