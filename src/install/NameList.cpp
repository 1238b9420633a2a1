#include "install/NameList.h"

#include <cwchar>

#include "install/TargetPathRules.h"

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

const NameList::Slot* NameList::Find(const wchar_t* name, size_t length, size_t hash) const {
  if (slotCount_ == 0) return nullptr;
  for (size_t at = hash & (slotCount_ - 1);; at = (at + 1) & (slotCount_ - 1)) {
    const Slot& slot = Slots()[at];
    if (slot.start == 0) return nullptr;
    const wchar_t* listed = names_.Get() + slot.start - 1;
    if (slot.hash == hash && slot.length == length && SameTextNoCase(listed, name, length)) {
      return &slot;
    }
  }
}

bool NameList::Add(const wchar_t* name, size_t length) {
  if (length == 0) return true;  // no file has an empty name
  if ((used_ + 1) * 2 > slotCount_ && !Grow()) return false;
  size_t start = names_.Length();
  if (!names_.Append(name, length) || !names_.Append(L"", 1)) return false;
  size_t hash = HashName(name, length);
  size_t at = hash & (slotCount_ - 1);
  Slot* slots = Slots();
  while (slots[at].start != 0) at = (at + 1) & (slotCount_ - 1);
  slots[at].start = start + 1;
  slots[at].length = length;
  slots[at].hash = hash;
  ++used_;
  return true;
}

bool NameList::Add(const wchar_t* name) { return Add(name, wcslen(name)); }

bool NameList::Contains(const wchar_t* name) const {
  size_t length = wcslen(name);
  return length > 0 && Find(name, length, HashName(name, length)) != nullptr;
}

const wchar_t* NameList::Next(const wchar_t* name) const {
  // With "a" and "bc" held in five characters, the step from "bc" gives 2 + 2 + 1 = 5, the length,
  // which ends the iteration.
  const wchar_t* next = name + wcslen(name) + 1;
  return next < names_.Get() + names_.Length() ? next : nullptr;
}
