#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vosk
{
/** A small button of the layout editor's tool panel that draws a pictogram of its
    alignment or distribution mode instead of a caption. */
class VoskAlignButton : public juce::Button
{
public:
    enum Mode
    {
        alignLeft = 0,
        centreHorizontally,
        alignRight,
        alignTop,
        centreVertically,
        alignBottom,
        distributeHorizontally,
        distributeVertically
    };

    VoskAlignButton();
    ~VoskAlignButton() override;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    int mode = alignLeft;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoskAlignButton)
};
} // namespace vosk
