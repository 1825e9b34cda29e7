#pragma once

#include "framework/skin/VoskLookAndFeel.h"

namespace vosk
{
/** The vector look with an accent colour that a product's own look-and-feels draw with. */
class VoskSkinnableLookAndFeel : public VoskLookAndFeel
{
public:
    juce::Colour accentColour { 0xff7df0e0 };
};
} // namespace vosk
