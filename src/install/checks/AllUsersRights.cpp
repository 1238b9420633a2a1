#include "install/checks/AllUsersRights.h"

#include "common/BoundedString.h"
#include "common/Handles.h"
#include "common/WideText.h"
#include "install/EmojiFont.h"
#include "install/Shortcuts.h"
#include "install/checks/TargetPathRules.h"
#include "install/files/FinalPath.h"
#include "registry/KeyWriteAccess.h"
#include "registry/RegistryLayout.h"
#include "registry/RegistryPlace.h"

namespace {

using namespace layout;

bool IsAdministratorsMember() {
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof sid;
  if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size)) return false;
  BOOL member = FALSE;
  // A null token: the thread's impersonation token, or a copy of the process's.
  return CheckTokenMembership(nullptr, sid, &member) && member;
}

// Elevated, or a Windows that knows no elevation (GetTokenInformation refuses TokenElevation
// before Windows Vista).
bool ElevatedOrNoElevation() {
  KernelHandle token;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.Receive()) &&
      !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive())) {
    return false;
  }
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  if (!GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &size)) {
    return GetLastError() == ERROR_INVALID_PARAMETER;
  }
  return elevation.TokenIsElevated != 0;
}

// True when the thread's token (its impersonation token, else the process's) is a member of the
// Administrators group and, where Windows knows elevation (from Windows Vista on), elevated. An
// administrator's token that UAC filtered holds the group for deny only: not a member. Before
// Windows Vista membership alone decides.
bool HasAdministratorRights() { return IsAdministratorsMember() && ElevatedOrNoElevation(); }

