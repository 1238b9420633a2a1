// Registry keys made to refuse a standard user as Windows does, for the length of a test, and
// given back as they were afterwards, also when the test failed. End-to-end tests share the
// prefix's registry: whatever these change must be put back.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testing_support {

// The DACL Windows gives HKEY_LOCAL_MACHINE\SOFTWARE and the keys below it: Administrators and
// SYSTEM full control, everyone else read.
extern const wchar_t kMachineKeyDacl[];

// Which keys ScopedProtectedKeys protects: each listed key and every key below it, or the
// listed keys alone.
enum class KeysProtected { kWithSubkeys, kListedOnly };

// Gives each existing key of `paths` below `root` (and every key below it, unless `reach` says
// otherwise) kMachineKeyDacl: a standard user may then read the keys but not open them for
// writing nor write values through a handle opened on them. (Under Wine that user may still
// create keys below them and delete them: Wine never refuses either.) Missing keys are left
// alone.
class ScopedProtectedKeys {
 public:
  ScopedProtectedKeys(HKEY root, const std::vector<std::wstring>& paths,
                      KeysProtected reach = KeysProtected::kWithSubkeys);
  // Gives every key its own DACL back; a key deleted meanwhile is skipped.
  ~ScopedProtectedKeys();
  ScopedProtectedKeys(const ScopedProtectedKeys&) = delete;
  ScopedProtectedKeys& operator=(const ScopedProtectedKeys&) = delete;

  // The keys protected.
  size_t Count() const { return saved_.size(); }

 private:
  struct SavedKey {
    std::wstring path;
    std::vector<BYTE> descriptor;  // self-relative, its DACL only
    bool standardUserCouldWrite;
  };
  void Protect(const std::wstring& path);

  HKEY root_;
  std::vector<SavedKey> saved_;
};

// The keys of HKEY_LOCAL_MACHINE that an install for all users adds its keys below or writes its
// values into, where they exist: the classes, the browser clients and their list, Default
// Programs' list, the Uninstall entries and the font list. Protected by themselves
// (KeysProtected::kListedOnly), they refuse a standard user what the check of such an install
// asks for, as Windows' own keys do, without touching the thousands of keys around them. (Under
// Wine that user may still create keys below them.) Keys of an earlier registration below them
// are not in the list.
std::vector<std::wstring> MachineKeysAnInstallWrites();

// Replaces the key `root`\`path` by an empty volatile key for the object's lifetime, so that no
// lasting key can be created below it (ERROR_CHILD_MUST_BE_VOLATILE), as below a key that a
// standard user may not write. What the key held, values and subkeys, is copied aside first and
// put back afterwards; a key that was missing is missing again.
class ScopedVolatileKey {
 public:
  ScopedVolatileKey(HKEY root, const std::wstring& path);
  ~ScopedVolatileKey();
  ScopedVolatileKey(const ScopedVolatileKey&) = delete;
  ScopedVolatileKey& operator=(const ScopedVolatileKey&) = delete;

  bool Ready() const { return ready_; }

 private:
  void Replace();

  HKEY root_;
  std::wstring path_;
  // Below the process's own HKEY_CURRENT_USER, whatever it is redirected to; empty when the key
  // was missing.
  std::wstring backup_;
  std::wstring createdAncestor_;  // the topmost key made on the way; empty: none
  bool ready_ = false;
};

}  // namespace testing_support
