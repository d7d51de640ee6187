// Basic types of the Win32-shaped platform layer.
//
// Handles are small positive integers issued from typed tables (see
// handle_table.h), carried in pointer-typed values so that the engine code
// reads as it would on its home system: null means none, SelectObject takes any
// GDI object, and a handle converts to an int and back without loss.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win {

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using INT = int32_t;
using UINT = uint32_t;
using BOOL = int32_t;
using CHAR = char;
using WCHAR = char16_t;
using LPSTR = char *;
using LPCSTR = const char *;
using LPWSTR = char16_t *;
using LPCWSTR = const char16_t *;
using LPVOID = void *;
using LPCVOID = const void *;
using COLORREF = uint32_t;
using SIZE_T = size_t;
using LONG_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LPBYTE = uint8_t *;
using LPDWORD = uint32_t *;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Handle families. No object of these types ever exists: a handle's value is
// (family << 24) | index, issued by the platform's tables. HGDIOBJ__ is a
// complete empty type only so that the GDI object handles convert to it.
struct HANDLE__;
struct HGDIOBJ__ {};
struct HDC__;
struct HWND__;
struct HGLOBAL__;
struct HMODULE__;
struct HENHMETAFILE__;
struct HBITMAP__ : HGDIOBJ__ {};
struct HPEN__ : HGDIOBJ__ {};
struct HBRUSH__ : HGDIOBJ__ {};
struct HFONT__ : HGDIOBJ__ {};
struct HRGN__ : HGDIOBJ__ {};
struct HPALETTE__ : HGDIOBJ__ {};

using HANDLE = HANDLE__ *;
using HGDIOBJ = HGDIOBJ__ *;
using HDC = HDC__ *;
using HWND = HWND__ *;
using HGLOBAL = HGLOBAL__ *;
using HLOCAL = HGLOBAL__ *;
using HMODULE = HMODULE__ *;
using HINSTANCE = HMODULE__ *;
using HENHMETAFILE = HENHMETAFILE__ *;
using HBITMAP = HBITMAP__ *;
using HPEN = HPEN__ *;
using HBRUSH = HBRUSH__ *;
using HFONT = HFONT__ *;
using HRGN = HRGN__ *;
using HPALETTE = HPALETTE__ *;
using FARPROC = void (*)();

// The numeric value of a handle (fits in 31 bits) and back.
template <class H> inline uint32_t handleValue(H h) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h));
}
template <class H> inline H handleFromValue(uintptr_t v) { return reinterpret_cast<H>(v); }

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

struct POINT {
    LONG x;
    LONG y;
};
struct SIZE {
    LONG cx;
    LONG cy;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
struct POINTS {
    SHORT x;
    SHORT y;
};

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

constexpr WORD LOWORD(DWORD v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }

} // namespace win
