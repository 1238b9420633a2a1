#include "install/transaction/Swap.h"

#include "common/Handles.h"
#include "common/WideText.h"
#include "install/transaction/InstallRecord.h"

namespace {

// How often one clearing goes over "<folder>.~old" when entries appear in it while it works.
constexpr int kClearPasses = 3;

LeftEntry RenameFolder(const wchar_t* from, const wchar_t* fromFinal, const wchar_t* to,
                       const RenameHook& hook) {
  return RetryWhileInUse([&]() { return RenameChecked(from, fromFinal, to, false, hook); },
                         hook.retryMs);
}

// Where the marker and the set-aside install do not tell (an install from before records set
// aside by a setup that did not write down what it owned), the names the new install's record
// lists are the earlier install's, as the run that made it had taken them.
bool IsOwned(const OwnedEntries& owned, const NameList& claimed, const wchar_t* name) {
  return (owned.known ? owned.names : claimed).Contains(name) ||
         SamePath(name, kInstallRecordName);
}

// What a pass over the set-aside install does with each of its entries.
enum class PassKind {
  kMoveUsersEntries,       // the entries it does not own go into the new install
  kDeleteInstallsEntries,  // the entries it owns are deleted
};

// One pass over the set-aside install's entries. Returns the first entry it left; `changed`
// tells whether it moved or deleted anything. `claimed` are the names the new install's record
// lists: an entry of the user's under such a name stays where it is, also where the install
// holds no entry of that name now (one renamed away), since a later run would delete it with the
// install.
LeftEntry ClearPass(PassKind kind, const wchar_t* installFolder, const StagingPaths& paths,
                     const OwnedEntries& owned, const NameList& claimed, const RenameHook& hook,
                     bool* changed) {
  LeftEntry left;
  WideText pattern(paths.setAside);
  pattern.Append(L"\\*");
  if (pattern.Failed()) {
    left.Note(LeftEntry::kError, ERROR_NOT_ENOUGH_MEMORY, paths.setAside);
    return left;
  }
  WIN32_FIND_DATAW data;
  FindHandle search(FindFirstFileW(pattern.Get(), &data));
  if (!search.Valid()) {
    DWORD error = GetLastError();
    // No set-aside install (there was none before the run, or it is gone): nothing to clear.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      left.Note(LeftEntry::kError, error, paths.setAside);
    }
    return left;
  }
  do {
    const wchar_t* name = data.cFileName;
    if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'))) continue;
    bool isOwned = IsOwned(owned, claimed, name);
    if (isOwned != (kind == PassKind::kDeleteInstallsEntries)) continue;
    WideText from(paths.setAside);
    WideText fromFinal(paths.setAsideFinal);
    WideText to(installFolder);
    for (WideText* path : {&from, &fromFinal, &to}) {
      path->Append(L"\\");
      path->Append(name);
    }
    if (from.Failed() || fromFinal.Failed() || to.Failed()) {
      left.Note(LeftEntry::kError, ERROR_NOT_ENOUGH_MEMORY, paths.setAside);
      continue;
    }
    if (!isOwned && claimed.Contains(name)) {
      left.Note(LeftEntry::kNameTaken, ERROR_ALREADY_EXISTS, from.Get(), to.Get());
      continue;
    }
    LeftEntry entry = isOwned
                          ? DeleteCheckedTree(from.Get(), fromFinal.Get())
                          : RenameChecked(from.Get(), fromFinal.Get(), to.Get(), true, hook);
    if (entry.Any()) {
      left.Note(entry.why, entry.error, entry.path, entry.other);
    } else {
      *changed = true;
    }
  } while (FindNextFileW(search.Get(), &data));
  return left;
}

// One clearing: every entry of the user's moved first, so that what is left, when something is,
// is the whole earlier install; then the install's entries deleted and last the folder itself.
// Passes again when entries appeared in it meanwhile.
LeftEntry ClearOnce(const wchar_t* installFolder, const StagingPaths& paths,
                     const OwnedEntries& owned, const NameList& claimed, const RenameHook& hook) {
  for (int pass = 0; pass < kClearPasses; ++pass) {
    bool changed = false;
    LeftEntry left = ClearPass(PassKind::kMoveUsersEntries, installFolder, paths, owned, claimed,
                                hook, &changed);
    if (left.Any()) return left;
    left = ClearPass(PassKind::kDeleteInstallsEntries, installFolder, paths, owned, claimed,
                      hook, &changed);
    if (left.Any()) return left;
    left = DeleteCheckedTree(paths.setAside, paths.setAsideFinal);
    // Something appeared in it since the passes listed it: go over it once more.
    if (!(left.why == LeftEntry::kError && left.error == ERROR_DIR_NOT_EMPTY && changed)) {
      return left;
    }
  }
  LeftEntry left;
  left.Note(LeftEntry::kError, ERROR_DIR_NOT_EMPTY, paths.setAside);
  return left;
}

}  // namespace

InstallResult SwapInstalls(const ResolvedFolder& target, const StagingPaths& paths,
                           bool targetExists, const RenameHook& hook) {
  if (targetExists) {
    LeftEntry aside = RenameFolder(target.path, target.finalPath, paths.setAside, hook);
    if (aside.Any()) return LeftResult(aside, LeftDuring::kSwap);
  }
  LeftEntry in = RenameFolder(paths.staged, paths.stagedFinal, target.path, hook);
  if (!in.Any()) return InstallResult();
  InstallResult failed = LeftResult(in, LeftDuring::kSwap);
  if (!targetExists) return failed;
  LeftEntry back = RenameFolder(paths.setAside, paths.setAsideFinal, target.path, hook);
  if (!back.Any()) return failed;
  // Both installs stay whole beside the folder; neither is deleted.
  InstallResult notSwapped = Win32Failure(back.why == LeftEntry::kError ? back.error : in.error,
                                          InstallStatus::kNotSwapped);
  (void)bounded::Copy(notSwapped.detail, paths.setAside);
  (void)bounded::Copy(notSwapped.otherDetail, paths.staged);
  return notSwapped;
}

LeftEntry ClearSetAsideInstall(const wchar_t* installFolder, const StagingPaths& paths,
                            const OwnedEntries& owned, const RenameHook& hook) {
  // The new install in the folder, with the record it was made with.
  RecordReading record;
  ReadInstallRecord(installFolder, &record);
  const NameList& claimed = record.names;
  return RetryWhileInUse(
      [&]() { return ClearOnce(installFolder, paths, owned, claimed, hook); }, hook.retryMs);
}
