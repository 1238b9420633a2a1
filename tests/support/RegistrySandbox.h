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

 private:
  std::wstring base_;
};

}  // namespace testing_support
