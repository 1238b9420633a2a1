// The record an install leaves in its folder, naming what it installed: written by hand for an
// earlier install with entries of its own, and read back after a run.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// "QuorvellaInstall.txt"
extern const wchar_t kInstallRecordName[];

// The record's text: its header line, then one line per top-level entry, CRLF, UTF-8.
std::string InstallRecordText(const std::vector<std::wstring>& topLevelNames);

// Writes the record into `folder`, naming `topLevelNames` as installed.
void WriteInstallRecord(const std::wstring& folder, const std::vector<std::wstring>& topLevelNames);

// The names the record in `folder` lists, sorted; the test fails when the record is missing or
// its header is not the expected one.
std::vector<std::wstring> RecordedNames(const std::wstring& folder);

// What an install of MakeDistribution's payload leaves in the target folder: the payload's tree
// and the record, sorted as ListTree gives them.
std::vector<std::wstring> InstalledTree();

// The top-level names of MakeDistribution's payload, sorted.
std::vector<std::wstring> PayloadTopLevelNames();

}  // namespace testing_support
