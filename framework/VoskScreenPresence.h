#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vosk
{
/** Whether a component sits in a window and cannot be seen there: it or a parent is hidden,
    or the window is minimised or hidden. A plug-in's window lives inside the host's, so on
    X11 this also asks the server whether the window is viewable (a host that hides or
    minimises its own window unmaps it, which JUCE does not pass on), through JUCE's X11
    internals and so only with the JUCE they were checked against (VoskJuceInternals.h);
    otherwise it knows what JUCE knows. A component in no window at all is not out of sight:
    nothing says it is not about to be painted. Asking the window system is a round trip, so
    a window found in sight is believed for 0.2 s: one that goes out of sight is noticed
    within that time, one that comes back at once. Animations use it to stop their timers
    while nobody can see them. Message thread only. */
bool isOutOfSight (const juce::Component&);
} // namespace vosk
