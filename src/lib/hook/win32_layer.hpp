#pragma once
// The few Windows user-interface names the mouse hook uses. On Windows they are the
// system's own; elsewhere this file supplies our own equivalents, so that the hook
// procedure is one piece of source compiled and tested on both.
#include <bit>
#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else

#define CALLBACK

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using DWORD = std::uint32_t;
using ULONG_PTR = std::uintptr_t;
using HHOOK = struct HookHandleTag*;

// The pointer position of a low-level mouse record.
struct POINT {
  std::int32_t x;
  std::int32_t y;
};

// The record a low-level mouse hook is given for each mouse event.
struct MSLLHOOKSTRUCT {
  POINT pt;
  DWORD mouseData;  // for the extra buttons: which one, in the high-order word
  DWORD flags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
};

inline constexpr WPARAM WM_MOUSEMOVE = 0x0200;
inline constexpr WPARAM WM_LBUTTONDOWN = 0x0201;
inline constexpr WPARAM WM_LBUTTONUP = 0x0202;
inline constexpr WPARAM WM_RBUTTONDOWN = 0x0204;
inline constexpr WPARAM WM_RBUTTONUP = 0x0205;
inline constexpr WPARAM WM_MBUTTONDOWN = 0x0207;
inline constexpr WPARAM WM_MBUTTONUP = 0x0208;
inline constexpr WPARAM WM_MOUSEWHEEL = 0x020A;
inline constexpr WPARAM WM_XBUTTONDOWN = 0x020B;
inline constexpr WPARAM WM_XBUTTONUP = 0x020C;
inline constexpr WPARAM WM_MOUSEHWHEEL = 0x020E;

inline constexpr std::uint16_t XBUTTON1 = 1;
inline constexpr std::uint16_t XBUTTON2 = 2;

// Passing an event on to the next hook. Here there is no chain to pass it to: the
// stand-in does nothing and gives 0 (what Windows gives when no hook follows).
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam);

#endif

// The hook reads the pressed extra button as one byte: the low-order byte of the
// high-order word of mouseData, byte 10 of the record.
inline constexpr std::size_t PRESSED_BUTTON_OFFSET = offsetof(MSLLHOOKSTRUCT, mouseData) + 2;
static_assert(PRESSED_BUTTON_OFFSET == 10, "mouseData's high-order word must start at byte 10");
static_assert(std::endian::native == std::endian::little, "the record's words are little-endian");
