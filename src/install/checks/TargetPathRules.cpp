#include "install/checks/TargetPathRules.h"

#include <cwchar>
#include <cwctype>

#ifdef _WIN32
#include <windows.h>
#endif

#include "common/BoundedString.h"
#include "install/transaction/WorkNames.h"

namespace {

}  // namespace

wchar_t FoldNameCase(wchar_t c) {
#ifdef _WIN32
  // The user32 upper-case table, close to the one file systems use for names.
  return static_cast<wchar_t>(reinterpret_cast<ULONG_PTR>(
      CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c)))));
#else
  return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
#endif
}

namespace {

// Length of the root prefix of an absolute path ("X:" or "\\server\share"), or 0 when the path
// has neither form. For a drive the root must be followed by a separator.
size_t RootLength(const wchar_t* path) {
  if (IsDriveLetter(path[0]) && path[1] == L':') {
    return IsSeparator(path[2]) ? 2 : 0;
  }
  if (IsSeparator(path[0]) && IsSeparator(path[1])) {
    size_t server = 2;
    size_t end = server;
    while (path[end] != L'\0' && !IsSeparator(path[end])) ++end;
    size_t serverLength = end - server;
    // "\\?\" and "\\.\" are device namespaces, not shares.
    if (serverLength == 0 || (serverLength == 1 && (path[server] == L'?' || path[server] == L'.'))) {
      return 0;
    }
    if (!IsSeparator(path[end])) return 0;
    size_t share = end + 1;
    end = share;
    while (path[end] != L'\0' && !IsSeparator(path[end])) ++end;
    if (end == share) return 0;
    return end;
  }
  return 0;
}

bool IsForbiddenCharacter(wchar_t c) {
  if (c < 32) return true;
  switch (c) {
    case L'<': case L'>': case L'"': case L'|': case L'?': case L'*': case L':':
      return true;
    default:
      return false;
  }
}

wchar_t AsciiUpper(wchar_t c) {
  return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// Names Windows keeps for devices in every folder. `numbered` stems count only with one digit
// after them: 0 to 9, or the superscripts one to three, which Windows takes as digits here.
struct DeviceStem {
  wchar_t stem[4];  // in the row, not pointed to: the table needs no relocations
  bool numbered;
};
constexpr DeviceStem kDeviceStems[] = {
    {L"CON", false}, {L"PRN", false}, {L"AUX", false},
    {L"NUL", false}, {L"COM", true},  {L"LPT", true},
};

bool IsDeviceDigit(wchar_t c) {
  return (c >= L'0' && c <= L'9') || c == L'\u00b9' || c == L'\u00b2' || c == L'\u00b3';
}

// A name is a device when the part before its first dot, without the blanks that end it, is a
// device name in any case: "NUL", "nul.txt", "COM1 ", "Lpt2 .log". "CONSOLE" and "COM10" are
// not.
bool IsDeviceName(const wchar_t* name, size_t length) {
  size_t base = 0;
  while (base < length && name[base] != L'.') ++base;
  while (base > 0 && name[base - 1] == L' ') --base;
  for (const DeviceStem& device : kDeviceStems) {
    size_t stemLength = wcslen(device.stem);
    if (base != stemLength + (device.numbered ? 1 : 0)) continue;
    size_t i = 0;
    while (i < stemLength && AsciiUpper(name[i]) == device.stem[i]) ++i;
    if (i == stemLength && (!device.numbered || IsDeviceDigit(name[stemLength]))) return true;
  }
  return false;
}

// The component of a path at `*cursor`, after any separators: sets `*name` to its start, moves
// `*cursor` past it and returns its length, 0 at the end of the path.
size_t NextComponent(const wchar_t** cursor, const wchar_t** name) {
  const wchar_t* at = *cursor;
  while (IsSeparator(*at)) ++at;
  *name = at;
  while (*at != L'\0' && !IsSeparator(*at)) ++at;
  *cursor = at;
  return static_cast<size_t>(at - *name);
}

bool IsDot(const wchar_t* name, size_t length) { return length == 1 && name[0] == L'.'; }

bool IsDotDot(const wchar_t* name, size_t length) {
  return length == 2 && name[0] == L'.' && name[1] == L'.';
}

// The blanks and dots that Windows drops from the end of a path.
bool IsDroppedAtEnd(wchar_t c) { return c == L'.' || c == L' '; }

bool EndsInWorkName(const wchar_t* name, size_t length) {
  for (const wchar_t* ending : kWorkNameSuffixes) {
    size_t endingLength = wcslen(ending);
    if (length >= endingLength &&
        SameTextNoCase(name + length - endingLength, ending, endingLength)) {
      return true;
    }
  }
  return false;
}

// Checks each folder name after the root. "." and ".." are path syntax and pass.
TargetRefusal CheckFolderNames(const wchar_t* path) {
  const wchar_t* cursor = path + RootLength(path);
  const wchar_t* name = nullptr;
  for (size_t length; (length = NextComponent(&cursor, &name)) != 0;) {
    if (IsDot(name, length) || IsDotDot(name, length)) continue;
    if (IsDeviceName(name, length)) return kTargetDeviceName;
    // Windows drops such an ending only from the last component of a path: the folder would be
    // created under another name than the one the files of the install are written to.
    if (IsDroppedAtEnd(name[length - 1])) return kTargetBadComponentEnd;
    if (EndsInWorkName(name, length)) return kTargetSetupWorkName;
  }
  return kTargetAccepted;
}

}  // namespace

bool NamesSetupWorkFolder(const wchar_t* path) {
  const wchar_t* cursor = path;
  const wchar_t* name = nullptr;
  for (size_t length; (length = NextComponent(&cursor, &name)) != 0;) {
    if (EndsInWorkName(name, length)) return true;
  }
  return false;
}

bool NormalizeAbsolutePath(const wchar_t* path, wchar_t* out, size_t capacity) {
  if (capacity == 0) return false;
  out[0] = L'\0';
  size_t root = RootLength(path);
  if (root == 0 || root >= capacity) return false;
  for (size_t i = 0; i < root; ++i) out[i] = IsSeparator(path[i]) ? L'\\' : path[i];
  out[root] = L'\0';
  size_t length = root;

  const wchar_t* cursor = path + root;
  const wchar_t* start = nullptr;
  for (size_t componentLength; (componentLength = NextComponent(&cursor, &start)) != 0;) {
    if (IsDot(start, componentLength)) continue;
    if (IsDotDot(start, componentLength)) {
      while (length > root && out[length - 1] != L'\\') --length;
      if (length > root) --length;  // the separator in front of the dropped component
      out[length] = L'\0';
      continue;
    }
    while (componentLength > 0 && IsDroppedAtEnd(start[componentLength - 1])) --componentLength;
    if (componentLength == 0) continue;
    if (length + 1 + componentLength >= capacity) {
      out[0] = L'\0';
      return false;
    }
    out[length++] = L'\\';
    for (size_t i = 0; i < componentLength; ++i) out[length++] = start[i];
    out[length] = L'\0';
  }
  return true;
}

bool IsRootPath(const wchar_t* normalized) {
  size_t root = RootLength(normalized);
  if (root == 0) {
    // "X:" alone, the normalised form of a drive root.
    return IsDriveLetter(normalized[0]) && normalized[1] == L':' && normalized[2] == L'\0';
  }
  return normalized[root] == L'\0';
}

size_t ParentLength(const wchar_t* path, size_t length) {
  size_t end = length;
  while (end > 0 && path[end - 1] != L'\\') --end;
  return end > 0 ? end - 1 : 0;
}

bool SameTextNoCase(const wchar_t* a, const wchar_t* b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (FoldNameCase(a[i]) != FoldNameCase(b[i])) return false;
  }
  return true;
}

