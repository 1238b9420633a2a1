// A Win32 program that does nothing: the baseline for the setup program's working set.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return 0; }
