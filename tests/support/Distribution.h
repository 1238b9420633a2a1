// A distribution folder as setup expects it in its current directory: the payload folder
// "Quorvella" (stub chrome.exe and uninstall.exe, nested folders, a file with a non-ASCII name)
// and "NotoEmoji.ttf" beside it.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct Distribution {
  std::wstring folder;   // the current directory to start setup in
  std::wstring payload;  // folder + "\Quorvella"
  std::wstring font;     // folder + "\NotoEmoji.ttf"
};

// Builds the distribution in `folder` (created when missing).
Distribution MakeDistribution(const std::wstring& folder);

// What an install leaves in the target folder: the payload's tree, relative and sorted as
// ListTree gives it.
std::vector<std::wstring> PayloadTree();

// A file name with characters outside ASCII, as the payload holds one.
extern const wchar_t kNonAsciiFileName[];

}  // namespace testing_support
