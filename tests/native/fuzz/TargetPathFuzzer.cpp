// Fuzzes the target folder text rules. The first input byte picks an output capacity for the
// normalisation; the rest is a UTF-16 path. Checks:
// - nothing is written past the capacity given, and the output is always terminated;
// - normalising a normalised path gives it back unchanged (a drive root with its separator);
// - a normalised path never leaves its root, and never holds ".", "..", "/", an empty component
//   or a trailing separator;
// - a child component appended to a path normalises to a folder inside it, ".." to one that
//   holds it;
// - an accepted target text is short enough, free of refused characters, absolute and no root,
//   and no folder name in it (the components after the root other than "." and "..") ends in a
//   blank or a dot or is a device name;
// - the text check gives only refusals of the text.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/BoundedString.h"
#include "FuzzInput.h"
#include "install/checks/TargetPathRules.h"

namespace {

constexpr wchar_t kUntouched = static_cast<wchar_t>(0xBEEF);
constexpr size_t kGuard = 8;

// Normalises into a buffer of exactly `capacity` characters followed by a guard that must stay
// untouched. Returns the result text (empty on failure).
bool GuardedNormalize(const std::wstring& path, size_t capacity, std::wstring* result) {
  std::wstring storage(capacity + kGuard, kUntouched);
  bool ok = NormalizeAbsolutePath(path.c_str(), &storage[0], capacity);
  for (size_t i = capacity; i < storage.size(); ++i) FUZZ_CHECK(storage[i] == kUntouched);
  if (capacity > 0) {
    size_t length = bounded::LengthWithin(storage.c_str(), capacity);
    FUZZ_CHECK(length < capacity);
    if (!ok) FUZZ_CHECK(length == 0);
    result->assign(storage.c_str(), length);
  } else {
    FUZZ_CHECK(!ok);
    result->clear();
  }
  return ok;
}

// Length of the root of a normalised path: "X:" or "\\server\share".
size_t NormalizedRootLength(const std::wstring& path) {
  if (path.size() >= 2 && path[1] == L':') return 2;
  FUZZ_CHECK(path.size() > 2 && path[0] == L'\\' && path[1] == L'\\');
  size_t server = path.find(L'\\', 2);
  FUZZ_CHECK(server != std::wstring::npos && server > 2);
  size_t share = path.find(L'\\', server + 1);
  return share == std::wstring::npos ? path.size() : share;
}

void CheckNormalizedShape(const std::wstring& normalized) {
  FUZZ_CHECK(normalized.find(L'/') == std::wstring::npos);
  size_t root = NormalizedRootLength(normalized);
  FUZZ_CHECK(IsSameOrInside(normalized.c_str(), normalized.substr(0, root).c_str()));
  FUZZ_CHECK(IsSameOrInside(normalized.c_str(), normalized.c_str()));
  if (root == normalized.size()) {
    FUZZ_CHECK(IsRootPath(normalized.c_str()));
    return;
  }
  FUZZ_CHECK(!IsRootPath(normalized.c_str()));
  FUZZ_CHECK(normalized[root] == L'\\');
  size_t start = root + 1;
  for (;;) {
    size_t end = normalized.find(L'\\', start);
    std::wstring component = normalized.substr(start, end == std::wstring::npos ? end : end - start);
    FUZZ_CHECK(!component.empty());
    FUZZ_CHECK(component != L"." && component != L"..");
    FUZZ_CHECK(component.back() != L'.' && component.back() != L' ');
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
}

// The folder names of a text after its root ("X:" or "\\server\share"), "." and ".." left out.
std::vector<std::wstring> FolderNames(const std::wstring& path) {
  size_t start = 2;
  if (path[0] == L'\\' || path[0] == L'/') {
    size_t separator = path.find_first_of(L"\\/", 2);
    FUZZ_CHECK(separator != std::wstring::npos);
    start = path.find_first_of(L"\\/", separator + 1);
  }
  std::vector<std::wstring> names;
  std::wstring name;
  for (size_t i = start; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == L'\\' || path[i] == L'/') {
      if (!name.empty() && name != L"." && name != L"..") names.push_back(name);
      name.clear();
    } else {
      name.push_back(path[i]);
    }
  }
  return names;
}

// A device name in any case, with or without an extension and blanks before it.
bool IsDeviceName(const std::wstring& name) {
  std::wstring base = name.substr(0, name.find(L'.'));
  base.erase(base.find_last_not_of(L' ') + 1);
  for (wchar_t& c : base) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  static const std::set<std::wstring> devices = [] {
    std::set<std::wstring> all = {L"CON", L"PRN", L"AUX", L"NUL"};
    for (const wchar_t* stem : {L"COM", L"LPT"}) {
      for (wchar_t digit : std::wstring(L"0123456789\u00b9\u00b2\u00b3")) {
        all.insert(std::wstring(stem) + digit);
      }
    }
    return all;
  }();
  return devices.count(base) != 0;
}

// A name ending in one of setup's work names, in any case.
bool EndsInWorkName(const std::wstring& name) {
  std::wstring upper = name;
  for (wchar_t& c : upper) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  for (const std::wstring ending : {L".~NEW", L".~OLD", L".~SETUP"}) {
    if (upper.size() >= ending.size() &&
        upper.compare(upper.size() - ending.size(), ending.size(), ending) == 0) {
      return true;
    }
  }
  return false;
}

bool IsRefusedCharacter(wchar_t c) {
  return c < 32 || c == L'<' || c == L'>' || c == L'"' || c == L'|' || c == L'?' || c == L'*';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t capacity = data[0];
  std::wstring path = WideUnits(data + 1, size - 1);
  path = path.substr(0, path.find(L'\0'));

  std::wstring normalized;
  bool ok = GuardedNormalize(path, capacity, &normalized);
  if (!ok) {
    // Normalising never needs more room than the path itself: with that much, only a path that
    // is not absolute fails.
    std::wstring large;
    if (capacity > path.size()) FUZZ_CHECK(!GuardedNormalize(path, path.size() + 4, &large));
  } else {
    FUZZ_CHECK(normalized.size() <= path.size());
    CheckNormalizedShape(normalized);
    // A drive root normalises to "X:", a comparison form that is itself drive-relative; with a
    // separator appended every normalised path comes back unchanged.
    std::wstring again;
    FUZZ_CHECK(GuardedNormalize(normalized + L"\\", normalized.size() + 2, &again));
    FUZZ_CHECK(again == normalized);
    if (!(IsRootPath(normalized.c_str()) && normalized[1] == L':')) {
      FUZZ_CHECK(GuardedNormalize(normalized, normalized.size() + 1, &again));
      FUZZ_CHECK(again == normalized);
    }

    std::wstring child;
    if (GuardedNormalize(path + L"\\child", path.size() + 16, &child)) {
      FUZZ_CHECK(IsSameOrInside(child.c_str(), normalized.c_str()));
      FUZZ_CHECK(!IsSameOrInside(normalized.c_str(), child.c_str()));
    }
    std::wstring parent;
    FUZZ_CHECK(GuardedNormalize(path + L"\\..", path.size() + 8, &parent));
    FUZZ_CHECK(IsSameOrInside(normalized.c_str(), parent.c_str()));
  }

  TargetRefusal refusal = CheckTargetText(path.c_str());
  FUZZ_CHECK(refusal == kTargetAccepted || refusal == kTargetEmpty || refusal == kTargetTooLong ||
             refusal == kTargetNotAbsolute || refusal == kTargetBadCharacters ||
             refusal == kTargetRoot || refusal == kTargetBadComponentEnd ||
             refusal == kTargetDeviceName || refusal == kTargetSetupWorkName);
  if (refusal == kTargetAccepted) {
    FUZZ_CHECK(!path.empty() && path.size() <= kMaxTargetLength);
    for (size_t i = 0; i < path.size(); ++i) {
      FUZZ_CHECK(!IsRefusedCharacter(path[i]));
      FUZZ_CHECK(path[i] != L':' || i == 1);
    }
    std::wstring accepted;
    FUZZ_CHECK(GuardedNormalize(path, kMaxTargetLength + 1, &accepted));
    FUZZ_CHECK(!IsRootPath(accepted.c_str()));
    for (const std::wstring& name : FolderNames(path)) {
      FUZZ_CHECK(name.back() != L'.' && name.back() != L' ');
      FUZZ_CHECK(!IsDeviceName(name));
      FUZZ_CHECK(!EndsInWorkName(name));
    }
  }
  // A text refused for a folder name holds such a name.
  if (refusal == kTargetBadComponentEnd || refusal == kTargetDeviceName ||
      refusal == kTargetSetupWorkName) {
    bool found = false;
    for (const std::wstring& name : FolderNames(path)) {
      if (refusal == kTargetDeviceName) {
        found = found || IsDeviceName(name);
      } else if (refusal == kTargetSetupWorkName) {
        found = found || EndsInWorkName(name);
      } else {
        found = found || name.back() == L'.' || name.back() == L' ';
      }
    }
    FUZZ_CHECK(found);
  }
  return 0;
}
