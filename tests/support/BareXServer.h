#pragma once

#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>

namespace testsupport
{
// Under xvfb-run no window manager runs, so the X server has never heard of WM_PROTOCOLS
// and its kin; JUCE looks them up without creating them and then sets a property on a
// null atom, which kills the process as soon as any window opens (alert windows, focus
// tests). Creating the atoms before JUCE starts makes windows work headless. The
// connection stays open while the object lives: an X server that loses its last client
// resets and forgets them.
class BareXServerAtoms
{
public:
    BareXServerAtoms()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return;

        library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);

        if (library == nullptr)
            return;

        auto openDisplay = reinterpret_cast<void* (*) (const char*)> (dlsym (library, "XOpenDisplay"));
        auto internAtom = reinterpret_cast<unsigned long (*) (void*, const char*, int)> (dlsym (library, "XInternAtom"));
        closeDisplay = reinterpret_cast<int (*) (void*)> (dlsym (library, "XCloseDisplay"));

        if (openDisplay == nullptr || internAtom == nullptr || closeDisplay == nullptr)
            return;

        display = openDisplay (nullptr);

        if (display != nullptr)
            for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE",
                                      "WM_STATE", "_NET_WM_PING" })
                internAtom (display, name, 0);
    }

    ~BareXServerAtoms()
    {
        if (display != nullptr)
            closeDisplay (display);

        if (library != nullptr)
            dlclose (library);
    }

    BareXServerAtoms (const BareXServerAtoms&) = delete;
    BareXServerAtoms& operator= (const BareXServerAtoms&) = delete;

private:
    void* library = nullptr;
    void* display = nullptr;
    int (*closeDisplay) (void*) = nullptr;
};
} // namespace testsupport
