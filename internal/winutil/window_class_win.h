// The one way a window class is registered: the arrow cursor, a background
// brush (or none) and the procedure, for the module instance. A class that
// fails to register makes its windows fail to open later. Windows only.
#pragma once

#ifdef _WIN32

#include <windows.h>

namespace qv::winutil {

inline void registerWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure,
                                HBRUSH background) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
}

}  // namespace qv::winutil

#endif  // _WIN32
