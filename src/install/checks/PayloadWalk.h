// The payload folder walked once, before anything changes: every entry's relative path, kind
// and size, the space the copy needs and the longest relative paths. The list it keeps is what
// the verification checks the copy against.
#pragma once

#include <windows.h>

#include <cstddef>

// One payload entry as the list holds it; its relative path follows it in the list.
struct PayloadEntry {
  ULONGLONG size;  // bytes, for a file
  DWORD length;    // characters of the relative path, terminator not counted
  DWORD isFolder;
  const wchar_t* Relative() const { return reinterpret_cast<const wchar_t*>(this + 1); }
  bool IsTopLevel() const;  // directly in the payload folder
};

// The payload's entries in the walk's order, packed into one heap block that grows by doubling.
class PayloadList {
 public:
  PayloadList() = default;
  PayloadList(const PayloadList&) = delete;
  PayloadList& operator=(const PayloadList&) = delete;
  ~PayloadList();

  bool Add(const wchar_t* relative, size_t length, bool isFolder, ULONGLONG size);
  const PayloadEntry* First() const;  // null for an empty list
  const PayloadEntry* Next(const PayloadEntry* entry) const;  // null after the last
  size_t Count() const { return count_; }

 private:
  unsigned char* block_ = nullptr;
  size_t used_ = 0;      // bytes
  size_t capacity_ = 0;  // bytes
  size_t count_ = 0;
};

struct PayloadFacts {
  PayloadList entries;
  // What the copy takes on the target's volume: each file rounded up to whole clusters, each
  // folder one cluster.
  ULONGLONG bytes = 0;
  size_t longestFolder = 0;  // characters of the longest relative path of a folder
  size_t longestFile = 0;    // of a file
  // The first link (a reparse point) met, by its full path: the walk stops there, since the
  // copy would take in what it leads to, which the walk neither counts nor checks.
  wchar_t link[MAX_PATH] = {};
};

// Walks `payloadFolder` into `facts`; `clusterBytes` is the target volume's allocation unit (0
// when unknown). Returns ERROR_SUCCESS, ERROR_CANT_ACCESS_FILE for a link (`facts->link`), or
// the error of the walk.
DWORD WalkPayload(const wchar_t* payloadFolder, DWORD clusterBytes, PayloadFacts* facts);

// Checks that every entry of `entries` is in `copyFolder` with its kind and, for a file, its
// size. On the first difference returns false with its relative path in `detail` (`capacity`
// characters, cut to fit).
bool VerifyCopy(const PayloadList& entries, const wchar_t* copyFolder, wchar_t* detail,
                size_t capacity);
