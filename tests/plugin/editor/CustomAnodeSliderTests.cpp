/*
 * Drives CustomAnodeSlider by calling its mouse and key handlers directly with built events, with
 * no real pointer involved. The drag tests pin the fine Shift-drag: the value moves by the drag
 * distance times the range over a divisor picked from the range's size. KnobWindow puts a knob and
 * a second focusable button on the desktop so that the Ctrl-click text box can gain and lose
 * keyboard focus, and openBox finds that box among the knob's children. The box tests cover its
 * placement, how typed text is clamped or dropped, and closing it, or deleting the knob, from
 * inside its own callbacks while messages are still queued.
 */
#include "editor/CustomAnodeSlider.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Each set holds the left button, as a press or drag from a real mouse would; ctrlClick is reached
// as ::ctrlClick inside KnobWindow, whose method of the same name hides it.
const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys shiftDrag { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };
const juce::ModifierKeys ctrlClick { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };

// Builds a MouseEvent on the target, which is also its originator, with downAt as the mouse-down
// position and one click; the dragged flag is true whenever the position differs from downAt, so a
// press built with both equal counts as not yet dragged.
juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> downAt, juce::Point<float> at,
                             juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
             &target, &target, now, downAt, now, 1, at != downAt };
}

// A press at the centre, drags to the given offsets with their modifiers, and the release.
void drag (CustomAnodeSlider& slider, juce::ModifierKeys downMods,
           std::initializer_list<std::pair<juce::Point<float>, juce::ModifierKeys>> moves)
{
    // Every drag event keeps the centre as its mouse-down position and puts the pointer at centre
    // plus offset, so offsets are measured from the press, not from the previous move; the release
    // goes to the last position with the press's modifiers.
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    slider.mouseDown (mouseEvent (slider, centre, centre, downMods));

    auto last = centre;
    for (const auto& [offset, mods] : moves)
    {
        last = centre + offset;
        slider.mouseDrag (mouseEvent (slider, centre, last, mods));
    }

    slider.mouseUp (mouseEvent (slider, centre, last, downMods));
}

// Returns nullptr when the knob has no TextEditor child, which the tests read as the box having
// closed; a second box fails the running test, and the last one found is still returned.
juce::TextEditor* openBox (juce::Component& slider)
{
    juce::TextEditor* found = nullptr;

    for (auto* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::TextEditor*> (child))
        {
            EXPECT_EQ (found, nullptr) << "more than one box";
            found = box;
        }

    return found;
}

// A knob shown on the desktop, so that its box can take and lose keyboard focus.
struct KnobWindow
{
    juce::Component window;
    // Held by pointer so a test can destroy the knob while its box is open and the window is still
    // alive.
    std::unique_ptr<CustomAnodeSlider> knob = std::make_unique<CustomAnodeSlider> (juce::Slider::RotaryHorizontalVerticalDrag,
                                                                                   juce::Slider::NoTextBox);
    juce::TextButton elsewhere { "elsewhere" };

    KnobWindow()
    {
        knob->setRange (20.0, 20000.0);
        knob->setValue (1000.0, juce::dontSendNotification);
        // 1000 formats as "1000.0 Hz", nine characters, which the Ctrl-click test expects to be
        // fully selected.
        knob->textFromValueFunction = [] (double v) { return juce::String (v, 1) + " Hz"; };
        knob->valueFromTextFunction = [] (const juce::String& text)
        {
            // As a parameter's parser might: text it cannot read gives no number.
            return text == "?" ? std::numeric_limits<double>::quiet_NaN() : text.getDoubleValue();
        };
        knob->setBounds (10, 10, 200, 100);
        elsewhere.setBounds (10, 120, 80, 30);
        elsewhere.setWantsKeyboardFocus (true);
        window.addAndMakeVisible (*knob);
        window.addAndMakeVisible (elsewhere);
        window.setBounds (100, 100, 240, 160);
        // The desktop peer lets the box and the button below take keyboard focus from each other;
        // the destructor removes it again.
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window.setVisible (true);
    }

    ~KnobWindow() { window.removeFromDesktop(); }

    // Sends only the press, so no release reaches the knob while its box is open.
    juce::TextEditor* ctrlClick()
    {
        const auto centre = knob->getLocalBounds().getCentre().toFloat();
        knob->mouseDown (mouseEvent (*knob, centre, centre, ::ctrlClick));
        return openBox (*knob);
    }

