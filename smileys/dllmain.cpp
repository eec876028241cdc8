// The emoticon library is resources only: the entry point accepts every
// notification and keeps nothing.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
