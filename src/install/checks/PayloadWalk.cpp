/*
 * Walks the payload folder once through WalkTree, whose visitor packs entries into a PayloadList
 * while adding up the space needed and the longest paths. VerifyCopy later reads that list back
 * against the finished copy, so WalkPayload has to succeed first. The visitor reports a link or a
 * lack of memory through the shared state, and WalkPayload turns these into error codes.
 */
#include "install/checks/PayloadWalk.h"

#include "common/BoundedString.h"
#include "common/WideText.h"
#include "install/files/TreeWalk.h"

namespace {

constexpr size_t kEntryAlignment = alignof(PayloadEntry);

// Add and Next both step by this size, so they must agree on it. The rounding keeps the following
// header aligned: with a 16-byte header and 2-byte characters, a path of 5 takes 16 + 12 = 28
// bytes, rounded up to 32.
size_t EntryBytes(size_t length) {
  size_t bytes = sizeof(PayloadEntry) + (length + 1) * sizeof(wchar_t);
  return (bytes + kEntryAlignment - 1) / kEntryAlignment * kEntryAlignment;
}

// With 4096-byte clusters, 5000 bytes become 8192 and an empty file stays 0. An unknown unit of 0
// leaves the size as it is, which also avoids dividing by zero.
ULONGLONG RoundUp(ULONGLONG bytes, DWORD unit) {
  if (unit == 0) return bytes;
  return (bytes + unit - 1) / unit * unit;
}

struct PayloadWalkState {
  PayloadFacts* facts;
  DWORD clusterBytes;
  bool outOfMemory;
};

WalkNext VisitPayloadEntry(void* context, const TreeEntry& entry) {
  PayloadWalkState* state = static_cast<PayloadWalkState*>(context);
  PayloadFacts* facts = state->facts;
  if (entry.IsLink()) {
    (void)bounded::Copy(facts->link, MAX_PATH, entry.path->Get());
    return WalkNext::kStop;
  }
  bool isFolder = entry.IsFolder();
  ULONGLONG size = isFolder ? 0 : entry.Size();
  if (!facts->entries.Add(entry.Relative(), entry.RelativeLength(), isFolder, size)) {
    state->outOfMemory = true;
    return WalkNext::kStop;
  }
  size_t length = entry.RelativeLength();
  size_t* longest = isFolder ? &facts->longestFolder : &facts->longestFile;
  if (length > *longest) *longest = length;
  // A folder has no size of its own, so one byte is rounded up to stand for a whole cluster.
  facts->bytes += isFolder ? RoundUp(1, state->clusterBytes) : RoundUp(size, state->clusterBytes);
  return WalkNext::kGoOn;
}

}  // namespace

bool PayloadEntry::IsTopLevel() const {
  const wchar_t* relative = Relative();
  for (DWORD i = 0; i < length; ++i) {
    if (relative[i] == L'\\') return false;
  }
  return true;
}

PayloadList::~PayloadList() {
  if (block_ != nullptr) HeapFree(GetProcessHeap(), 0, block_);
}

bool PayloadList::Add(const wchar_t* relative, size_t length, bool isFolder, ULONGLONG size) {
  size_t bytes = EntryBytes(length);
  if (used_ + bytes > capacity_) {
    size_t capacity = capacity_ == 0 ? 16384 : capacity_;
    while (capacity < used_ + bytes) capacity *= 2;
    HANDLE heap = GetProcessHeap();
    // Growing may move the block, so entry pointers obtained before an Add must not be used after
    // it. If growing fails, the old block and its entries remain valid.
    void* grown = block_ == nullptr ? HeapAlloc(heap, 0, capacity)
                                    : HeapReAlloc(heap, 0, block_, capacity);
    if (grown == nullptr) return false;
    block_ = static_cast<unsigned char*>(grown);
    capacity_ = capacity;
  }
  PayloadEntry* entry = reinterpret_cast<PayloadEntry*>(block_ + used_);
  entry->size = size;
  entry->length = static_cast<DWORD>(length);
  entry->isFolder = isFolder ? 1 : 0;
  wchar_t* text = reinterpret_cast<wchar_t*>(entry + 1);
  for (size_t i = 0; i < length; ++i) text[i] = relative[i];
  text[length] = L'\0';
  used_ += bytes;
  ++count_;
  return true;
}

const PayloadEntry* PayloadList::First() const {
  return used_ == 0 ? nullptr : reinterpret_cast<const PayloadEntry*>(block_);
}

const PayloadEntry* PayloadList::Next(const PayloadEntry* entry) const {
  size_t offset = static_cast<size_t>(reinterpret_cast<const unsigned char*>(entry) - block_) +
                  EntryBytes(entry->length);
  return offset >= used_ ? nullptr : reinterpret_cast<const PayloadEntry*>(block_ + offset);
}

DWORD WalkPayload(const wchar_t* payloadFolder, DWORD clusterBytes, PayloadFacts* facts) {
  PayloadWalkState state{facts, clusterBytes, false};
  DWORD error = WalkTree(payloadFolder, VisitPayloadEntry, &state);
  // A non-empty path is the sign that a link stopped the walk, so it is tested before the walk's
  // own result.
  if (facts->link[0] != L'\0') return ERROR_CANT_ACCESS_FILE;
  return state.outOfMemory ? ERROR_NOT_ENOUGH_MEMORY : error;
}

bool VerifyCopy(const PayloadList& entries, const wchar_t* copyFolder, wchar_t* detail,
                size_t capacity) {
  WideText path(copyFolder);
  path.Append(L"\\");
  size_t folderLength = path.Length();
  for (const PayloadEntry* entry = entries.First(); entry != nullptr; entry = entries.Next(entry)) {
    // Cuts back to the folder and its separator, so one buffer serves each entry in turn.
    path.Truncate(folderLength);
    path.Append(entry->Relative(), entry->length);
    WIN32_FILE_ATTRIBUTE_DATA found;
    bool same = !path.Failed() && GetFileAttributesExW(path.Get(), GetFileExInfoStandard, &found);
    if (same) {
      bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      ULONGLONG size = (static_cast<ULONGLONG>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
      // Sizes are compared for files only, and contents are not read.
      same = isFolder == (entry->isFolder != 0) && (isFolder || size == entry->size);
    }
    if (!same) {
      (void)bounded::Copy(detail, capacity, entry->Relative());
      return false;
    }
  }
  return true;
}
