/*
 * Appends names to one text and finds them again by walking it from terminator to terminator.
 */
#include "install/NameList.h"

#include <cwchar>

#include "install/FinalPath.h"

bool NameList::Add(const wchar_t* name, size_t length) {
  if (length == 0) return true;  // no file has an empty name
  return names_.Append(name, length) && names_.Append(L"", 1);
}

bool NameList::Add(const wchar_t* name) { return Add(name, wcslen(name)); }

bool NameList::Contains(const wchar_t* name) const {
  for (const wchar_t* listed = First(); listed != nullptr; listed = Next(listed)) {
    if (SamePath(listed, name)) return true;
  }
  return false;
}

const wchar_t* NameList::Next(const wchar_t* name) const {
  // With "a" and "bc" held in five characters, the step from "bc" gives 2 + 2 + 1 = 5, the length,
  // which ends the iteration.
  const wchar_t* next = name + wcslen(name) + 1;
  return next < names_.Get() + names_.Length() ? next : nullptr;
}