bool IsSameOrInside(const wchar_t* inner, const wchar_t* outer) {
  size_t i = 0;
  for (; outer[i] != L'\0'; ++i) {
    if (inner[i] == L'\0' || FoldNameCase(inner[i]) != FoldNameCase(outer[i])) return false;
  }
  return inner[i] == L'\0' || inner[i] == L'\\';
}

TargetRefusal CheckTargetText(const wchar_t* target) {
  if (target == nullptr || target[0] == L'\0') return kTargetEmpty;
  if (bounded::LengthWithin(target, kMaxTargetLength + 1) > kMaxTargetLength) return kTargetTooLong;
  // The drive form's colon is the only colon a path may hold.
  size_t skipColon = (IsDriveLetter(target[0]) && target[1] == L':') ? 1 : static_cast<size_t>(-1);
  for (size_t i = 0; target[i] != L'\0'; ++i) {
    if (i == skipColon) continue;
    if (IsForbiddenCharacter(target[i])) return kTargetBadCharacters;
  }
  wchar_t normalized[kMaxTargetLength + 1];
  if (!NormalizeAbsolutePath(target, normalized, sizeof normalized / sizeof normalized[0])) {
    return kTargetNotAbsolute;
  }
  TargetRefusal nameRefusal = CheckFolderNames(target);
  if (nameRefusal != kTargetAccepted) return nameRefusal;
  if (IsRootPath(normalized)) return kTargetRoot;
  return kTargetAccepted;
}
