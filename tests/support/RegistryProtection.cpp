/*
 * Puts another DACL on registry keys, or a volatile key in a key's place, and undoes it in the
 * destructors. ScopedProtectedKeys gathers the paths, then saves each key's DACL, sets
 * kMachineKeyDacl and tries the key as a standard user to see that it holds. ScopedVolatileKey
 * copies the key aside, deletes it and creates it anew. What the destructors put back comes from
 * the records filled on the way in: saved_, backup_ and createdAncestor_.
 */
#include "support/RegistryProtection.h"

#include <sddl.h>

#include <gtest/gtest.h>

#include "common/Handles.h"
#include "support/FileSystem.h"
#include "support/StandardUser.h"

namespace testing_support {

// P keeps out entries inherited from the parent key; CI hands these three down to keys created
// below later.
const wchar_t kMachineKeyDacl[] = L"D:P(A;OICI;KA;;;BA)(A;OICI;KA;;;SY)(A;OICI;KR;;;WD)";

namespace {

// The process's own HKEY_CURRENT_USER, which RegOverridePredefKey does not redirect.
RegKey OpenRealCurrentUser() {
  RegKey key;
  EXPECT_EQ(RegOpenCurrentUser(KEY_ALL_ACCESS, key.Receive()), ERROR_SUCCESS);
  return key;
}

// Tries the access instead of reading the DACL, since the two can disagree under Wine. A missing
// key, or any other failure to open, also gives false.
bool StandardUserMayWrite(HKEY root, const std::wstring& path) {
  ScopedStandardUser standardUser;
  RegKey key;
  return RegOpenKeyExW(root, path.c_str(), 0, KEY_SET_VALUE, key.Receive()) == ERROR_SUCCESS;
}

// The paths of every key below `path`, deepest last.
void CollectSubkeys(HKEY root, const std::wstring& path, std::vector<std::wstring>& paths) {
  RegKey key;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) return;
  std::vector<std::wstring> names;
  for (DWORD index = 0;; ++index) {
    // Room for the longest key name, 255 characters, and its terminator.
    wchar_t name[256];
    DWORD length = 256;
    if (RegEnumKeyExW(key.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    names.emplace_back(name, length);
  }
  for (const std::wstring& name : names) {
    const std::wstring subkey = path + L"\\" + name;
    // A parent comes before its children: below K, the keys B, B\C and D are listed as K\B, K\B\C,
    // K\D.
    paths.push_back(subkey);
    CollectSubkeys(root, subkey, paths);
  }
}

// Returns the error of the open as well, which is how the destructor learns that a key was deleted
// meanwhile.
LONG SetDacl(HKEY root, const std::wstring& path, PSECURITY_DESCRIPTOR descriptor) {
  RegKey key;
  LONG opened = RegOpenKeyExW(root, path.c_str(), 0, WRITE_DAC, key.Receive());
  if (opened != ERROR_SUCCESS) return opened;
  return RegSetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, descriptor);
}

}  // namespace

// StartMenuInternet lies below Clients, which is listed too: with kWithSubkeys it would be
// protected twice.
std::vector<std::wstring> MachineKeysAnInstallWrites() {
  return {L"Software\\Classes",
          L"SOFTWARE\\Clients",
          L"SOFTWARE\\Clients\\StartMenuInternet",
          L"SOFTWARE\\RegisteredApplications",
          L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
          L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"};
}

ScopedProtectedKeys::ScopedProtectedKeys(HKEY root, const std::vector<std::wstring>& paths,
                                         KeysProtected reach)
    : root_(root) {
  for (const std::wstring& path : paths) {
    // The tree is listed in full before any key in it changes. A missing path stays in the list
    // and is skipped by Protect.
    std::vector<std::wstring> tree = {path};
    if (reach == KeysProtected::kWithSubkeys) CollectSubkeys(root, path, tree);
    for (const std::wstring& key : tree) Protect(key);
  }
}

// A failed ASSERT leaves only this function, so the constructor goes on with the next key.
void ScopedProtectedKeys::Protect(const std::wstring& path) {
  RegKey key;
  if (RegOpenKeyExW(root_, path.c_str(), 0, READ_CONTROL, key.Receive()) != ERROR_SUCCESS) return;
  DWORD size = 0;
  RegGetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, nullptr, &size);
  // Whether a standard user may write has to be asked before the DACL is replaced; the destructor
  // compares against this answer.
  SavedKey saved{path, std::vector<BYTE>(size), StandardUserMayWrite(root_, path)};
  ASSERT_EQ(RegGetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, saved.descriptor.data(), &size),
            ERROR_SUCCESS)
      << Narrow(path);
  PSECURITY_DESCRIPTOR protection = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      kMachineKeyDacl, SDDL_REVISION_1, &protection, nullptr));
  LONG set = SetDacl(root_, path, protection);
  LocalFree(protection);
  ASSERT_EQ(set, ERROR_SUCCESS) << Narrow(path);
  // Saved only once the new DACL is set, so the destructor leaves keys alone that were not
  // changed.
  saved_.push_back(std::move(saved));
  EXPECT_FALSE(StandardUserMayWrite(root_, path)) << "not protected: " << Narrow(path);
}

