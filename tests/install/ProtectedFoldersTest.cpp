// The protected-folder list against the folders this Windows names for the user and all users.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "install/checks/ProtectedFolders.h"
#include "support/FileSystem.h"

namespace {

using testing_support::Narrow;

constexpr wchar_t kUntouched = static_cast<wchar_t>(0xBEEF);

std::wstring Folded(std::wstring path) {
  CharUpperBuffW(&path[0], static_cast<DWORD>(path.size()));
  return path;
}

// Folders are read unverified, as the list names them: a folder that does not exist yet (this
// prefix has no public Downloads folder) is protected all the same.
std::wstring ShellFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  HRESULT result = SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_DONT_VERIFY, nullptr,
                                    SHGFP_TYPE_CURRENT, path);
  EXPECT_EQ(result, S_OK) << "CSIDL " << csidl;
  return path;
}

std::wstring KnownFolder(const KNOWNFOLDERID& id) {
  PWSTR path = nullptr;
  HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path);
  EXPECT_EQ(result, S_OK);
  std::wstring copy = path != nullptr ? path : L"";
  CoTaskMemFree(path);
  return copy;
}

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
  return text.size() >= tail.size() &&
         Folded(text.substr(text.size() - tail.size())) == Folded(tail);
}

TEST(ProtectedFoldersTest, ListsTheSystemAndEveryPersonalFolderOfThisUserAndAllUsers) {
  wchar_t windows[MAX_PATH] = {};
  wchar_t system[MAX_PATH] = {};
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  std::wstring profile = ShellFolder(CSIDL_PROFILE);
  std::wstring downloads = KnownFolder(FOLDERID_Downloads);
  std::wstring publicFolder = KnownFolder(FOLDERID_Public);
  std::wstring publicDownloads = KnownFolder(FOLDERID_PublicDownloads);
  EXPECT_TRUE(EndsWith(downloads, L"\\Downloads")) << Narrow(downloads);
  EXPECT_TRUE(EndsWith(publicFolder, L"\\Public")) << Narrow(publicFolder);
  EXPECT_EQ(Folded(publicDownloads), Folded(publicFolder + L"\\Downloads"));

  std::vector<std::wstring> expected = {
      windows, system, profile.substr(0, profile.rfind(L'\\')), profile,
      downloads, publicFolder, publicDownloads,
  };
  const int shellFolders[] = {
      CSIDL_PROGRAM_FILES,       CSIDL_PROGRAM_FILESX86,        CSIDL_PROGRAM_FILES_COMMON,
      CSIDL_PROGRAM_FILES_COMMONX86,
      CSIDL_DESKTOPDIRECTORY,    CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_PERSONAL,
      CSIDL_COMMON_DOCUMENTS,    CSIDL_MYPICTURES,              CSIDL_COMMON_PICTURES,
      CSIDL_MYMUSIC,             CSIDL_COMMON_MUSIC,            CSIDL_MYVIDEO,
      CSIDL_COMMON_VIDEO,        CSIDL_APPDATA,                 CSIDL_LOCAL_APPDATA,
      CSIDL_COMMON_APPDATA,      CSIDL_STARTMENU,               CSIDL_PROGRAMS,
      CSIDL_COMMON_STARTMENU,    CSIDL_COMMON_PROGRAMS,
  };
  for (int csidl : shellFolders) expected.push_back(ShellFolder(csidl));

  std::set<std::wstring> expectedSet;
  for (const std::wstring& path : expected) {
    EXPECT_FALSE(path.empty());
    expectedSet.insert(Folded(path));
  }
  std::set<std::wstring> listed;
  for (size_t i = 0; i < ProtectedFolderCount(); ++i) {
    wchar_t path[MAX_PATH + 1];
    std::fill(path, path + MAX_PATH + 1, kUntouched);
    EXPECT_TRUE(GetProtectedFolder(i, path)) << "entry " << i;
    EXPECT_EQ(path[MAX_PATH], kUntouched) << "entry " << i;
    listed.insert(Folded(std::wstring(path, wcsnlen(path, MAX_PATH))));
  }
  // Both ways: every folder is listed, and the list holds nothing else.
  for (const std::wstring& path : expectedSet) {
    EXPECT_EQ(listed.count(path), 1u) << "not listed: " << Narrow(path);
  }
  for (const std::wstring& path : listed) {
    EXPECT_EQ(expectedSet.count(path), 1u) << "listed but not expected: " << Narrow(path);
  }
}

TEST(ProtectedFoldersTest, AnIndexPastTheEndGivesAnEmptyPath) {
  wchar_t path[MAX_PATH];
  std::fill(path, path + MAX_PATH, kUntouched);
  EXPECT_FALSE(GetProtectedFolder(ProtectedFolderCount(), path));
  EXPECT_EQ(path[0], L'\0');
}

}  // namespace
