/* The few declarations of windows.h that the Windows samples use, so that a compiler of
 * another system checks their names and types too; the real header checks them under
 * scripts/test-windows.sh. */
#ifndef CUOPR_WINDOWS_STAND_IN_H
#define CUOPR_WINDOWS_STAND_IN_H

#define __cdecl
#define NULL ((void*)0)
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008

typedef void* HMODULE;
typedef void* HANDLE;
typedef unsigned long DWORD;
typedef long long(__cdecl* FARPROC)(); /* no prototype, as in windows.h */

HMODULE LoadLibraryA(const char* file);
HMODULE LoadLibraryExA(const char* file, HANDLE file_handle, DWORD flags);
HMODULE GetModuleHandleA(const char* module);
FARPROC GetProcAddress(HMODULE module, const char* name);

#endif
