#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace testsupport
{
// Counts the repaints a component asks for, without a window: JUCE hands every repaint
// of a visible component to its cached image first, and this one only counts them.
// While it is attached the component is not drawn; detach it before rendering.
class RepaintCounter
{
public:
    explicit RepaintCounter (juce::Component& c) : component (c)
    {
        component.setVisible (true);
        component.setCachedComponentImage (new Counting (count));
        reset(); // attaching asks for one
    }

    ~RepaintCounter() { component.setCachedComponentImage (nullptr); }

    int get() const noexcept { return *count; }
    void reset() noexcept { *count = 0; }

private:
    struct Counting : juce::CachedComponentImage
    {
        explicit Counting (std::shared_ptr<int> c) : counter (std::move (c)) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { ++*counter; return false; }
        bool invalidate (const juce::Rectangle<int>&) override { ++*counter; return false; }
        void releaseResources() override {}
        std::shared_ptr<int> counter;
    };

    juce::Component& component;
    std::shared_ptr<int> count = std::make_shared<int> (0);

    JUCE_DECLARE_NON_COPYABLE (RepaintCounter)
};
} // namespace testsupport
