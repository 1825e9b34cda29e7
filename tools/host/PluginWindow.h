#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace sombrel::host
{
/** Whether an X display can be opened. Also readies a bare X server (no window manager,
    as under xvfb-run) for the windows JUCE opens: the window-manager atoms JUCE looks up
    without creating are created here, on a connection kept open for the process. */
bool prepareDisplay();

/** Runs the message loop for the given time, so the plug-in's own messages and paints,
    which arrive through the host's run loop, get handled. */
void pumpMessages (int milliseconds);

/** A host's plug-in window: a top-level window on the X desktop that holds the plug-in's own
    editor and takes its size. The editor lives in the bundle's copy of JUCE; this side sees
    only the view, its size and the pixels the X server shows. Message thread only. */
class PluginWindow
{
public:
    /** Opens the plug-in's editor in a new window at the top-left of the screen. */
    explicit PluginWindow (juce::AudioPluginInstance& plugin);
    ~PluginWindow();

    /** False when the plug-in gave no editor. */
    bool isOpen() const noexcept;

    /** The editor's size as the host window holds it. */
    juce::Rectangle<int> getEditorBounds() const;

    /** Resizes the view as a host does when the user drags the window's edge; the plug-in's
        own limits decide the size it ends up with. */
    void requestSize (int width, int height);

    /** Hides or shows the host window, as a host does when its window is hidden or minimised:
        the plug-in's own window stays as it is, inside one nobody can see. */
    void setShown (bool shown);

    /** The editor's pixels as the X server shows them; a null image when they cannot be read. */
    juce::Image capture() const;

    /** Pumps until the editor shows something other than one flat colour and then for settle
        milliseconds more; false when it never did within the timeout. */
    bool waitUntilPainted (int settleMilliseconds = 300, int timeoutMilliseconds = 5000) const;

    /** A left click at this point of the editor, made through the X server as a user's click
        is (XTEST). False when the server cannot fake input. */
    bool clickAt (juce::Point<int> pointInEditor);

    /** Two left clicks at this point, close enough in time to count as a double click. */
    bool doubleClickAt (juce::Point<int> pointInEditor);

private:
    class Window;
    std::unique_ptr<Window> window;

    JUCE_DECLARE_NON_COPYABLE (PluginWindow)
};

/** The plug-in's state with another stored editor size, as a host would hand it back. */
juce::MemoryBlock stateWithEditorSize (const juce::MemoryBlock& state, int width, int height);
} // namespace sombrel::host
