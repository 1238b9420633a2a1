#include "support/UnixShell.h"

#include <windows.h>

#include <cstdlib>
#include <cwctype>

#include <gtest/gtest.h>

#include "support/FileSystem.h"

namespace testing_support {

namespace {

constexpr wchar_t kStatusFolder[] = L"C:\\quorvella-tests\\unix-status";

// One argument of a command line as CommandLineToArgvW (and Wine, for a Unix program) splits it.
std::wstring QuotedArgument(const std::wstring& argument) {
  // Backslashes are counted until the next character shows whether they need doubling: before a
  // quote n become 2n+1, before anything else they stay n, and before the closing quote they
  // become 2n. So `a\"b` turns into `"a\\\"b"`.
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    quoted += c;
    backslashes = 0;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

std::wstring Prefix() {
  wchar_t prefix[MAX_PATH] = {};
  DWORD length = GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH);
  EXPECT_TRUE(length > 0 && length < MAX_PATH) << "WINEPREFIX is not set";
  return prefix;
}

}  // namespace

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the string is closed, an escaped quote
      // added, and a new string opened: `it's` becomes `'it'\''s'`.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string HostPath(const std::wstring& windowsPath) {
  EXPECT_TRUE(windowsPath.size() >= 2 && windowsPath[1] == L':') << Narrow(windowsPath);
  if (windowsPath.size() < 2) return std::string();
  wchar_t letter = static_cast<wchar_t>(towlower(windowsPath[0]));
  std::wstring host = Prefix() + (letter == L'c' ? std::wstring(L"/drive_c")
                                                 : std::wstring(L"/dosdevices/") + letter + L":");
  std::wstring rest = windowsPath.substr(2);
  for (wchar_t& c : rest) {
    if (c == L'\\') c = L'/';
  }
  if (!rest.empty() && rest[0] != L'/') rest = L"/" + rest;
  while (rest.size() > 1 && rest.back() == L'/') rest.pop_back();
  // A drive root adds nothing: `C:\` ends as the prefix plus `/drive_c`, while `D:\a\` gives the
  // prefix plus `/dosdevices/d:/a`.
  return Narrow(host + (rest == L"/" ? L"" : rest));
}

int RunUnixCommand(const std::string& shellCommand, unsigned long timeoutMs) {
  static unsigned counter = 0;
  CreateFolders(kStatusFolder);
  std::wstring status = std::wstring(kStatusFolder) + L"\\" +
                        std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
  DeleteFileW(status.c_str());
  std::string hostStatus = ShellQuoted(HostPath(status));
  // The status appears whole, by a rename, once the command has ended.
  std::string script = "(" + shellCommand + ") </dev/null >/dev/null 2>&1; echo $? >" +
                       hostStatus + ".part && mv " + hostStatus + ".part " + hostStatus;
  std::wstring program = L"\\\\?\\unix\\bin\\sh";
  std::wstring commandLine = program + L" -c " + QuotedArgument(Widen(script));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    ADD_FAILURE() << "cannot start /bin/sh, error " << GetLastError();
    return -1;
  }
  // Wine starts a Unix program without a process or thread handle of the caller's: it leaves
  // hProcess null and hThread holding whatever its own stack held there, which can be the value
  // of a live handle of this process (an event of a run that is at work). Closing it would close
  // that handle, so neither is closed; the status file tells when the command has ended.
  ULONGLONG deadline = GetTickCount64() + timeoutMs;
  while (!IsFile(status)) {
    if (GetTickCount64() >= deadline) {
      ADD_FAILURE() << "the command did not end in " << timeoutMs << " ms: " << shellCommand;
      return -1;
    }
    Sleep(5);
  }
  std::string text = ReadTextFile(status);
  DeleteFileW(status.c_str());
  return text.empty() ? -1 : atoi(text.c_str());
}

void MakeUnixLink(const std::wstring& linkPath, const std::wstring& pointsTo) {
  ASSERT_EQ(RunUnixCommand("ln -s " + ShellQuoted(HostPath(pointsTo)) + " " +
                           ShellQuoted(HostPath(linkPath))),
            0)
      << Narrow(linkPath) << " -> " << Narrow(pointsTo);
}

void RemoveUnixLink(const std::wstring& linkPath) {
  std::string link = ShellQuoted(HostPath(linkPath));
  // `test -L` holds for a link even when its target is gone, and keeps rm from deleting an
  // ordinary file at that path.
  EXPECT_EQ(RunUnixCommand("test -L " + link + " && rm " + link), 0) << Narrow(linkPath);
}

}  // namespace testing_support
