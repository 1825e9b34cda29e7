// The background behind the controls repaints 60 times a second, and every control over it is
// drawn again with it. Controls that only change when touched keep their picture instead, so
// a background frame costs one copy of each picture's ink rather than a fresh drawing.
#include "editor/SombrelEditor.h"

#include "framework/graphics/VoskInkOnlyCachedImage.h"

void SombrelEditor::bufferStillControls()
{
    for (auto* child : getChildren())
    {
        const bool still = dynamic_cast<juce::Slider*> (child) != nullptr || dynamic_cast<juce::Label*> (child) != nullptr
                        || dynamic_cast<juce::ComboBox*> (child) != nullptr || dynamic_cast<juce::Button*> (child) != nullptr
                        || dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr;

        if (still)
            child->setCachedComponentImage (new vosk::InkOnlyCachedImage (*child));
    }
}