// Whether this process may add files to `folder`, found by opening the folder with that access
// (as a folder, through FILE_FLAG_BACKUP_SEMANTICS); nothing is created or changed. Returns
// ERROR_SUCCESS, or the error of the open, for example ERROR_ACCESS_DENIED, or
// ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND for a missing folder.
DWORD CheckFolderWriteAccess(const wchar_t* folder) {
  // Shared in every way, so that the probe disturbs nobody who has the folder open.
  KernelHandle opened(CreateFileW(folder, FILE_ADD_FILE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return opened.Valid() ? ERROR_SUCCESS : GetLastError();
}

// What of the request a place is written for.
enum class WrittenFor { kRegistration, kEmojiFont, kShortcuts };

// A key below HKEY_LOCAL_MACHINE: `prefix`, then `name` and "\" `subkey` where given.
struct MachineKey {
  WrittenFor writtenFor;
  KeyUse use;
  const wchar_t* prefix;
  const wchar_t* name;
  const wchar_t* subkey;
};

// The keys the install writes values into, in the order it writes them. Keys it only passes
// through on the way are checked where they are missing, as the parents a key is created below.
// The class and client subkeys are tied to the lists the registration writer is checked against
// (RegistryLayout.h) below.
constexpr MachineKey kMachineKeys[] = {
    {WrittenFor::kRegistration, KeyUse::kCreated, kClassesPrefix, kProgId, nullptr},
    {WrittenFor::kRegistration, KeyUse::kCreated, kClassesPrefix, kProgId, kDefaultIconKey},
    {WrittenFor::kRegistration, KeyUse::kCreated, kClassesPrefix, kProgId, kOpenCommandKey},
    {WrittenFor::kRegistration, KeyUse::kCreated, kClientKeyPrefix, kClientName, nullptr},
    {WrittenFor::kRegistration, KeyUse::kCreated, kClientKeyPrefix, kClientName, kOpenCommandKey},
    {WrittenFor::kRegistration, KeyUse::kCreated, kClientKeyPrefix, kClientName, kDefaultIconKey},
    {WrittenFor::kRegistration, KeyUse::kCreated, kClientKeyPrefix, kClientName, kCapabilitiesKey},
    {WrittenFor::kRegistration, KeyUse::kCreated, kClientKeyPrefix, kClientName,
     kFileAssociationsKey},
    {WrittenFor::kRegistration, KeyUse::kCreated, kClientKeyPrefix, kClientName, kStartMenuKey},
    {WrittenFor::kRegistration, KeyUse::kCreated, kClientKeyPrefix, kClientName,
     kUrlAssociationsKey},
    {WrittenFor::kRegistration, KeyUse::kCreated, kClientKeyPrefix, kClientName, kInstallInfoKey},
    {WrittenFor::kRegistration, KeyUse::kCreated, kUninstallKeyPath, nullptr, nullptr},
    {WrittenFor::kRegistration, KeyUse::kOpenedWhenPresent, kRegisteredApplicationsPath, nullptr,
     nullptr},
    {WrittenFor::kEmojiFont, KeyUse::kOpenedWhenPresent, kFontsKeyPath, nullptr, nullptr},
};

// Whether `subkey` names the key `key` or one on its path.
constexpr bool IsSameOrOnPathTo(const wchar_t* subkey, const wchar_t* key) {
  size_t length = 0;
  while (subkey[length] != L'\0' && subkey[length] == key[length]) ++length;
  return subkey[length] == L'\0' && (key[length] == L'\0' || key[length] == L'\\');
}

// Whether the table checks each key of `list` below `prefix`'s keys, itself or as one on the
// path to a key it checks, and checks no subkey there that `list` does not name.
template <size_t N>
constexpr bool ChecksExactly(const wchar_t* prefix, const wchar_t* const (&list)[N]) {
  for (const wchar_t* listed : list) {
    bool checked = false;
    for (const MachineKey& key : kMachineKeys) {
      checked = checked || (key.subkey != nullptr && key.prefix == prefix &&
                            IsSameOrOnPathTo(listed, key.subkey));
    }
    if (!checked) return false;
  }
  for (const MachineKey& key : kMachineKeys) {
    if (key.subkey != nullptr && key.prefix == prefix && !Lists(list, key.subkey)) return false;
  }
  return true;
}

static_assert(ChecksExactly(kClientKeyPrefix, kClientSubkeys),
              "check the rights to every client subkey the registration creates");
static_assert(ChecksExactly(kClassesPrefix, kClassSubkeys),
              "check the rights to every class subkey the registration creates");

// A folder the install adds files to.
enum class FolderKind { kFonts, kLinkDesktop, kLinkPrograms };
struct Folder {
  WrittenFor writtenFor;
  FolderKind kind;
};

const Folder kFolders[] = {
    {WrittenFor::kEmojiFont, FolderKind::kFonts},
    {WrittenFor::kShortcuts, FolderKind::kLinkDesktop},
    {WrittenFor::kShortcuts, FolderKind::kLinkPrograms},
};

bool IsWritten(const InstallRequest& request, WrittenFor writtenFor) {
  switch (writtenFor) {
    case WrittenFor::kRegistration: return !request.noRegistryWrites;
    case WrittenFor::kEmojiFont: return request.installEmojiFont;
    case WrittenFor::kShortcuts: return request.createShortcuts;
  }
  return true;
}

// Collects the outcome: decides each probe's result, asking the token where a probe could not
// tell, and keeps the first refusal.
class RightsCheck {
 public:
  // False when the place is refused; the check then ends.
  bool Decide(DWORD probed, const wchar_t* place) {
    if (probed == ERROR_SUCCESS) return true;
    if (probed != ERROR_ACCESS_DENIED && MayWriteByToken()) return true;
    rights_.error = ERROR_ACCESS_DENIED;
    (void)bounded::Copy(rights_.place, place);
    return false;
  }

  const AllUsersRights& Result() const { return rights_; }

 private:
  bool MayWriteByToken() {
    if (!tokenAsked_) administrator_ = HasAdministratorRights();
    tokenAsked_ = true;
    return administrator_;
  }

  AllUsersRights rights_;
  bool tokenAsked_ = false;
  bool administrator_ = false;
};

bool CheckKey(const MachineKey& key, RightsCheck& check) {
  wchar_t path[MAX_PATH];
  bool fit = key.subkey == nullptr
                 ? bounded::Compose(path, MAX_PATH, key.prefix, key.name)
                 : bounded::Compose(path, MAX_PATH, key.prefix, key.name, L"\\", key.subkey);
  LONG probed = fit ? CheckKeyWriteAccess(HKEY_LOCAL_MACHINE, path, key.use)
                    : ERROR_FILENAME_EXCED_RANGE;
  WideText place;
  AppendKeyName(&place, HKEY_LOCAL_MACHINE, path, nullptr);
  return check.Decide(static_cast<DWORD>(probed), place.Get());
}

bool CheckFolder(const Folder& folder, RightsCheck& check) {
  wchar_t path[MAX_PATH] = {};
  const wchar_t* description = L"the Windows Fonts folder";
  bool found = false;
  if (folder.kind == FolderKind::kFonts) {
    found = FontsFolder(path);
  } else {
    const LinkFolders links = LinkFoldersFor(false);
    int csidl = folder.kind == FolderKind::kLinkDesktop ? links.desktop : links.programs;
    description = LinkFolderDescription(csidl);
    found = SUCCEEDED(LookUpLinkFolder(csidl, path));
  }
  // Without its path the folder cannot be opened: the token decides.
  if (!found) return check.Decide(ERROR_PATH_NOT_FOUND, description);
  return check.Decide(CheckFolderWriteAccess(path), path);
}

// The folder the install makes its work folders in and renames the install folder in: the one
// that holds the install folder, or the deepest above it that exists (the install makes the
// folders below it), as the run resolved it.
bool CheckInstallFolderParent(const ResolvedFolder& target, RightsCheck& check) {
  size_t length = ParentLength(target.path, target.length);
  if (target.existingLength < length) length = target.existingLength;
  wchar_t folder[MAX_PATH];
  if (length == 0 || !OpenablePrefix(target.path, length, folder, MAX_PATH)) {
    return check.Decide(ERROR_PATH_NOT_FOUND, target.path);
  }
  return check.Decide(CheckFolderWriteAccess(folder), folder);
}

}  // namespace

AllUsersRights CheckAllUsersRights(const InstallRequest& request, const ResolvedFolder& target) {
  RightsCheck check;
  if (request.perUser) return check.Result();
  if (!CheckInstallFolderParent(target, check)) return check.Result();
  for (const MachineKey& key : kMachineKeys) {
    if (IsWritten(request, key.writtenFor) && !CheckKey(key, check)) return check.Result();
  }
  for (const Folder& folder : kFolders) {
    if (IsWritten(request, folder.writtenFor) && !CheckFolder(folder, check)) {
      return check.Result();
    }
  }
  return check.Result();
}
