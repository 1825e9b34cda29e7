// The X11 declarations JUCE keeps to itself unless asked: this file reads a window's state.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "framework/VoskScreenPresence.h"

namespace vosk
{
bool isOutOfSight (const juce::Component& component)
{
    auto* peer = component.getPeer();

    if (peer == nullptr)
        return false;

    if (! component.isShowing())
        return true;

   #if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();

    if (display != nullptr && window != 0)
    {
        XWindowAttributes attributes {};
        const juce::XWindowSystemUtilities::ScopedXLock lock;

        if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) != 0)
            return attributes.map_state != IsViewable;
    }
   #endif

    return false;
}
} // namespace vosk
