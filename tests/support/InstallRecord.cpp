/*
 * Writes and parses the install record and derives the listings tests expect from the payload.
 * Names are wide strings in memory and UTF-8 in the file, with Narrow and Widen converting between
 * them.
 */
#include "support/InstallRecord.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "support/Distribution.h"
#include "support/FileSystem.h"

namespace testing_support {

const wchar_t kInstallRecordName[] = L"QuorvellaInstall.txt";

namespace {

const char kRecordHeader[] = "Quorvella install record 1";

}  // namespace

// Keeps the given order and ends the last line with CRLF too, which RecordedNames insists on.
std::string InstallRecordText(const std::vector<std::wstring>& topLevelNames) {
  std::string text = std::string(kRecordHeader) + "\r\n";
  for (const std::wstring& name : topLevelNames) text += Narrow(name) + "\r\n";
  return text;
}

void WriteInstallRecord(const std::wstring& folder, const std::vector<std::wstring>& topLevelNames) {
  WriteTextFile(folder + L"\\" + kInstallRecordName, InstallRecordText(topLevelNames));
}

std::vector<std::wstring> RecordedNames(const std::wstring& folder) {
  std::string text = ReadTextFile(folder + L"\\" + kInstallRecordName);
  std::vector<std::wstring> names;
  size_t start = 0;
  bool header = true;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "the record's last line has no CRLF: " << text.substr(start);
      // The unfinished line is still parsed; `start` then lands past the end and the loop stops.
      end = text.size();
    }
    std::string line = text.substr(start, end - start);
    if (header) {
      EXPECT_EQ(line, kRecordHeader) << "the record's first line";
      header = false;
    } else {
      names.push_back(Widen(line));
    }
    start = end + 2;
  }
  // Still true only if the loop never ran, so the record was missing, unreadable or empty.
  EXPECT_FALSE(header) << "no record in " << Narrow(folder);
  return SortedAsListed(names);
}

std::vector<std::wstring> InstalledTree() {
  std::vector<std::wstring> tree = PayloadTree();
  tree.push_back(kInstallRecordName);
  // The record's name belongs before "uninstall.exe", so appending it calls for a new sort.
  return SortedAsListed(tree);
}

std::vector<std::wstring> PayloadTopLevelNames() {
  // The folder stands here without the trailing backslash that ListTree and TopLevelNames would
  // give it.
  return SortedAsListed({L"132.0.6834.226", L"chrome.exe", kNonAsciiFileName, L"uninstall.exe"});
}

}  // namespace testing_support