    // The text is set without a change notification, then the key goes straight to the box's
    // keyPressed.
    void type (juce::TextEditor& box, const juce::String& text, int keyCode)
    {
        box.setText (text, false);
        box.keyPressed (juce::KeyPress (keyCode));
    }
};
} // namespace

TEST (CustomAnodeSlider, ShiftDragMovesByRangeOverDivisor)
{
    struct Case
    {
        double minimum, maximum, start;
        double expectedChange;
    };

    // The final upward travel is 100 px; the divisor is 800 px for ranges below 50, 2000 up to
    // 1000 and 5000 above, so -24..24 moves 100 / 800 x 48 = 6 and 0..1001 moves 100 / 5000 x 1001
    // = 20.02.
    const Case cases[] = {
        { 20.0, 20000.0, 1000.0, 399.6 },   // 100 / 5000 x 19980
        { 0.0, 1.0, 0.2, 0.125 },           // below 50: 800 px for the range
        { 0.0, 100.0, 10.0, 5.0 },          // otherwise 2000 px
        { 0.0, 1000.0, 0.0, 50.0 },         // exactly 1000 is not above 1000
        { 0.0, 1001.0, 0.0, 20.02 },
        { -24.0, 24.0, 0.0, 6.0 },
        { 0.0, 1.0, 0.95, 0.05 },           // clamped at the maximum
    };

    for (const auto& c : cases)
    {
        CustomAnodeSlider knob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
        knob.setBounds (0, 0, 80, 80);
        knob.setRange (c.minimum, c.maximum);
        knob.setValue (c.start);

        // Only the last offset, 100 px up and 55 px right, decides the change; the sideways part
        // and the earlier move leave no trace in these rotary cases.
        drag (knob, shiftDrag, { { { 30.0f, -60.0f }, shiftDrag }, { { 55.0f, -100.0f }, shiftDrag } });
        EXPECT_NEAR (knob.getValue() - c.start, c.expectedChange, 1e-9) << c.minimum << ".." << c.maximum;
    }
}

TEST (CustomAnodeSlider, LinearStylesUseHorizontalDistance)
{
    CustomAnodeSlider fader { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    fader.setBounds (0, 0, 200, 40);
    fader.setRange (0.0, 100.0);
    fader.setValue (50.0);

    // For a linear horizontal fader the 100 px to the right counts and the 300 px upwards does
    // not: 100 / 2000 x 100 = 5, and 40 px to the left gives -2.
    drag (fader, shiftDrag, { { { 100.0f, -300.0f }, shiftDrag } });
    EXPECT_NEAR (fader.getValue(), 55.0, 1e-9);

    fader.setValue (50.0);
    drag (fader, shiftDrag, { { { -40.0f, 0.0f }, shiftDrag } });
    EXPECT_NEAR (fader.getValue(), 48.0, 1e-9);
}

TEST (CustomAnodeSlider, ShiftPressedMidDragContinuesFromMouseDownValue)
{
    CustomAnodeSlider knob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    knob.setBounds (0, 0, 80, 80);
    knob.setRange (0.0, 100.0);
    knob.setValue (20.0);

    double valueAtShift = 0.0;
    // The plain drag goes 40 px up, then Shift is held at 100 px up; the result of 25 is the
    // mouse-down value 20 plus the whole 100 px at fine speed, so the plain part's effect is not
    // kept.
    drag (knob, leftButton, { { { 0.0f, -40.0f }, leftButton }, { { 0.0f, -100.0f }, shiftDrag } });
    valueAtShift = knob.getValue();
    EXPECT_NEAR (valueAtShift, 20.0 + 100.0 / 2000.0 * 100.0, 1e-9);

    // A plain drag moves much faster than the fine one.
    knob.setValue (20.0);
    drag (knob, leftButton, { { { 0.0f, -100.0f }, leftButton } });
    // Over 100 px the fine drag gave 5, so anything above 30 shows the plain drag is at least
    // twice as fast.
    EXPECT_GT (knob.getValue(), 30.0);
}

TEST (CustomAnodeSlider, CtrlClickOpensOneCentredBoxWithTheValueSelected)
{
    KnobWindow w;
    auto* box = w.ctrlClick();
    ASSERT_NE (box, nullptr);

    // A 120 x 30 box centred in the 200 x 100 knob sits at (40, 35).
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (40, 35, 120, 30));
    EXPECT_EQ (box->getText(), "1000.0 Hz");
    EXPECT_EQ (box->getHighlightedRegion(), juce::Range<int> (0, 9));
    EXPECT_TRUE (box->isVisible());
    EXPECT_FALSE (box->isMultiLine());
    EXPECT_DOUBLE_EQ (w.knob->getValue(), 1000.0);   // the click itself changes nothing

    // The same pointer comes back, and openBox would have failed the test had a second box been
    // added.
    EXPECT_EQ (w.ctrlClick(), box);   // a second Ctrl-click keeps the open box
}

