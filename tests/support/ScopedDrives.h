// Drive letters a test adds to the prefix for its own lifetime: a small tmpfs of its own (a full
// disk, no free inodes, a read-only drive) and another name for an existing folder, as `subst`
// makes on Windows. Both go again when the object does, also when the test failed. The prefix
// itself uses C:, D: and T:.
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace testing_support {

// Why no tmpfs can be mounted in this run (mounting needs root, and the tests run as another
// user), or "" when one can. Asked of the host once per test program.
std::string WhyNoTmpfsDrives();

// Skips the calling test, with the reason on one line, when no tmpfs can be mounted. A test that
// makes a ScopedTmpfsDrive starts with it.
#define SKIP_WITHOUT_TMPFS_DRIVES()                                           \
  do {                                                                        \
    const std::string whyNoDrives = ::testing_support::WhyNoTmpfsDrives();    \
    if (!whyNoDrives.empty()) GTEST_SKIP() << whyNoDrives;                    \
  } while (false)

// A tmpfs mounted at a folder of the build tree and mapped as drive `letter`. `options` are
// mount options, such as "size=4m" or "nr_inodes=64". Mounting needs root: see
// SKIP_WITHOUT_TMPFS_DRIVES().
class ScopedTmpfsDrive {
 public:
  ScopedTmpfsDrive(wchar_t letter, const std::string& options);
  ~ScopedTmpfsDrive();  // unmaps the letter and unmounts (lazily, should a handle be left open)
  ScopedTmpfsDrive(const ScopedTmpfsDrive&) = delete;
  ScopedTmpfsDrive& operator=(const ScopedTmpfsDrive&) = delete;

  bool Ready() const { return ready_; }
  // "Q:" for drive Q.
  std::wstring Root() const;
  // Mounts the file system again read-only, or writable again; false when that failed.
  bool SetReadOnly(bool readOnly);

 private:
  wchar_t letter_;
  std::string mountPoint_;
  std::string link_;
  bool ready_ = false;
};

// Drive `letter` as another name for `folder`, a Windows path of the prefix.
class ScopedDriveAlias {
 public:
  ScopedDriveAlias(wchar_t letter, const std::wstring& folder);
  ~ScopedDriveAlias();
  ScopedDriveAlias(const ScopedDriveAlias&) = delete;
  ScopedDriveAlias& operator=(const ScopedDriveAlias&) = delete;

  bool Ready() const { return ready_; }
  std::wstring Root() const;

 private:
  wchar_t letter_;
  std::wstring folder_;
  std::string link_;
  bool ready_ = false;
};

}  // namespace testing_support
