#pragma once

#include "framework/VoskPluginBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The maker's editor base: a window of fixed aspect ratio within size limits, resizable by
    the host and by a corner resizer, whose size the processor remembers. After the processor
    has restored a state it takes the remembered size again and calls onProcessorChanged. */
class VoskResizableEditor : public juce::AudioProcessorEditor,
                            public juce::ChangeListener
{
public:
    VoskResizableEditor (VoskPluginBase& processor,
                         int baseWidth, int baseHeight,
                         int minimumWidth, int minimumHeight,
                         int maximumWidth, int maximumHeight);
    ~VoskResizableEditor() override;

    /** Remembers the window size in the processor and updates the scale. A derived editor
        that overrides this runs the same two steps itself (or calls this one). */
    void resized() override;

    /** Posts the refresh; the broadcaster does not matter. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Runs on the message thread after every processor change broadcast, once the window
        has its remembered size. */
    virtual void onProcessorChanged() {}

    /** Current width divided by the base width; drawing scales by it. */
    float scale = 1.0f;

protected:
    /** The size within the limits and at the aspect ratio that is nearest to the one asked
        for; a size already inside comes back unchanged. */
    juce::Rectangle<int> constrainedSize (int width, int height);

    VoskPluginBase* processor;
    juce::ComponentBoundsConstrainer constrainer;
    int baseWidth;
    int baseHeight;

private:
    void refreshFromProcessor();
    void applyStoredSize();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoskResizableEditor)
};