TEST (CustomAnodeSlider, TypedValueIsClampedOrDropped)
{
    struct Case
    {
        juce::String typed;
        int key;
        double expected;
    };

    // Spaces around a number still parse; numbers out of range clamp to 20..20000; NaN from the
    // parser and Escape both leave 1000.
    const Case cases[] = {
        { "  440 ", juce::KeyPress::returnKey, 440.0 },
        { "50000", juce::KeyPress::returnKey, 20000.0 },
        { "-5", juce::KeyPress::returnKey, 20.0 },
        { "?", juce::KeyPress::returnKey, 1000.0 },    // unreadable text leaves the value
        { "440", juce::KeyPress::escapeKey, 1000.0 },
    };

    for (const auto& c : cases)
    {
        KnobWindow w;
        auto* box = w.ctrlClick();
        ASSERT_NE (box, nullptr);

        w.type (*box, c.typed, c.key);
        // The box may only go once queued messages run, so the loop pumps until it has left the
        // knob's children.
        EXPECT_TRUE (testsupport::pumpUntil ([&] { return openBox (*w.knob) == nullptr; })) << c.typed;
        EXPECT_DOUBLE_EQ (w.knob->getValue(), c.expected) << c.typed;
    }
}

TEST (CustomAnodeSlider, BoxClosesSafelyFromItsOwnCallbacks)
{
    // Each sequence ends the box from inside its own posted callbacks, then delivers the
    // messages that follow; none may reach a deleted box (run under AddressSanitizer).
    {
        KnobWindow w;   // Return, then the focus moves away
        auto* box = w.ctrlClick();
        ASSERT_NE (box, nullptr);
        // With focus in the box, Return commits and closes it, and the focus moving to the button
        // then sends a focus loss to a box that is already closing.
        box->grabKeyboardFocus();
        w.type (*box, "300", juce::KeyPress::returnKey);
        w.elsewhere.grabKeyboardFocus();
        testsupport::pumpMessages();
        EXPECT_EQ (openBox (*w.knob), nullptr);
        EXPECT_DOUBLE_EQ (w.knob->getValue(), 300.0);
    }
    {
        KnobWindow w;   // Escape twice
        auto* box = w.ctrlClick();
        ASSERT_NE (box, nullptr);
        w.type (*box, "300", juce::KeyPress::escapeKey);
        // The second Escape reaches the box after the first has already asked it to close.
        box->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        testsupport::pumpMessages();
        EXPECT_EQ (openBox (*w.knob), nullptr);
        EXPECT_DOUBLE_EQ (w.knob->getValue(), 1000.0);

        // And the knob opens a fresh box afterwards.
        EXPECT_NE (w.ctrlClick(), nullptr);
    }
    {
        KnobWindow w;   // focus loss drops the typed text
        auto* box = w.ctrlClick();
        ASSERT_NE (box, nullptr);
        box->grabKeyboardFocus();
        box->setText ("300", false);
        // Losing focus without Return closes the box and does not take the typed 300.
        w.elsewhere.grabKeyboardFocus();
        EXPECT_TRUE (testsupport::pumpUntil ([&] { return openBox (*w.knob) == nullptr; }));
        EXPECT_DOUBLE_EQ (w.knob->getValue(), 1000.0);
    }
    {
        KnobWindow w;   // the knob goes while its box is open with messages pending
        auto* box = w.ctrlClick();
        ASSERT_NE (box, nullptr);
        box->grabKeyboardFocus();
        w.type (*box, "300", juce::KeyPress::returnKey);
        // The knob and its box are destroyed with the posted close still queued; pumping
        // afterwards must deliver nothing to them.
        w.knob.reset();
        testsupport::pumpMessages();
    }
    {
        KnobWindow w;   // a value listener deletes the knob from inside Return
        auto* box = w.ctrlClick();
        ASSERT_NE (box, nullptr);
        // The listener destroys the knob while it handles the value committed from inside the
        // box's Return; w is captured by reference, so the reset clears the very pointer the loop
        // below polls.
        w.knob->onValueChange = [&w] { w.knob.reset(); };
        w.type (*box, "300", juce::KeyPress::returnKey);
        EXPECT_TRUE (testsupport::pumpUntil ([&] { return w.knob == nullptr; }));
        testsupport::pumpMessages();
    }
}
