// What a step reported it could not write, as the steps' WriteFailures hands it out: every
// failure in the order reported, beside the count and the first one the type keeps itself.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/WriteFailures.h"

namespace testing_support {

class RecordedFailures {
 public:
  RecordedFailures();
  RecordedFailures(const RecordedFailures&) = delete;
  RecordedFailures& operator=(const RecordedFailures&) = delete;

  // To hand to the step.
  WriteFailures* Get() { return &failures_; }
  const WriteFailures& Kept() const { return failures_; }

  // Each failure as "<what>: <error>", in the order reported.
  const std::vector<std::wstring>& All() const { return all_; }

 private:
  static void Record(void* context, const wchar_t* what, DWORD error);

  WriteFailures failures_;
  std::vector<std::wstring> all_;
};

// "<what>: <error>", as RecordedFailures lists a failure.
std::wstring FailureLine(const std::wstring& what, DWORD error);

}  // namespace testing_support
