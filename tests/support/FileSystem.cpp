/*
 * Gives tests their scratch folders and creates, reads, lists and deletes files through the Win32
 * API. Deleting goes through DeleteTestTree or RemoveInstallFolder, which check the path before
 * DeleteTreeBelow, which checks nothing, removes it. Listings pass from ListBelow through
 * SortedAsListed, so two of them can be compared with ==. A failed ASSERT returns from the helper
 * alone, and the calling test runs on unless it checks for the failure.
 */
#include "support/FileSystem.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include <gtest/gtest.h>

#include "support/InstallRecord.h"

namespace testing_support {

// Cuts the running program's path at its last backslash: "C:\t\a.exe" gives "C:\t", so callers add
// the separator themselves.
std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\'));
}

// Call it only while a test runs, since gtest has no current test info otherwise. The name is
// widened byte by byte, which suits ASCII suite and test names.
std::wstring FreshTestFolder() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  std::wstring folder = L"C:\\quorvella-tests\\" + std::wstring(name.begin(), name.end());
  if (PathExists(folder)) DeleteTestTree(folder);
  CreateFolders(folder);
  return folder;
}

// True for files and folders alike; a query that fails for whatever reason counts as absent.
bool PathExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectory(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first check a missing path would
  // pass as a directory.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Expects a path that starts with a drive, such as "C:\a\b": the search begins at index 3, behind
// "C:\", and the rounds create "C:\a" and then "C:\a\b". In the last round the separator is npos
// and substr yields the whole path. Results of CreateDirectoryW are ignored because the closing
// assertion decides.
void CreateFolders(const std::wstring& path) {
  for (size_t separator = path.find(L'\\', 3); ; separator = path.find(L'\\', separator + 1)) {
    std::wstring part = path.substr(0, separator);
    if (!part.empty() && !IsDirectory(part)) CreateDirectoryW(part.c_str(), nullptr);
    if (separator == std::wstring::npos) break;
  }
  ASSERT_TRUE(IsDirectory(path)) << Narrow(path);
}

// Bytes go out unchanged, with no byte order mark and no newline translation, so a caller that
// wants CRLF puts it in `text`.
void WriteTextFile(const std::wstring& path, const std::string& text) {
  CreateFolders(path.substr(0, path.find_last_of(L'\\')));
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << Narrow(path) << " error " << GetLastError();
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  ASSERT_EQ(written, text.size());
}

// Returns an empty string for a file that cannot be opened as well as for an empty one; use IsFile
// where the difference matters. Sharing write access lets it read a file that another handle still
// has open for writing.
static std::string ReadBytes(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string content;
  char chunk[4096];
  // ReadFile reports the end of a file as success with zero bytes, so the loop needs both
  // conditions.
  DWORD read = 0;
  while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) content.append(chunk, read);
  CloseHandle(file);
  return content;
}

std::string ReadTextFile(const std::wstring& path) { return ReadBytes(path); }

std::wstring ReadUtf16File(const std::wstring& path) {
  std::string bytes = ReadBytes(path);
  // Counts whole UTF-16 units, so an odd last byte is dropped: 7 bytes give 3 characters. A byte
  // order mark would stay in the text.
  return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

// FALSE lets the copy replace an existing file.
void CopyFileOrFail(const std::wstring& from, const std::wstring& to) {
  ASSERT_TRUE(CopyFileW(from.c_str(), to.c_str(), FALSE))
      << Narrow(from) << " -> " << Narrow(to) << " error " << GetLastError();
}

// The path must be longer than the root, so the root itself is refused. Any ".." is refused too,
// even inside a name, because it could lead back out of the root.
static bool IsUnderTestRoot(const std::wstring& path) {
  for (const wchar_t* root : {L"C:\\quorvella-tests\\", L"D:\\quorvella-tests\\"}) {
    if (path.size() > wcslen(root) && _wcsnicmp(path.c_str(), root, wcslen(root)) == 0 &&
        path.find(L"..") == std::wstring::npos) {
      return true;
    }
  }
  return false;
}

// Removes `path` itself as well as what is below it, children first, since RemoveDirectoryW takes
// only empty folders. Failures are not reported here; both callers check afterwards that the path
// is gone.
static void DeleteTreeBelow(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // Clears the read-only attribute, which would make the delete calls fail.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL | (attributes & FILE_ATTRIBUTE_DIRECTORY));
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path.c_str());
    return;
  }
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0) {
        DeleteTreeBelow(path + L"\\" + entry.cFileName);
      }
    } while (FindNextFileW(search, &entry));
    // The search handle keeps the folder in use, so it is closed before the folder is removed.
    FindClose(search);
  }
  RemoveDirectoryW(path.c_str());
}

