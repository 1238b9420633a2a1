// Desktop and Programs-folder shortcuts "Quorvella.lnk" to the installed browser.
#pragma once

// Saves both links for the scope (`perUser`: the current user's folders, else the all-users
// ones), targeting `targetFolder`\chrome.exe with the description "Quorvella Web Browser" and the
// switches of the modes chosen; an existing link of that name is replaced. Best effort: reports
// nothing. A link whose folder lookup fails, or whose path would not fit in MAX_PATH, is not
// saved; the other one still is. No link at all when the target path would not fit. Initialises
// COM (single-threaded apartment) on the calling thread for the duration of the call only; a
// thread already in the multithreaded apartment gets no links.
void CreateShortcuts(const wchar_t* targetFolder, bool perUser, bool stillwrenMode,
                     bool classicTheme);