ScopedProtectedKeys::~ScopedProtectedKeys() {
  // Backwards, because a key protected twice was saved the second time with kMachineKeyDacl
  // already on it: its own DACL, saved first, has to be set last.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    LONG set = SetDacl(root_, it->path, it->descriptor.data());
    if (set == ERROR_FILE_NOT_FOUND) continue;
    EXPECT_EQ(set, ERROR_SUCCESS) << "DACL not given back: " << Narrow(it->path);
    // Wine gives a key made without a descriptor of its own every right for everyone, yet
    // reports a default DACL for it that, once set, is enforced. Where a standard user could
    // write the key before, a null DACL gives it back what it had.
    if (it->standardUserCouldWrite && !StandardUserMayWrite(root_, it->path)) {
      SECURITY_DESCRIPTOR open;
      InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION);
      // TRUE with a null pointer is a null DACL, which grants everyone everything; an empty DACL
      // would refuse everyone.
      SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE);
      EXPECT_EQ(SetDacl(root_, it->path, &open), ERROR_SUCCESS) << Narrow(it->path);
      EXPECT_TRUE(StandardUserMayWrite(root_, it->path)) << "still protected: " << Narrow(it->path);
    }
  }
}

ScopedVolatileKey::ScopedVolatileKey(HKEY root, const std::wstring& path)
    : root_(root), path_(path) {
  // ASSERT macros return from the function and so cannot stand in a constructor. When one fails in
  // Replace, ready_ stays false.
  Replace();
}

void ScopedVolatileKey::Replace() {
  const HKEY root = root_;
  const std::wstring& path = path_;
  RegKey existing;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, existing.Receive()) == ERROR_SUCCESS) {
    backup_ = L"Software\\QuorvellaTestSandbox\\volatile-" + std::to_wstring(GetCurrentProcessId()) +
              L"-" + std::to_wstring(GetTickCount64());
    RegKey backup;
    RegKey realUser = OpenRealCurrentUser();
    ASSERT_EQ(RegCreateKeyExW(realUser.Get(), backup_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, backup.Receive(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCopyTreeW(existing.Get(), nullptr, backup.Get()), ERROR_SUCCESS)
        << "cannot keep a copy of " << Narrow(path);
    existing.Close();
    // The old key has to be gone: RegCreateKeyExW would just open it and ignore
    // REG_OPTION_VOLATILE.
    ASSERT_EQ(RegDeleteTreeW(root, path.c_str()), ERROR_SUCCESS) << Narrow(path);
  }
  // Keys missing on the way would be made volatile too: they are made lasting first, and the
  // topmost of them is deleted again afterwards.
  size_t parentEnd = path.rfind(L'\\');
  if (parentEnd != std::wstring::npos) {
    // Tries each ancestor from the top, but not the key itself. For Software\A\B these are
    // Software and Software\A; if A is missing, createdAncestor_ becomes Software\A. A path
    // without a backslash has no ancestors to make.
    for (size_t end = path.find(L'\\');; end = path.find(L'\\', end + 1)) {
      RegKey ancestor;
      std::wstring ancestorPath = path.substr(0, end);
      if (RegOpenKeyExW(root, ancestorPath.c_str(), 0, KEY_READ, ancestor.Receive()) !=
          ERROR_SUCCESS) {
        createdAncestor_ = ancestorPath;
        break;
      }
      if (end == parentEnd) break;
    }
    RegKey parent;
    ASSERT_EQ(RegCreateKeyExW(root, path.substr(0, parentEnd).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, parent.Receive(), nullptr),
              ERROR_SUCCESS)
        << Narrow(path);
  }
  RegKey replacement;
  ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, replacement.Receive(), nullptr),
            ERROR_SUCCESS)
      << Narrow(path);
  ready_ = true;
}

ScopedVolatileKey::~ScopedVolatileKey() {
  LONG deleted = RegDeleteTreeW(root_, path_.c_str());
  EXPECT_TRUE(deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND) << deleted;
  RegDeleteKeyW(root_, path_.c_str());
  // Only set when the key was missing, so no backup exists in this case.
  if (!createdAncestor_.empty()) {
    RegDeleteTreeW(root_, createdAncestor_.c_str());
    RegDeleteKeyW(root_, createdAncestor_.c_str());
  }
  if (backup_.empty()) return;
  RegKey realUser = OpenRealCurrentUser();
  RegKey backup;
  RegKey restored;
  // If any step fails, the copy is kept and its place reported, so that the key can be restored by
  // hand.
  if (RegOpenKeyExW(realUser.Get(), backup_.c_str(), 0, KEY_READ, backup.Receive()) !=
          ERROR_SUCCESS ||
      RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      restored.Receive(), nullptr) != ERROR_SUCCESS ||
      RegCopyTreeW(backup.Get(), nullptr, restored.Get()) != ERROR_SUCCESS) {
    ADD_FAILURE() << "not put back: " << Narrow(path_) << "; its copy is in HKEY_CURRENT_USER\\"
                  << Narrow(backup_);
    return;
  }
  backup.Close();
  RegDeleteTreeW(realUser.Get(), backup_.c_str());
  RegDeleteKeyW(realUser.Get(), backup_.c_str());
}

}  // namespace testing_support
