#include "skin/exports.h"

HINSTANCE ModuleInstance;

// Keeps the module handle and never refuses a load: nothing else happens at
// attach or detach.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) ModuleInstance = instance;
  return TRUE;
}
