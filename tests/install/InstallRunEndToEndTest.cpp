// Unattended installs end to end: the target folder on disk, message boxes and exit codes.
#include <windows.h>

#include <gtest/gtest.h>

#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/SetupProcess.h"

namespace {

using namespace testing_support;

TEST(InstallRunTest, InstallsThePayloadIntoAMissingFolder) {
  std::wstring folder = FreshTestFolder();
  Distribution distribution = MakeDistribution(folder + L"\\dist");
  std::wstring target = folder + L"\\Apps\\Quorvella";
  SetupOutcome outcome = RunSetup(L"--silent --no_registry_writes --path=" + target, distribution.folder);
  EXPECT_EQ(outcome.exitCode, 1u);
  EXPECT_EQ(ListTree(target), PayloadTree());
}

}  // namespace
