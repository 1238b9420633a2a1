// Desktop and Programs-folder shortcuts "Quorvella.lnk" to the installed browser.
#pragma once

// Saves both links for the scope in g_perUser, with the browser modes chosen. Best effort:
// reports nothing. Initialises COM on the calling thread for the duration of the call only.
void CreateShortcuts(const wchar_t* targetFolder, int stillwrenMode, int classicTheme);
