// File helpers for tests: scratch folders, reading files back, listing trees.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// Folder that holds the test programs, QuorvellaSetup.exe, stubs\ and fixtures\.
std::wstring ProgramFolder();

// A new, empty scratch folder C:\quorvella-tests\<suite>.<test> for the running test; whatever
// an earlier run left there is deleted first.
std::wstring FreshTestFolder();

bool PathExists(const std::wstring& path);
bool IsDirectory(const std::wstring& path);
bool IsFile(const std::wstring& path);

// Creates the folder and its missing parents.
void CreateFolders(const std::wstring& path);
// Writes `text` as the file's whole content (UTF-8), creating its folders.
void WriteTextFile(const std::wstring& path, const std::string& text);
std::string ReadTextFile(const std::wstring& path);
// Reads a file of UTF-16 text (as the stubs write their command line).
std::wstring ReadUtf16File(const std::wstring& path);
void CopyFileOrFail(const std::wstring& from, const std::wstring& to);

// Deletes a test's scratch tree. Refuses (and fails the test) for anything outside
// C:\quorvella-tests or D:\quorvella-tests.
void DeleteTestTree(const std::wstring& path);

// Deletes an install a test made outside the test folders (the default folder, a folder of the
// profile). Refuses (and fails the test) for a folder not named "Quorvella" or one that holds
// neither an install record nor chrome.exe. A missing folder is fine.
void RemoveInstallFolder(const std::wstring& path);

// Every file and folder below `root`, relative to it, sorted; folders end with "\".
std::vector<std::wstring> ListTree(const std::wstring& root);
// ListTree with each file's size and a hash of its content after its name, so a file rewritten
// or cut shows as well as one missing.
std::vector<std::wstring> ListTreeWithContents(const std::wstring& root);
// The names directly in `folder`, sorted; folders end with "\".
std::vector<std::wstring> TopLevelNames(const std::wstring& folder);
// `entries` sorted as ListTree sorts them.
std::vector<std::wstring> SortedAsListed(std::vector<std::wstring> entries);
// `tree` with `more` entries, sorted as ListTree sorts them.
std::vector<std::wstring> With(std::vector<std::wstring> tree, const std::vector<std::wstring>& more);

std::wstring CurrentDirectory();

// A folder's whole tree with file contents, taken when the object is made, to show later that a
// run left it exactly as it was.
class FolderSnapshot {
 public:
  explicit FolderSnapshot(const std::wstring& folder)
      : folder_(folder), before_(ListTreeWithContents(folder)) {}
  const std::wstring& Folder() const { return folder_; }
  const std::vector<std::wstring>& Entries() const { return before_; }
  // Fails the test, naming `what`, when the tree or a file's content is not as it was.
  void ExpectUnchanged(const char* what) const;

 private:
  std::wstring folder_;
  std::vector<std::wstring> before_;
};

// Makes `folder` the current directory of the test process for the object's lifetime.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::wstring& folder);
  ~ScopedCurrentDirectory();
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  std::wstring previous_;
};

std::string Narrow(const std::wstring& text);  // UTF-8, for failure messages
std::wstring Widen(const std::string& text);   // from UTF-8

}  // namespace testing_support
