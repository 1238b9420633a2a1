// Installs "NotoEmoji.ttf" from the current directory into the Windows Fonts folder.
#pragma once

// Moves the font file into the Fonts folder, loads it and enters it in the system's font list.
// Best effort: reports nothing.
void InstallEmojiFont();
