// Names the setup program shows or registers with Windows more than once.
#pragma once

// Caption of the setup window and of the setup program's own message boxes.
inline constexpr wchar_t kSetupCaption[] = L"Quorvella Setup";
// Window class of the setup window.
inline constexpr wchar_t kSetupWindowClass[] = L"MyWindowClass";
