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

        if (auto setErrorHandler = reinterpret_cast<ErrorHandler (*) (ErrorHandler)> (dlsym (library, "XSetErrorHandler")))
            fatalErrorHandler() = setErrorHandler (&ignoreVanishedWindows);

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
    // The head of Xlib's XErrorEvent, which is all the handler reads (the header's macros
    // clash with the test code's names).
    struct ErrorEvent
    {
        int type;
        void* display;
        unsigned long resourceId, serial;
        unsigned char errorCode, requestCode, minorCode;
    };

    using ErrorHandler = int (*) (void*, ErrorEvent*);
    static constexpr unsigned char badWindow = 3;

    static ErrorHandler& fatalErrorHandler()
    {
        static ErrorHandler handler = nullptr;
        return handler;
    }

    // Every test process of a parallel run shares one X server, and JUCE asks it about windows
    // it did not make (the one with the focus, the root's children), which another process
    // may close at that moment. Outside a standalone app JUCE installs no error handler, so
    // Xlib's own would end the process. A window gone missing is no fault of this process;
    // every other error still ends it, as before.
    static int ignoreVanishedWindows (void* connection, ErrorEvent* event)
    {
        if (event->errorCode == badWindow)
            return 0;

        return fatalErrorHandler() != nullptr ? fatalErrorHandler() (connection, event) : 0;
    }

    void* library = nullptr;
    void* display = nullptr;
    int (*closeDisplay) (void*) = nullptr;
};
} // namespace testsupport
