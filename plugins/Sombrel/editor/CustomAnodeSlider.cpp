#include "editor/CustomAnodeSlider.h"

#include <cmath>

namespace
{
constexpr int boxWidth = 120;
constexpr int boxHeight = 30;
} // namespace

CustomAnodeSlider::~CustomAnodeSlider()
{
    // Deleting a focused box reports a focus loss; nothing may call back into this slider.
    if (textEditor != nullptr)
        textEditor->onReturnKey = textEditor->onEscapeKey = textEditor->onFocusLost = nullptr;

    textEditor.reset();

    // A closed box may be the one whose callback is deleting this slider right now
    // (a value listener closing the editor); it goes on a later message too.
    if (! closedEditors.empty())
        juce::MessageManager::callAsync ([boxes = std::make_shared<decltype (closedEditors)> (std::move (closedEditors))] {});
}

double CustomAnodeSlider::fineDragDivisor (double range)
{
    if (range > 1000.0)
        return 5000.0;

    return range < 50.0 ? 800.0 : 2000.0;
}

void CustomAnodeSlider::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isCtrlDown())
    {
        showTextEditor();
        return;
    }

    dragStartValue = getValue();
    fineDrag = e.mods.isShiftDown();
    juce::Slider::mouseDown (e);
}

void CustomAnodeSlider::mouseDrag (const juce::MouseEvent& e)
{
    fineDrag = e.mods.isShiftDown();

    if (! fineDrag)
    {
        juce::Slider::mouseDrag (e);
        return;
    }

    const auto minimum = getMinimum();
    const auto maximum = getMaximum();
    const auto range = maximum - minimum;

    // Measured from the mouse-down, so pressing Shift mid-drag continues from where the drag began.
    const auto distance = getSliderStyle() == juce::Slider::RotaryHorizontalVerticalDrag
                              ? (double) -e.getDistanceFromDragStartY()
                              : (double) e.getDistanceFromDragStartX();

    setValue (juce::jlimit (minimum, maximum, dragStartValue + distance / fineDragDivisor (range) * range),
              juce::sendNotificationSync);
}

void CustomAnodeSlider::showTextEditor()
{
    if (textEditor != nullptr)
        return;

    textEditor = std::make_unique<juce::TextEditor>();
    auto& box = *textEditor;

    box.setMultiLine (false);
    box.setColour (juce::TextEditor::textColourId, juce::Colour (0xffdcd7eb));
    box.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff1a1528).withAlpha (0.95f));
    box.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff8a7fb5));
    box.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xffdcd7eb));
    box.setFont (juce::Font (16.0f));
    box.setJustification (juce::Justification::centred);
    box.setBounds ((getWidth() - boxWidth) / 2, (getHeight() - boxHeight) / 2, boxWidth, boxHeight);
    box.setText (getTextFromValue (getValue()), false);
    box.selectAll();

    // A box that has closed may still receive posted key and focus messages, possibly after
    // this slider has gone; only the open box of a living slider acts on them.
    const juce::Component::SafePointer<CustomAnodeSlider> safeThis (this);

    box.onReturnKey = [safeThis, &box]
    {
        if (safeThis != nullptr && safeThis->textEditor.get() == &box)
            safeThis->commitTextEntry();
    };

    box.onEscapeKey = [safeThis, &box]
    {
        if (safeThis != nullptr && safeThis->textEditor.get() == &box)
            safeThis->hideTextEditor();
    };

    box.onFocusLost = box.onEscapeKey;

    addAndMakeVisible (box);
    box.toFront (false);
    box.grabKeyboardFocus();
}

void CustomAnodeSlider::commitTextEntry()
{
    if (textEditor == nullptr)
        return;

    const auto typed = getValueFromText (textEditor->getText().trim());
    closeTextEditor();

    // Text that reads as no number leaves the value alone.
    if (std::isfinite (typed))
        setValue (juce::jlimit (getMinimum(), getMaximum(), typed), juce::sendNotificationSync);
}

void CustomAnodeSlider::hideTextEditor()
{
    closeTextEditor();
}

void CustomAnodeSlider::closeTextEditor()
{
    if (textEditor == nullptr)
        return;

    auto box = std::move (textEditor);
    box->setVisible (false);
    removeChildComponent (box.get());
    closedEditors.push_back (std::move (box));

    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<CustomAnodeSlider> (this)]
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->closedEditors.clear();
                                     });
}
