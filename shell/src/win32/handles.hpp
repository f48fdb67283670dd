#pragma once
// Owners of the Win32 handles the backend makes, each freed by the one call the
// system pairs with it when its owner goes.
#include <shell/unique_handle.hpp>

#include <windows.h>

namespace shell::win32 {

using UniqueWindow = UniqueHandle<HWND, DestroyWindow>;
using UniqueBitmap = UniqueHandle<HBITMAP, DeleteObject>;
using UniqueRegion = UniqueHandle<HRGN, DeleteObject>;
using UniqueIcon = UniqueHandle<HICON, DestroyIcon>;
using UniqueModule = UniqueHandle<HMODULE, FreeLibrary>;
// A kernel object (mutex, event, process...) that CreateX gives as null on failure.
using UniqueKernelObject = UniqueHandle<HANDLE, CloseHandle>;
// Memory the system allocated for us with LocalAlloc (FormatMessage's buffer).
template <typename T>
using UniqueLocal = UniqueHandle<T*, LocalFree>;

}  // namespace shell::win32