void DeleteTestTree(const std::wstring& path) {
  ASSERT_TRUE(IsUnderTestRoot(path)) << "refusing to delete " << Narrow(path);
  DeleteTreeBelow(path);
  ASSERT_FALSE(PathExists(path)) << Narrow(path);
}

void RemoveInstallFolder(const std::wstring& path) {
  if (!PathExists(path)) return;
  const std::wstring name = L"\\Quorvella";
  // The leading backslash in `name` makes the last path component match as a whole:
  // "C:\x\Quorvella" passes, "C:\x\MyQuorvella" does not.
  ASSERT_TRUE(path.size() > name.size() &&
              _wcsicmp(path.c_str() + path.size() - name.size(), name.c_str()) == 0 &&
              (IsFile(path + L"\\" + kInstallRecordName) || IsFile(path + L"\\chrome.exe")))
      << "refusing to delete " << Narrow(path);
  DeleteTreeBelow(path);
  ASSERT_FALSE(PathExists(path)) << Narrow(path);
}

// `relative` is empty or ends with a backslash: root "C:\t" and "a\" search "C:\t\a\*". Entries
// arrive in search order, and a root that cannot be searched adds nothing.
static void ListBelow(const std::wstring& root, const std::wstring& relative,
                      std::vector<std::wstring>* entries) {
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((root + L"\\" + relative + L"*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0) continue;
    std::wstring name = relative + entry.cFileName;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      entries->push_back(name + L"\\");
      ListBelow(root, name + L"\\", entries);
    } else {
      entries->push_back(name);
    }
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}

// Compares without regard to case; names that differ in case alone count as equal, and std::sort
// promises no order between them.
std::vector<std::wstring> SortedAsListed(std::vector<std::wstring> entries) {
  std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(a.c_str(), b.c_str()) < 0;
  });
  return entries;
}

std::vector<std::wstring> With(std::vector<std::wstring> tree, const std::vector<std::wstring>& more) {
  tree.insert(tree.end(), more.begin(), more.end());
  return SortedAsListed(tree);
}

std::vector<std::wstring> ListTree(const std::wstring& root) {
  std::vector<std::wstring> entries;
  ListBelow(root, L"", &entries);
  return SortedAsListed(entries);
}

// An empty file "a.txt" becomes "a.txt (0 bytes, cbf29ce484222325)", the hash's start value. A
// file that cannot be read looks the same, because ReadBytes returns no bytes for it. Folders keep
// their bare names.
std::vector<std::wstring> ListTreeWithContents(const std::wstring& root) {
  std::vector<std::wstring> entries = ListTree(root);
  for (std::wstring& entry : entries) {
    if (entry.back() == L'\\') continue;
    std::string content = ReadBytes(root + L"\\" + entry);
    unsigned long long hash = 14695981039346656037ull;  // FNV-1a
    // The product is meant to wrap at 64 bits, which unsigned arithmetic guarantees.
    for (unsigned char byte : content) hash = (hash ^ byte) * 1099511628211ull;
    wchar_t suffix[64];
    swprintf(suffix, 64, L" (%zu bytes, %016llx)", content.size(), hash);
    entry += suffix;
  }
  return entries;
}

std::vector<std::wstring> TopLevelNames(const std::wstring& folder) {
  std::vector<std::wstring> names;
  for (const std::wstring& entry : ListTree(folder)) {
    size_t separator = entry.find(L'\\');
    // Keeps "a.txt", which has no separator, and "Locales\", whose separator at index 7 is its
    // last character; "Locales\de.pak" is dropped.
    if (separator == std::wstring::npos || separator + 1 == entry.size()) names.push_back(entry);
  }
  return names;
}

std::wstring CurrentDirectory() {
  wchar_t path[MAX_PATH];
  DWORD length = GetCurrentDirectoryW(MAX_PATH, path);
  return std::wstring(path, length);
}

void FolderSnapshot::ExpectUnchanged(const char* what) const {
  EXPECT_EQ(ListTreeWithContents(folder_), before_) << what << " changed: " << Narrow(folder_);
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::wstring& folder)
    : previous_(CurrentDirectory()) {
  EXPECT_TRUE(SetCurrentDirectoryW(folder.c_str()))
      << Narrow(folder) << " error " << GetLastError();
}

// A test program started by CTest from a host folder outside every drive has a current
// directory Wine shows as "unix\..." and cannot set again; there the old one stays unset.
ScopedCurrentDirectory::~ScopedCurrentDirectory() { SetCurrentDirectoryW(previous_.c_str()); }

// The first call measures and the second fills. With an explicit length no terminator is counted,
// so the result has exactly the converted bytes; empty text gives size 0 and an empty string.
std::string Narrow(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr,
                                 0, nullptr, nullptr);
  std::string result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &result[0], size,
                      nullptr, nullptr);
  return result;
}

std::wstring Widen(const std::string& text) {
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
  return wide;
}

}  // namespace testing_support
