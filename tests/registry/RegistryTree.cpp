/*
 * Turns a registry subtree into sorted text lines that tests compare, and seeds or deletes the
 * keys they work on. ReadTree opens a key, walks it depth first and sorts the result; ReadKeyPaths
 * derives bare key paths from those same lines. Expectations written by hand go through Below and
 * Join into the same form, and SameLines sets the two lists against each other. What the seeding
 * functions store has to match the rules by which the reader describes data, or it shows up as a
 * bad value.
 */
#include "registry/RegistryTree.h"

#include <sddl.h>

#include <algorithm>
#include <iterator>
#include <set>

#include <gtest/gtest.h>

namespace registry_test {

namespace {

std::wstring JoinPath(const std::wstring& path, const std::wstring& name) {
  return path.empty() ? name : path + L"\\" + name;
}

// L"ab" stored with its null is 6 bytes and gives "REG_SZ|ab"; the same text without the null is 4
// bytes and gives "REG_SZ|<bad REG_SZ of 4 bytes>". Empty data also counts as bad, and the
// `characters >= 1` test keeps it from being read. A REG_DWORD of another size falls through to
// the last line.
std::wstring DescribeData(DWORD type, const std::vector<BYTE>& data) {
  if (type == REG_SZ) {
    size_t characters = data.size() / sizeof(wchar_t);
    const wchar_t* text = reinterpret_cast<const wchar_t*>(data.data());
    bool exact = data.size() % sizeof(wchar_t) == 0 && characters >= 1 &&
                 text[characters - 1] == L'\0' &&
                 std::wstring(text, characters - 1).find(L'\0') == std::wstring::npos;
    if (exact) return L"REG_SZ|" + std::wstring(text, characters - 1);
    return L"REG_SZ|<bad REG_SZ of " + std::to_wstring(data.size()) + L" bytes>";
  }
  if (type == REG_DWORD && data.size() == sizeof(DWORD)) {
    DWORD number = 0;
    memcpy(&number, data.data(), sizeof number);
    return L"REG_DWORD|" + std::to_wstring(number);
  }
  return L"type " + std::to_wstring(type) + L"|" + std::to_wstring(data.size()) + L" bytes";
}

void ReadKey(HKEY key, const std::wstring& path, Lines& lines) {
  DWORD subkeys = 0;
  DWORD values = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                   nullptr, nullptr, nullptr);
  // At the top of the tree `path` is empty, so an empty key that exists gives the line "\", while
  // ReadTree gives no lines for a missing one.
  if (subkeys == 0 && values == 0) lines.push_back(path + L"\\");
  for (DWORD index = 0;; ++index) {
    wchar_t name[16384];
    DWORD nameLength = 16384;
    DWORD type = 0;
    DWORD size = 0;
    // Called without a data buffer, this only learns the type and the size to allocate.
    if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS) {
      break;
    }
    std::vector<BYTE> data(size);
    // The first call overwrote this with the name's length without its null, which is too small a
    // capacity for the second call.
    nameLength = 16384;
    RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data.data(), &size);
    data.resize(size);
    std::wstring valueName = nameLength == 0 ? L"@" : std::wstring(name, nameLength);
    lines.push_back(path + L"|" + valueName + L"|" + DescribeData(type, data));
  }
  for (DWORD index = 0;; ++index) {
    // Room for the longest key name, 255 characters, and its null.
    wchar_t name[256];
    DWORD nameLength = 256;
    if (RegEnumKeyExW(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    RegKey child;
    if (RegOpenKeyExW(key, name, 0, KEY_READ, child.Receive()) != ERROR_SUCCESS) {
      // Leaves a visible line, so that a comparison fails instead of passing over the child.
      lines.push_back(JoinPath(path, name) + L"\\<unreadable>");
      continue;
    }
    ReadKey(child.Get(), JoinPath(path, name), lines);
  }
}

}  // namespace

Lines ReadTree(HKEY parent, const std::wstring& path) {
  Lines lines;
  RegKey key;
  if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) {
    return lines;
  }
  ReadKey(key.Get(), L"", lines);
  return Sorted(lines);
}

Lines ReadKeyPaths(HKEY parent, const std::wstring& path) {
  std::set<std::wstring> keys;
  for (const std::wstring& line : ReadTree(parent, path)) {
    std::wstring key = line.substr(0, line.find(L'|'));
    if (!key.empty() && key.back() == L'\\') key.pop_back();  // a key without values or subkeys
    if (key.empty()) continue;
    // Keys that hold only subkeys have no line of their own, so each parent is taken from the
    // paths below it: "shell\open\command" adds "shell" and "shell\open". The set drops the
    // repeats and keeps the order.
    for (size_t end = key.find(L'\\'); end != std::wstring::npos; end = key.find(L'\\', end + 1)) {
      keys.insert(key.substr(0, end));
    }
    keys.insert(key);
  }
  return Lines(keys.begin(), keys.end());
}

