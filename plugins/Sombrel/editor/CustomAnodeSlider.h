#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The editor's knob: a slider that fine-tunes while Shift is held and takes a typed
    value after a Ctrl-click.
*/
class CustomAnodeSlider : public juce::Slider
{
public:
    using juce::Slider::Slider;
    ~CustomAnodeSlider() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    /** Opens the typed-value box over the knob; nothing when one is open. */
    void showTextEditor();
    /** Applies the typed text, clamped to the range, and closes the box. */
    void commitTextEntry();
    /** Closes the box and leaves the value as it was. */
    void hideTextEditor();

    /** Pixels of Shift-drag that sweep the whole range. */
    static double fineDragDivisor (double range);

private:
    void closeTextEditor();

    bool fineDrag = false;
    double dragStartValue = 0.0;
    std::unique_ptr<juce::TextEditor> textEditor;

    // Closed boxes wait here for a later message: a box closes from inside its own key
    // and focus callbacks, which must not delete the function they are running.
    std::vector<std::unique_ptr<juce::TextEditor>> closedEditors;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomAnodeSlider)
};
