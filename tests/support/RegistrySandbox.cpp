#include "support/RegistrySandbox.h"

#include <gtest/gtest.h>

namespace testing_support {

namespace {

const HKEY kRoots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};

const wchar_t* RootName(HKEY root) {
  if (root == HKEY_CLASSES_ROOT) return L"HKCR";
  if (root == HKEY_CURRENT_USER) return L"HKCU";
  return L"HKLM";
}

}  // namespace

RegistrySandbox::RegistrySandbox() {
  base_ = L"Software\\QuorvellaTestSandbox\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
          std::to_wstring(GetTickCount64());
  for (HKEY root : kRoots) {
    HKEY scratch = nullptr;
    LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, ScratchPath(root).c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &scratch, nullptr);
    EXPECT_EQ(result, ERROR_SUCCESS);
    RegOverridePredefKey(root, scratch);
    RegCloseKey(scratch);
  }
}

RegistrySandbox::~RegistrySandbox() {
  for (HKEY root : kRoots) RegOverridePredefKey(root, nullptr);
  RegDeleteTreeW(HKEY_CURRENT_USER, base_.c_str());
}

std::wstring RegistrySandbox::ScratchPath(HKEY root) const {
  return base_ + L"\\" + RootName(root);
}

void RegistrySandbox::Break(HKEY root) {
  RegOverridePredefKey(root, nullptr);
  std::wstring doomed = base_ + L"\\broken-" + RootName(root);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, doomed.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegDeleteKeyW(HKEY_CURRENT_USER, doomed.c_str());
  RegOverridePredefKey(root, key);
  RegCloseKey(key);
}

}  // namespace testing_support
