#include "framework/layout/VoskResizableEditor.h"

VoskResizableEditor::VoskResizableEditor (VoskPluginBase& p,
                                          int baseW, int baseH,
                                          int minimumWidth, int minimumHeight,
                                          int maximumWidth, int maximumHeight)
    : juce::AudioProcessorEditor (p),
      processor (&p),
      baseWidth (baseW),
      baseHeight (baseH)
{
    constrainer.setFixedAspectRatio ((double) baseWidth / (double) baseHeight);
    constrainer.setMinimumSize (minimumWidth, minimumHeight);
    constrainer.setMaximumSize (maximumWidth, maximumHeight);

    setConstrainer (&constrainer);
    setResizable (true, true);

    processor->addChangeListener (this);

    applyStoredSize();
}

VoskResizableEditor::~VoskResizableEditor()
{
    processor->removeChangeListener (this);
}

void VoskResizableEditor::resized()
{
    processor->editorWidth = getWidth();
    processor->editorHeight = getHeight();
    scale = (float) getWidth() / (float) baseWidth;
}

void VoskResizableEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The broadcast arrives while the state restore may still be under way; resizing and
    // refreshing from a second posted call lets the restore finish first.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<VoskResizableEditor> (this)]
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->refreshFromProcessor();
                                     });
}

juce::Rectangle<int> VoskResizableEditor::constrainedSize (int width, int height)
{
    // setSize bypasses the constrainer, and a host state may hold any size, so the stored
    // size is checked here before the window takes it.
    juce::Rectangle<int> bounds (getX(), getY(), width, height);
    constrainer.checkBounds (bounds, getBounds(), {}, false, false, false, false);
    return bounds;
}

void VoskResizableEditor::applyStoredSize()
{
    const auto size = constrainedSize (processor->editorWidth, processor->editorHeight);

    if (size.getWidth() != getWidth() || size.getHeight() != getHeight())
    {
        setSize (size.getWidth(), size.getHeight());
    }
    else
    {
        // The window already has the nearest allowed size; only the stored size was off.
        processor->editorWidth = getWidth();
        processor->editorHeight = getHeight();
    }
}

void VoskResizableEditor::refreshFromProcessor()
{
    if (processor->editorWidth != getWidth() || processor->editorHeight != getHeight())
        applyStoredSize();

    onProcessorChanged();
}
