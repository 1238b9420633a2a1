#include "install/transaction/StagingPaths.h"

#include "common/BoundedString.h"

namespace {

constexpr wchar_t kMarkerSuffix[] = L".~setup";
constexpr wchar_t kStagedSuffix[] = L".~new";
constexpr wchar_t kSetAsideSuffix[] = L".~old";

}  // namespace

bool PathExists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

bool IsFolderPath(const wchar_t* path) {
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool StagingPaths::Locate(const ResolvedTarget& target) {
  const wchar_t* parent = target.parentFinalPath;
  const wchar_t* name = target.Name();
  return parent[0] != L'\0' &&
         bounded::Compose(marker, MAX_PATH, target.path, kMarkerSuffix) &&
         bounded::Compose(staged, MAX_PATH, target.path, kStagedSuffix) &&
         bounded::Compose(setAside, MAX_PATH, target.path, kSetAsideSuffix) &&
         bounded::Compose(stagedFinal, kFinalPathCapacity, parent, L"\\", name, kStagedSuffix) &&
         bounded::Compose(setAsideFinal, kFinalPathCapacity, parent, L"\\", name,
                          kSetAsideSuffix);
}

bool StagingPaths::AnyExists() const {
  return PathExists(marker) || PathExists(staged) || PathExists(setAside);
}
