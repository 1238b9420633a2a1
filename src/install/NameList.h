// A short list of file names (the entries an install record names, the entries a run keeps),
// held in one growable text, each name followed by its terminator.
#pragma once

#include <cstddef>

#include "common/WideText.h"

class NameList {
 public:
  bool Add(const wchar_t* name, size_t length);
  bool Add(const wchar_t* name);
  // Compares without regard to case, as Windows compares file names.
  bool Contains(const wchar_t* name) const;
  bool Empty() const { return names_.Length() == 0; }

  // Iteration: First() then Next() until null.
  const wchar_t* First() const { return Empty() ? nullptr : names_.Get(); }
  const wchar_t* Next(const wchar_t* name) const;

 private:
  WideText names_;
};
