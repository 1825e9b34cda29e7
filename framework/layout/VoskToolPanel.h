#pragma once

#include "framework/layout/VoskAlignButton.h"

#include <array>
#include <vector>

namespace vosk
{
class VoskLayoutEditableEditor;

/** The layout editor's floating palette: its actions, the align buttons, typed position, size,
    font size and frame count of the selection, and the text-colour buttons. It only triggers
    the editor's operations and shows their results; every action does nothing until the
    editor is set. Dragged by its title strip, folded by the marker at its right end. */
class VoskToolPanel : public juce::Component
{
public:
    VoskToolPanel();
    ~VoskToolPanel() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

    /** Brings every control in line with the editor's selection, grid and layout entries.
        A field edited since the last refresh keeps what was typed until it is applied. */
    void refresh();

    void setCollapsed (bool shouldBeCollapsed);
    bool isCollapsed() const noexcept { return collapsed; }

    void applyTypedBounds();
    void applyFontScale();
    void applyFrames();

    //==============================================================================
    VoskLayoutEditableEditor* editor = nullptr;
    juce::LookAndFeel_V4 lookAndFeel { juce::LookAndFeel_V4::getDarkColourScheme() };
    juce::ComponentDragger dragger;
    bool dragging = false;
    bool collapsed = false;
    int expandedHeight = 500;

    juce::Label actionsTitle, alignTitle;
    juce::TextButton saveButton, discardButton, resetButton, undoButton, redoButton,
        frontButton, backButton, addAnimButton, imageButton, removeImageButton,
        backgroundButton, backgroundImageButton, themeButton, dragButton, gridButton, exitButton;
    std::array<VoskAlignButton, 8> alignButtons;

    juce::Label positionTitle, xLabel, yLabel, wLabel, hLabel;
    juce::TextEditor xField, yField, wField, hField;

    juce::Label fontTitle;
    juce::TextEditor fontField;
    juce::TextButton textColourButton, textColourResetButton, colour2Button, colour2ResetButton;

    juce::Label framesTitle;
    juce::TextEditor framesField;

private:
    /** What a typed field applies to: the selection as it was when the typing began, so that
        an edit applied on focus loss after a click elsewhere lands where it was meant. */
    struct PendingEdit
    {
        bool edited = false;
        std::vector<juce::Component::SafePointer<juce::Component>> targets;
    };

    void setUpField (juce::TextEditor& field, int maxLength, const juce::String& allowed,
                     PendingEdit& pending, void (VoskToolPanel::*apply)());
    void beginEdit (PendingEdit& pending);
    std::vector<juce::Component*> targetsOf (PendingEdit& pending);
    juce::StringArray keysOf (const std::vector<juce::Component*>& components) const;
    void relayout();

    PendingEdit boundsEdit, fontEdit, framesEdit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoskToolPanel)
};
} // namespace vosk
