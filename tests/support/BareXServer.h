#pragma once

#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>

namespace testsupport
{
// Under xvfb-run no window manager runs, so the X server has never heard of WM_PROTOCOLS
// and its kin; JUCE looks them up without creating them and then sets a property on a
// null atom, which kills the process as soon as any window opens (alert windows, focus
// tests). Creating the atoms once before JUCE starts makes windows work headless. The
// connection stays open: an X server that loses its last client resets and forgets them.
inline void prepareBareXServer()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);

    if (x11 == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);

    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));

    if (openDisplay != nullptr && internAtom != nullptr)
    {
        if (auto* display = openDisplay (nullptr))
        {
            for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE",
                                      "WM_STATE", "_NET_WM_PING" })
                internAtom (display, name, 0);
        }
    }
}
} // namespace testsupport
