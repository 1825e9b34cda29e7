#pragma once

#include <dlfcn.h>

namespace testsupport
{
// A bare virtual X server has no window manager, so atoms such as WM_STATE do not exist and
// JUCE asks about them with atom 0 when a top-level window (a call-out box) opens. A JUCE
// application ignores such errors through its own handler; a test process has none and
// Xlib's default handler would end it. Call once JUCE has opened the display.
inline void tolerateXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
    {
        if (auto setHandler = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });

        dlclose (x11);
    }
}
} // namespace testsupport
