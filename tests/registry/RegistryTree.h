// Reading registry subtrees back as sorted lines, and seeding keys and values for tests.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <initializer_list>
#include <vector>

#include "common/Handles.h"

namespace registry_test {

// One line per value: "<key path>|<name, @ for the default>|<type>|<data>", where REG_SZ data
// is the text when it is stored with exactly one terminating null counted (otherwise
// "<bad REG_SZ of N bytes>"), REG_DWORD data is decimal. A key with neither values nor subkeys
// gives "<key path>\" alone, so every key of the tree shows. Paths are relative to the key read.
using Lines = std::vector<std::wstring>;

// The subtree below `parent`\`path` (its own values under the path ""), sorted; empty when the
// key is missing.
Lines ReadTree(HKEY parent, const std::wstring& path);

// The path of every key below `parent`\`path`, relative to it, one line each and sorted; keys
// that hold only subkeys show too. Empty when the key is missing or has no subkeys.
Lines ReadKeyPaths(HKEY parent, const std::wstring& path);

// Sorted copy, for hand-written expectations.
Lines Sorted(Lines lines);
// `prefix` + "\" in front of every line's path.
Lines Below(const std::wstring& prefix, const Lines& lines);
Lines Join(std::initializer_list<Lines> parts);

// The process's own HKEY_CURRENT_USER key (HKEY_USERS\<user SID>), not redirected by
// RegOverridePredefKey.
RegKey OpenRealCurrentUser();

// Creates the key and its missing parents; fails the test when that fails.
void CreateKeyPath(HKEY root, const std::wstring& path);
void SetText(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& text);
void SetNumber(HKEY root, const std::wstring& path, const wchar_t* name, DWORD number);
// Deletes the key and everything below it, if present.
void DeleteTree(HKEY root, const std::wstring& path);
bool KeyExists(HKEY root, const std::wstring& path);

// Whether `actual` holds exactly the lines of `expected`; lists what is missing and what is
// extra. Key paths compare without regard to case, as the registry compares them (a key keeps
// the spelling of whoever created it first); value names, types and data compare exactly.
::testing::AssertionResult SameLines(const Lines& actual, const Lines& expected);

std::string Narrow(const std::wstring& text);

}  // namespace registry_test
