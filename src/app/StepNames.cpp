#include "app/StepNames.h"

#include <cstddef>

namespace {

// The words the log writes for the steps, which people and their tools read, each at the step's
// value: the steps are numbered from 0 in their order. The names are held in the table, not
// pointed to, so that it needs no relocations.
const wchar_t kStepNames[][13] = {
    L"folder",        // kFolder
    L"rights",        // kRights
    L"recovery",      // kRecovery
    L"checks",        // kChecks
    L"copy",          // kCopy
    L"verification",  // kVerification
    L"swap",          // kSwap
    L"finish",        // kClearSetAside
    L"registration",  // kRegistration
    L"emoji font",    // kEmojiFont
    L"shortcuts",     // kShortcuts
};
constexpr size_t kStepCount = sizeof kStepNames / sizeof kStepNames[0];
static_assert(kStepCount == static_cast<size_t>(InstallStep::kShortcuts) + 1,
              "a name for every step");

}  // namespace

const wchar_t* InstallStepName(InstallStep step) {
  size_t index = static_cast<size_t>(step);
  return index < kStepCount ? kStepNames[index] : L"unnamed";
}
