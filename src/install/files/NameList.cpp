#include "install/files/NameList.h"

#include <cwchar>

#include "install/checks/TargetPathRules.h"

namespace {

// FNV-1a over the names' characters folded as the comparison folds them, so that names equal
// without regard to case hash alike.
size_t HashName(const wchar_t* name, size_t length) {
  size_t hash = static_cast<size_t>(14695981039346656037ull);
  for (size_t i = 0; i < length; ++i) {
    hash ^= static_cast<size_t>(FoldNameCase(name[i]));
    hash *= static_cast<size_t>(1099511628211ull);
  }
  return hash;
}

}  // namespace

bool NameList::Grow() {
  size_t count = slotCount_ == 0 ? 16 : slotCount_ * 2;
  if (count > static_cast<size_t>(-1) / sizeof(Slot)) return false;
  HeapBlock grown(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, count * sizeof(Slot)));
  Slot* slots = static_cast<Slot*>(grown.Get());
  if (slots == nullptr) return false;
  const Slot* old = Slots();
  for (size_t i = 0; i < slotCount_; ++i) {
    if (old[i].start == 0) continue;
    size_t at = old[i].hash & (count - 1);
    while (slots[at].start != 0) at = (at + 1) & (count - 1);
    slots[at] = old[i];
  }
  slots_ = static_cast<HeapBlock&&>(grown);
  slotCount_ = count;
  return true;
}

size_t NameList::Probe(const wchar_t* name, size_t length, size_t hash) const {
  const Slot* slots = Slots();
  size_t mask = slotCount_ - 1;
  size_t at = hash & mask;
  while (slots[at].start != 0 &&
         !(slots[at].hash == hash && slots[at].length == length &&
           SameTextNoCase(names_.Get() + slots[at].start - 1, name, length))) {
    at = (at + 1) & mask;
  }
  return at;
}

bool NameList::Add(const wchar_t* name, size_t length) {
  if (length == 0) return true;  // no file has an empty name
  if ((used_ + 1) * 2 > slotCount_ && !Grow()) return false;
  size_t start = names_.Length();
  if (!names_.Append(name, length) || !names_.Append(L"", 1)) return false;
  // A name listed twice is found by its first entry.
  size_t hash = HashName(name, length);
  Slot& slot = Slots()[Probe(name, length, hash)];
  if (slot.start == 0) {
    slot.start = start + 1;
    slot.length = length;
    slot.hash = hash;
    ++used_;
  }
  return true;
}

bool NameList::Add(const wchar_t* name) { return Add(name, wcslen(name)); }

bool NameList::Contains(const wchar_t* name) const {
  size_t length = wcslen(name);
  if (length == 0 || slotCount_ == 0) return false;
  return Slots()[Probe(name, length, HashName(name, length))].start != 0;
}

const wchar_t* NameList::Next(const wchar_t* name) const {
  const wchar_t* next = name + wcslen(name) + 1;
  return next < names_.Get() + names_.Length() ? next : nullptr;
}
