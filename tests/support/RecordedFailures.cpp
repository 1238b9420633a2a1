/*
 * Hooks a static callback, with `this` as its context, into the WriteFailures it holds, so the
 * object has to stay at one address.
 */
#include "support/RecordedFailures.h"

namespace testing_support {

RecordedFailures::RecordedFailures() {
  failures_.context = this;
  failures_.failed = Record;
}

void RecordedFailures::Record(void* context, const wchar_t* what, DWORD error) {
  static_cast<RecordedFailures*>(context)->all_.push_back(FailureLine(what, error));
}

std::wstring FailureLine(const std::wstring& what, DWORD error) {
  return what + L": " + std::to_wstring(error);
}

}  // namespace testing_support
