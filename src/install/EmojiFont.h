// Installs "NotoEmoji.ttf" from the current directory into the Windows Fonts folder.
#pragma once

// Moves the font file into the Fonts folder (replacing a file of that name), loads it and enters
// it as "Segoe UI Emoji   (TrueType)" in HKEY_LOCAL_MACHINE's Fonts key, which is opened, never
// created. Loads and enters it only when the file lies in the Fonts folder afterwards, moved now
// or left there by an earlier install; skips the step when the destination path would not fit.
// Best effort: reports nothing. Does not depend on the scope or on registry writes being allowed.
void InstallEmojiFont();
