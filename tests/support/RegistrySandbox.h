// Points HKEY_CLASSES_ROOT, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE of this process at scratch
// keys for the lifetime of the object, so in-process tests can run registry code without
// touching the prefix's real registry. The scratch keys are deleted afterwards.
#pragma once

#include <windows.h>

#include <string>

namespace testing_support {

class RegistrySandbox {
 public:
  RegistrySandbox();
  ~RegistrySandbox();
  RegistrySandbox(const RegistrySandbox&) = delete;
  RegistrySandbox& operator=(const RegistrySandbox&) = delete;

  // Path of the scratch key standing in for `root`, below the real HKEY_CURRENT_USER.
  std::wstring ScratchPath(HKEY root) const;

  // Makes every call through `root` fail (its override is a key that has been deleted).
  void Break(HKEY root);

  // Points `root` at an empty volatile scratch key: below it no lasting key can be created
  // (ERROR_CHILD_MUST_BE_VOLATILE), as below a root a standard user may not write.
  void MakeVolatile(HKEY root);

 private:
  // A key beside the scratch roots, created with `options`; a lasting one is deleted again at
  // once, its handle kept. The override of `root` is undone meanwhile; the caller sets it.
  HKEY CreateBesideTheRoots(HKEY root, const wchar_t* kind, DWORD options);

  std::wstring base_;
};

}  // namespace testing_support
