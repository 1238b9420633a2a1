// Which StartMenuInternet client keys belong to this browser.
#pragma once

// True when `clientName` contains the product name or the client key's name anywhere in it, by
// a case-sensitive search. Neither name contains the other, so both are searched.
bool IsBrowserClientName(const wchar_t* clientName);
