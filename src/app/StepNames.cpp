#include "app/StepNames.h"

namespace {

struct StepName {
  InstallStep step;
  const wchar_t* name;
};
// The words the log writes for the steps, which people and their tools read.
const StepName kStepNames[] = {
    {InstallStep::kFolder, L"folder"},
    {InstallStep::kRights, L"rights"},
    {InstallStep::kRecovery, L"recovery"},
    {InstallStep::kChecks, L"checks"},
    {InstallStep::kCopy, L"copy"},
    {InstallStep::kVerification, L"verification"},
    {InstallStep::kSwap, L"swap"},
    {InstallStep::kClearSetAside, L"finish"},
    {InstallStep::kRegistration, L"registration"},
    {InstallStep::kEmojiFont, L"emoji font"},
    {InstallStep::kShortcuts, L"shortcuts"},
};

}  // namespace

const wchar_t* InstallStepName(InstallStep step) {
  for (const StepName& name : kStepNames) {
    if (name.step == step) return name.name;
  }
  return L"unnamed";
}
