// The record an install leaves in its folder: what it installed, so that a later install
// deletes only that and keeps what the user put there. "QuorvellaInstall.txt": the header line,
// then one line per top-level entry of the payload installed. Setup writes UTF-8 with CRLF;
// it reads what an editor may have saved instead (see TextLines.h).
#pragma once

#include <windows.h>

#include "install/checks/PayloadWalk.h"
#include "install/files/NameList.h"

inline constexpr wchar_t kInstallRecordName[] = L"QuorvellaInstall.txt";

enum class RecordFound {
  kNone,        // the folder holds no file of the record's name
  kRead,        // the record, read
  kUnreadable,  // a file of that name that cannot be read as a record: `error`
};

struct RecordReading {
  RecordFound found = RecordFound::kNone;
  // With kUnreadable: why (ERROR_INVALID_DATA for a file without the header, ERROR_SHARING_VIOLATION
  // when another program holds it, the error of the open or the read otherwise).
  DWORD error = ERROR_SUCCESS;
  NameList names;    // the entries it names
  NameList ignored;  // its lines that are no plain top-level name, as they stand
};

// Reads the record in `folder` into `reading`.
void ReadInstallRecord(const wchar_t* folder, RecordReading* reading);

// Writes the record naming the top-level entries of `entries` into `folder`, where it must not
// exist yet. Returns ERROR_SUCCESS or the error of the write.
DWORD WriteInstallRecord(const wchar_t* folder, const PayloadList& entries);
