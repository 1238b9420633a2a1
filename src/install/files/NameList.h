// A list of file names (the entries an install record names, the entries a run keeps), held in
// one growable text, each name followed by its terminator, with an index by name so that a
// lookup costs the same however many names the list holds.
#pragma once

#include <cstddef>

#include "common/Handles.h"
#include "common/WideText.h"

class NameList {
 public:
  NameList() = default;
  NameList(const NameList&) = delete;
  NameList& operator=(const NameList&) = delete;

  // False when memory ran out; the list then holds the names added before.
  bool Add(const wchar_t* name, size_t length);
  bool Add(const wchar_t* name);
  // Compares without regard to case, as Windows compares file names.
  bool Contains(const wchar_t* name) const;
  bool Empty() const { return names_.Length() == 0; }

  // Iteration: First() then Next() until null.
  const wchar_t* First() const { return Empty() ? nullptr : names_.Get(); }
  const wchar_t* Next(const wchar_t* name) const;

 private:
  // One slot of the index: where a name starts in `names_`, plus one (0: a free slot), its
  // length and the hash of its case-folded text.
  struct Slot {
    size_t start;
    size_t length;
    size_t hash;
  };
  bool Grow();
  // The slot that indexes `name`, or the free slot where it would go.
  size_t Probe(const wchar_t* name, size_t length, size_t hash) const;

  WideText names_;
  Slot* Slots() const { return static_cast<Slot*>(slots_.Get()); }

  HeapBlock slots_;        // Slot[slotCount_], open addressing; never more than half full
  size_t slotCount_ = 0;   // a power of two, or 0
  size_t used_ = 0;
};
