// The record an install leaves in its folder: what it installed, so that a later install
// deletes only that and keeps what the user put there. "QuorvellaInstall.txt", UTF-8, CRLF
// lines: the header line, then one line per top-level entry of the payload installed.
#pragma once

#include <windows.h>

#include "install/NameList.h"
#include "install/PayloadWalk.h"

constexpr wchar_t kInstallRecordName[] = L"QuorvellaInstall.txt";

// Reads the record in `folder` into `names`. False when the folder holds none, or the file of
// that name is not a record (another header, not UTF-8, too large).
bool ReadInstallRecord(const wchar_t* folder, NameList* names);

// Writes the record naming the top-level entries of `entries` into `folder`, where it must not
// exist yet. Returns ERROR_SUCCESS or the error of the write.
DWORD WriteInstallRecord(const wchar_t* folder, const PayloadList& entries);
