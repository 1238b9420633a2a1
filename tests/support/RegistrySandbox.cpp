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
  // All scratch keys are created before any override: once HKEY_CURRENT_USER is redirected, a
  // key created through it would land inside its scratch key.
  HKEY scratch[3] = {};
  for (int i = 0; i < 3; ++i) {
    LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, ScratchPath(kRoots[i]).c_str(), 0, nullptr,
                                  0, KEY_ALL_ACCESS, nullptr, &scratch[i], nullptr);
    EXPECT_EQ(result, ERROR_SUCCESS);
  }
  for (int i = 0; i < 3; ++i) {
    RegOverridePredefKey(kRoots[i], scratch[i]);
    RegCloseKey(scratch[i]);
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
  // The doomed key is made through the real HKEY_CURRENT_USER, which may itself be redirected.
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  std::wstring doomed = base_ + L"\\broken-" + RootName(root);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, doomed.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegDeleteKeyW(HKEY_CURRENT_USER, doomed.c_str());
  if (root != HKEY_CURRENT_USER) {
    HKEY currentUser = nullptr;
    RegOpenKeyExW(HKEY_CURRENT_USER, ScratchPath(HKEY_CURRENT_USER).c_str(), 0, KEY_ALL_ACCESS,
                  &currentUser);
    RegOverridePredefKey(HKEY_CURRENT_USER, currentUser);
    RegCloseKey(currentUser);
  }
  RegOverridePredefKey(root, key);
  RegCloseKey(key);
}

}  // namespace testing_support
