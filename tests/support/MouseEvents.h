#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
// A mouse event at a local position of the component, as the main mouse source would
// deliver it; pass it to the component's mouse handlers directly.
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position,
                                 juce::Point<float> downPosition = {}, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                             &component, &component, now, downPosition, now, 1, dragged);
}

inline juce::MouseEvent mouseAt (juce::Component& component, float x, float y)
{
    return mouseAt (component, { x, y }, { x, y });
}
} // namespace testsupport
