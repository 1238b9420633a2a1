// The texts the registration composes around the install folder: the icon location, the four
// browser commands and the two Uninstall paths. The folder goes in exactly as the install was
// given it; every other character is literal. This part makes no Windows calls, so it also
// builds and tests with the host compiler.
#pragma once

#include <cstddef>

#include "common/BoundedString.h"

// A text built around the target folder: `before`, the folder exactly as given, then `after`.
struct FolderText {
  const wchar_t* before;
  const wchar_t* after;
};

// The icon location and the four commands are composed in this many characters.
constexpr size_t kRegistrationTextCapacity = 516;
// DisplayIcon and UninstallString are paths, composed in MAX_PATH characters.
constexpr size_t kUninstallTextCapacity = 260;

// The executable's path is quoted in the commands; %1 stays bare so that the browser, told by
// --single-argument, takes the rest of the line as one document path. The last backslash of the
// open command is the one in front of chrome.exe, which the existing-install lookup relies on.
constexpr FolderText kIconText = {L"", L"\\chrome.exe,0"};
constexpr FolderText kOpenCommand = {L"\"", L"\\chrome.exe\" --single-argument %1"};
constexpr FolderText kHideIconsCommand = {L"\"", L"\\chrome.exe\" --hide-icons"};
constexpr FolderText kShowIconsCommand = {L"\"", L"\\chrome.exe\" --show-icons"};
constexpr FolderText kReinstallCommand = {L"\"", L"\\chrome.exe\" --make-default-browser"};
constexpr FolderText kDisplayIconText = {L"", L"\\chrome.exe"};
constexpr FolderText kUninstallCommand = {L"\"", L"\\uninstall.exe\""};

// Composes `text` around `folder` into `out` (capacity in characters, terminator included).
// Returns false when the text would be cut; `out` then holds the cut text, which must not be
// stored: it would name another file.
inline bool ComposeFolderText(const FolderText& text, const wchar_t* folder, wchar_t* out,
                              size_t capacity) {
  return bounded::Compose(out, capacity, text.before, folder, text.after);
}
