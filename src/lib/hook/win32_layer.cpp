// Our stand-in for the Windows hook chain (built where Windows is not).
#include "win32_layer.hpp"

LRESULT CallNextHookEx(HHOOK, int, WPARAM, LPARAM) { return 0; }
