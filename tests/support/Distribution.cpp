/*
 * Builds the folder a test starts setup in, and states the tree an install of it leaves.
 * MakeDistribution copies the stub programs and writes short text files for the rest, while
 * PayloadTree lists the same entries by hand, so a change to one needs the same change in the
 * other.
 */
#include "support/Distribution.h"

#include <gtest/gtest.h>

#include "support/FileSystem.h"

namespace testing_support {

const wchar_t kNonAsciiFileName[] = L"Lis\u00e9z-moi \u00fcber \u4e16\u754c \u2713.txt";

Distribution MakeDistribution(const std::wstring& folder) {
  Distribution distribution{folder, folder + L"\\Quorvella", folder + L"\\NotoEmoji.ttf"};
  std::wstring programs = ProgramFolder();
  // CopyFileW makes no folders, so the payload folder has to exist before the stubs are copied;
  // WriteTextFile makes its own.
  CreateFolders(distribution.payload);
  CopyFileOrFail(programs + L"\\stubs\\chrome.exe", distribution.payload + L"\\chrome.exe");
  CopyFileOrFail(programs + L"\\stubs\\uninstall.exe", distribution.payload + L"\\uninstall.exe");
  WriteTextFile(distribution.payload + L"\\132.0.6834.226\\resources.pak", "resources");
  WriteTextFile(distribution.payload + L"\\132.0.6834.226\\Locales\\en-US.pak", "en-US");
  WriteTextFile(distribution.payload + L"\\132.0.6834.226\\Locales\\de.pak", "de");
  WriteTextFile(distribution.payload + L"\\" + kNonAsciiFileName, "non-ASCII name");
  CopyFileOrFail(programs + L"\\fixtures\\NotoEmoji.ttf", distribution.font);
  return distribution;
}

std::vector<std::wstring> PayloadTree() {
  // Kept in SortedAsListed's order, which ignores case, so it can be compared directly with
  // ListTree's result.
  return {
      L"132.0.6834.226\\",
      L"132.0.6834.226\\Locales\\",
      L"132.0.6834.226\\Locales\\de.pak",
      L"132.0.6834.226\\Locales\\en-US.pak",
      L"132.0.6834.226\\resources.pak",
      L"chrome.exe",
      kNonAsciiFileName,
      L"uninstall.exe",
  };
}

}  // namespace testing_support
