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

// Every file and folder below `root`, relative to it, sorted; folders end with "\".
std::vector<std::wstring> ListTree(const std::wstring& root);

std::wstring CurrentDirectory();

std::string Narrow(const std::wstring& text);  // UTF-8, for failure messages

}  // namespace testing_support
