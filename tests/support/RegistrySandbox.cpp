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

HKEY RegistrySandbox::CreateBesideTheRoots(HKEY root, const wchar_t* kind, DWORD options) {
  // Made through the real HKEY_CURRENT_USER, which may itself be redirected: it is pointed at
  // its scratch key again afterwards, unless it is the root whose override is being replaced.
  RegOverridePredefKey(root, nullptr);
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  std::wstring path = base_ + L"\\" + kind + L"-" + RootName(root);
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, options, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (options != REG_OPTION_VOLATILE) RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
  if (root != HKEY_CURRENT_USER) {
    HKEY currentUser = nullptr;
    RegOpenKeyExW(HKEY_CURRENT_USER, ScratchPath(HKEY_CURRENT_USER).c_str(), 0, KEY_ALL_ACCESS,
                  &currentUser);
    RegOverridePredefKey(HKEY_CURRENT_USER, currentUser);
    RegCloseKey(currentUser);
  }
  return key;
}

void RegistrySandbox::Break(HKEY root) {
  HKEY doomed = CreateBesideTheRoots(root, L"broken", 0);
  ASSERT_NE(doomed, nullptr);
  RegOverridePredefKey(root, doomed);
  RegCloseKey(doomed);
}

void RegistrySandbox::MakeVolatile(HKEY root) {
  HKEY key = CreateBesideTheRoots(root, L"volatile", REG_OPTION_VOLATILE);
  ASSERT_NE(key, nullptr);
  RegOverridePredefKey(root, key);
  RegCloseKey(key);
}

}  // namespace testing_support
