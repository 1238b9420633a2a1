// Installs "NotoEmoji.ttf" from the current directory into the Windows Fonts folder.
#pragma once

#include <windows.h>

#include "common/WriteFailures.h"

// The font list's key below HKEY_LOCAL_MACHINE, which the step opens (never creates) and writes.
extern const wchar_t kFontsKeyPath[];

// "<Windows folder>\Fonts", the folder the step moves the font into. False when the Windows
// folder cannot be found or the path would not fit; `folder` is then not to be used.
bool FontsFolder(wchar_t (&folder)[MAX_PATH]);

// Moves the font file into the Fonts folder (replacing a file of that name), loads it and enters
// it as "Segoe UI Emoji   (TrueType)" in HKEY_LOCAL_MACHINE's Fonts key, which is opened, never
// created. Loads and enters it only when the file lies in the Fonts folder afterwards, moved now
// or left there by an earlier install; skips the step when the destination path would not fit.
// Does not depend on the scope or on registry writes being allowed.
//
// Reports to `failures` (may be null) what it could not write: the font file in the Fonts
// folder when the move failed (with the move's error), or, when there is no font to move and
// none in the Fonts folder, the missing file of the distribution (ERROR_FILE_NOT_FOUND; a folder
// or a link to another place in the font's name is not moved and counts as missing); the
// Fonts key when it cannot be opened; the font's value when it cannot be set. A font that
// cannot be loaded for this session is not reported: the list entry loads it at the next logon.
void InstallEmojiFont(WriteFailures* failures);