Lines Sorted(Lines lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

Lines Below(const std::wstring& prefix, const Lines& lines) {
  Lines result;
  for (const std::wstring& line : lines) {
    // A line starting with "|" or "\" belongs to the top key itself and takes no separator: under
    // "A", "|N|REG_SZ|x" becomes "A|N|REG_SZ|x", but "Sub\" becomes "A\Sub\".
    result.push_back(line[0] == L'|' || line[0] == L'\\' ? prefix + line : prefix + L"\\" + line);
  }
  return result;
}

Lines Join(std::initializer_list<Lines> parts) {
  Lines result;
  for (const Lines& part : parts) result.insert(result.end(), part.begin(), part.end());
  return Sorted(result);
}

RegKey OpenRealCurrentUser() {
  KernelHandle token;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive()));
  BYTE buffer[256];
  DWORD size = 0;
  EXPECT_TRUE(GetTokenInformation(token.Get(), TokenUser, buffer, sizeof buffer, &size));
  token.Close();
  wchar_t* sid = nullptr;
  // The SID lies inside `buffer`, so closing the token first does no harm; the string is a
  // separate allocation, released with LocalFree.
  EXPECT_TRUE(ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid));
  RegKey key;
  EXPECT_EQ(RegOpenKeyExW(HKEY_USERS, sid, 0, KEY_ALL_ACCESS, key.Receive()), ERROR_SUCCESS);
  LocalFree(sid);
  return key;
}

void CreateKeyPath(HKEY root, const std::wstring& path) {
  RegKey key;
  ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            key.Receive(), nullptr),
            ERROR_SUCCESS)
      << Narrow(path);
}

void SetText(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& text) {
  // Creates the key if it is missing. The size counts the terminating null, as DescribeData
  // expects: "old" is stored as 8 bytes.
  ASSERT_EQ(RegSetKeyValueW(root, path.c_str(), name, REG_SZ, text.c_str(),
                            static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS)
      << Narrow(path);
}

void SetNumber(HKEY root, const std::wstring& path, const wchar_t* name, DWORD number) {
  ASSERT_EQ(RegSetKeyValueW(root, path.c_str(), name, REG_DWORD, &number, sizeof number),
            ERROR_SUCCESS)
      << Narrow(path);
}

void DeleteTree(HKEY root, const std::wstring& path) {
  // RegDeleteKeyW refuses a key that still has subkeys, so the tree goes first. Neither result is
  // checked, so a missing key is no error.
  RegDeleteTreeW(root, path.c_str());
  RegDeleteKeyW(root, path.c_str());
}

bool KeyExists(HKEY root, const std::wstring& path) {
  RegKey key;
  return RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.Receive()) == ERROR_SUCCESS;
}

std::string Narrow(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr,
                                 0, nullptr, nullptr);
  std::string result(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &result[0], size,
                      nullptr, nullptr);
  return result;
}

namespace {

std::wstring FoldKeyPath(std::wstring line) {
  size_t end = line.find(L'|');
  if (end == std::wstring::npos) end = line.size();
  // Lowers only the part before the first "|": "Software\A|Name|REG_SZ|Old" becomes
  // "software\a|Name|REG_SZ|Old".
  CharLowerBuffW(&line[0], static_cast<DWORD>(end));
  return line;
}

}  // namespace

::testing::AssertionResult SameLines(const Lines& actual, const Lines& expected) {
  Lines folded[2];
  const Lines* inputs[2] = {&actual, &expected};
  for (int i = 0; i < 2; ++i) {
    for (const std::wstring& line : *inputs[i]) folded[i].push_back(FoldKeyPath(line));
    // Sorted after folding, since lower case changes the order ("B" sorts before "a", "b" after
    // it) and set_difference needs sorted input. Callers may therefore pass lines in any order;
    // repeated lines still count.
    folded[i] = Sorted(folded[i]);
  }
  if (folded[0] == folded[1]) return ::testing::AssertionSuccess();
  Lines missing;
  Lines extra;
  std::set_difference(folded[1].begin(), folded[1].end(), folded[0].begin(), folded[0].end(),
                      std::back_inserter(missing));
  std::set_difference(folded[0].begin(), folded[0].end(), folded[1].begin(), folded[1].end(),
                      std::back_inserter(extra));
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "registry differs from the expected layout\nmissing:\n";
  for (const std::wstring& line : missing) failure << "  " << Narrow(line) << "\n";
  failure << "extra:\n";
  for (const std::wstring& line : extra) failure << "  " << Narrow(line) << "\n";
  return failure;
}

}  // namespace registry_test
