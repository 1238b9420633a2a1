/*
 * Removes, looks up and reads back the registry entries and links an install leaves.
 * RemoveRegistration and RegistrationFound share kRegistrationKeys, so a key added there is both
 * deleted and looked for; RemoveLinks takes its folders from kLinkFolders. Deletions report no
 * errors, so a test that must know the registry is empty of these entries asks RegistrationFound
 * afterwards.
 */
#include "support/InstallTraces.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

namespace testing_support {

namespace {

const wchar_t* const kRegistrationKeys[] = {
    L"Software\\Classes\\QuorvellaHTM",
    L"SOFTWARE\\Clients\\StartMenuInternet\\Quorella",
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvella",
};

const int kLinkFolders[] = {CSIDL_DESKTOPDIRECTORY, CSIDL_PROGRAMS, CSIDL_COMMON_DESKTOPDIRECTORY,
                            CSIDL_COMMON_PROGRAMS};

}  // namespace

void RemoveRegistration() {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    for (const wchar_t* key : kRegistrationKeys) {
      // Results are ignored because a key that does not exist is an ordinary case here.
      RegDeleteTreeW(root, key);
      RegDeleteKeyW(root, key);
    }
    // Other programs register in this key as well, so just the one value goes.
    RegDeleteKeyValueW(root, L"SOFTWARE\\RegisteredApplications", L"Quorella");
  }
  // HKEY_CLASSES_ROOT is a merged view of both roots' Software\Classes, so this comes after the
  // copies there were deleted.
  RegDeleteTreeW(HKEY_CLASSES_ROOT, L"QuorvellaHTM");
  RegDeleteKeyW(HKEY_CLASSES_ROOT, L"QuorvellaHTM");
}

// Checks nine places: three keys and one value under each of two roots, and the ProgID in the
// classes root. As that root is a merged view, a ProgID registered for the user alone appears
// twice in the result.
std::vector<std::wstring> RegistrationFound() {
  struct Place {
    HKEY root;
    const wchar_t* rootName;
    const wchar_t* key;
    const wchar_t* value;  // null: the key itself
  };
  std::vector<Place> places;
  // These two hold just a root and its name; their key and value stay null and are filled in per
  // place below.
  for (const Place& root : {Place{HKEY_CURRENT_USER, L"HKEY_CURRENT_USER"},
                            Place{HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE"}}) {
    for (const wchar_t* key : kRegistrationKeys) {
      places.push_back({root.root, root.rootName, key, nullptr});
    }
    places.push_back({root.root, root.rootName, L"SOFTWARE\\RegisteredApplications", L"Quorella"});
  }
  places.push_back({HKEY_CLASSES_ROOT, L"HKEY_CLASSES_ROOT", L"QuorvellaHTM", nullptr});

  std::vector<std::wstring> found;
  for (const Place& place : places) {
    bool exists = false;
    if (place.value == nullptr) {
      HKEY key = nullptr;
      exists = RegOpenKeyExW(place.root, place.key, 0, KEY_READ, &key) == ERROR_SUCCESS;
      if (exists) RegCloseKey(key);
    } else {
      // With no buffer and no size, RegGetValueW only tells whether a value of any type exists.
      exists = RegGetValueW(place.root, place.key, place.value, RRF_RT_ANY, nullptr, nullptr,
                            nullptr) == ERROR_SUCCESS;
    }
    if (!exists) continue;
    std::wstring name = std::wstring(place.rootName) + L"\\" + place.key;
    if (place.value != nullptr) name += std::wstring(L"|") + place.value;
    found.push_back(name);
  }
  return found;
}

std::wstring LinkPath(int csidl) {
  wchar_t folder[MAX_PATH] = {};
  // SHGFP_TYPE_CURRENT asks for the folder's present location, so a redirected folder is followed.
  EXPECT_EQ(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder), S_OK);
  return std::wstring(folder) + L"\\Quorvella.lnk";
}

void RemoveLinks() {
  for (int csidl : kLinkFolders) DeleteFileW(LinkPath(csidl).c_str());
}

// Check `loaded` first: it stays false, with the texts empty, when the link object cannot be
// created or the file cannot be loaded.
LinkSeen LoadLink(const std::wstring& path) {
  LinkSeen seen;
  // Works whether or not the calling thread has COM already (S_FALSE is matched as well).
  HRESULT com = CoInitialize(nullptr);
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link)))) {
    // Each successful CoInitialize, S_FALSE included, needs its own CoUninitialize; a failed one,
    // as on a thread with another COM mode, must not get one.
    if (SUCCEEDED(com)) CoUninitialize();
    return seen;
  }
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    if (SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
      seen.loaded = true;
      wchar_t text[1024];
      // Refilled before each getter, so one that writes nothing yields 1023 question marks rather
      // than the previous getter's text.
      wmemset(text, L'?', 1024);
      text[1023] = L'\0';
      // SLGP_RAWPATH returns the path as stored, with environment variables unexpanded.
      link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
      seen.target = text;
      wmemset(text, L'?', 1024);
      text[1023] = L'\0';
      link->GetDescription(text, INFOTIPSIZE);
      seen.description = text;
      wmemset(text, L'?', 1024);
      text[1023] = L'\0';
      link->GetArguments(text, 1024);
      seen.arguments = text;
    }
    file->Release();
  }
  // Interfaces are released before COM is closed for the thread.
  link->Release();
  if (SUCCEEDED(com)) CoUninitialize();
  return seen;
}

}  // namespace testing_support
