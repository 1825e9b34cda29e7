/*
 * Hosts a plug-in's editor in a top-level JUCE window on X11 and drives it as a user and a window
 * manager would. Messages are pumped after each step so that the plug-in's paints and resizes
 * arrive. Pixels and fake input go through a second X connection, opened once by display() and
 * shared by every function here. prepareDisplay should run before any window exists so that the
 * window-manager atoms are already there. capture reads the editor's screen area from the root
 * window, waitUntilPainted polls it, and clicks go through XTEST at the editor's point in screen
 * coordinates.
 */
#include "PluginWindow.h"

#include "HostRunLoop.h"
#include "PluginHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace sombrel::host
{
namespace
{
    // One connection of our own for reading pixels and faking input; it stays open, since an
    // X server that loses its last client resets and forgets the atoms made below.
    ::Display* display()
    {
        // Opened on the first call and never closed; it is null when no display can be opened, and
        // every caller checks for that.
        static ::Display* connection = XOpenDisplay (nullptr);
        return connection;
    }

    // Counts the trailing zero bits of a colour mask, which is the shift that brings that channel
    // down to bit 0. A mask of 0xff0000 gives 16, and a mask of 0 gives 0.
    int shiftOf (unsigned long mask)
    {
        int shift = 0;

        while (mask != 0 && (mask & 1) == 0)
        {
            mask >>= 1;
            ++shift;
        }

        return shift;
    }

    // Compares every seventh pixel in each direction against the top-left one. An invalid image
    // counts as flat, so a failed capture never passes as painted.
    bool isFlat (const juce::Image& image)
    {
        if (! image.isValid())
            return true;

        const auto first = image.getPixelAt (0, 0);

        for (int y = 0; y < image.getHeight(); y += 7)
            for (int x = 0; x < image.getWidth(); x += 7)
                if (image.getPixelAt (x, y) != first)
                    return false;

        return true;
    }
} // namespace

bool prepareDisplay()
{
    auto* connection = display();

    if (connection == nullptr)
        return false;

    // Without a window manager nobody has made these yet; JUCE sets properties on them as
    // soon as a window opens, and a null atom ends the process.
    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING" })
        XInternAtom (connection, name, False);

    // A round trip, so the atoms exist on the server before JUCE's own connection looks them up.
    XSync (connection, False);
    return true;
}

void pumpMessages (int milliseconds)
{
    runLoopFor (milliseconds);
}

//==============================================================================
class PluginWindow::Window : public juce::Component
{
public:
    explicit Window (juce::AudioPluginInstance& plugin)
    {
        setOpaque (true);
        setSize (100, 100);
        addToDesktop (0);
        setTopLeftPosition (0, 0);
        setVisible (true);

        // The editor is owned here and is null when the plug-in gives none; isOpen and every
        // editor access depend on that.
        editor.reset (plugin.createEditorIfNeeded());

        if (editor != nullptr)
        {
            addAndMakeVisible (*editor);
            fitToEditor();
        }
    }

    ~Window() override
    {
        editor.reset();
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
    }

    // The plug-in resizes its view (after a restore, say): the host window follows.
    void childBoundsChanged (juce::Component* child) override
    {
        if (child == editor.get())
            fitToEditor();
    }

    // Keeps the editor at the window's origin and makes the window exactly the editor's size. It
    // is only reached while editor is non-null.
    void fitToEditor()
    {
        editor->setTopLeftPosition (0, 0);
        setSize (editor->getWidth(), editor->getHeight());
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

PluginWindow::PluginWindow (juce::AudioPluginInstance& plugin)
    : window (std::make_unique<Window> (plugin))
{
    // Lets the new window map and the editor's first messages run before the caller inspects or
    // captures it.
    pumpMessages (50);
}

PluginWindow::~PluginWindow()
{
    window.reset();
    pumpMessages (20);
}

bool PluginWindow::isOpen() const noexcept
{
    // window is created in the constructor and kept until destruction, so only the editor can be
    // missing.
    return window->editor != nullptr;
}

juce::Rectangle<int> PluginWindow::getEditorBounds() const
{
    return isOpen() ? window->editor->getBounds() : juce::Rectangle<int>();
}

void PluginWindow::requestSize (int width, int height)
{
    if (! isOpen())
        return;

    window->editor->setSize (width, height);
    // The plug-in may adjust or refuse the size, so messages run before getEditorBounds shows the
    // outcome.
    pumpMessages (100);
}

void PluginWindow::setShown (bool shown)
{
    window->setVisible (shown);

    // JUCE leaves the request in its connection's buffer until something else flushes it; a
    // host's window manager would act at once, so the change is made through ours as well.
    auto* peer = window->getPeer();

    if (auto* connection = display(); connection != nullptr && peer != nullptr)
    {
        const auto handle = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
        shown ? XMapWindow (connection, handle) : XUnmapWindow (connection, handle);
        XSync (connection, False);
    }

    pumpMessages (50);
}

juce::Image PluginWindow::capture() const
{
    auto* connection = display();

    if (connection == nullptr || ! isOpen())
        return {};

    // These are screen coordinates, read below from the root window, so whatever covers the editor
    // on screen is what gets captured.
    const auto area = window->editor->getScreenBounds();

    if (area.isEmpty())
        return {};

    XSync (connection, False);
    auto* pixels = XGetImage (connection, DefaultRootWindow (connection), area.getX(), area.getY(),
                              (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);

    if (pixels == nullptr)
        return {};

    // Each channel is masked and shifted down to a byte. With red_mask 0xff0000, the pixel
    // 0x336699 gives a red value of 0x33.
    const auto redShift = shiftOf (pixels->red_mask), greenShift = shiftOf (pixels->green_mask), blueShift = shiftOf (pixels->blue_mask);
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto p = XGetPixel (pixels, x, y);
            data.setPixelColour (x, y, juce::Colour ((juce::uint8) ((p & pixels->red_mask) >> redShift),
                                                     (juce::uint8) ((p & pixels->green_mask) >> greenShift),
                                                     (juce::uint8) ((p & pixels->blue_mask) >> blueShift)));
        }

    XDestroyImage (pixels);
    return image;
}

bool PluginWindow::waitUntilPainted (int settleMilliseconds, int timeoutMilliseconds) const
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    while (juce::Time::getMillisecondCounter() < end)
    {
        // Each round pumps for 50 ms before capturing, so checks repeat about every 50 ms, plus
        // capture time, until the deadline.
        pumpMessages (50);

        if (! isFlat (capture()))
        {
            pumpMessages (settleMilliseconds);
            return true;
        }
    }

    return false;
}

namespace
{
    // Moves the pointer first, then presses and releases button 1 once per click. It pumps 50 ms
    // between events and 150 ms after the last, so the plug-in handles each event before the next.
    // Returns false without a connection or without XTEST.
    bool fakeClicks (::Display* connection, juce::Point<int> onScreen, int clicks)
    {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;

        if (connection == nullptr || ! XTestQueryExtension (connection, &eventBase, &errorBase, &major, &minor))
            return false;

        XTestFakeMotionEvent (connection, -1, onScreen.x, onScreen.y, CurrentTime);
        XFlush (connection);
        pumpMessages (50);

        for (int i = 0; i < clicks; ++i)
        {
            XTestFakeButtonEvent (connection, 1, True, CurrentTime);
            XFlush (connection);
            pumpMessages (50);
            XTestFakeButtonEvent (connection, 1, False, CurrentTime);
            XFlush (connection);
            pumpMessages (i + 1 < clicks ? 50 : 150);
        }

        return true;
    }
} // namespace

bool PluginWindow::clickAt (juce::Point<int> pointInEditor)
{
    // The editor-local point is converted to screen coordinates, which is what XTEST motion
    // expects.
    return isOpen() && fakeClicks (display(), window->editor->localPointToGlobal (pointInEditor), 1);
}

bool PluginWindow::doubleClickAt (juce::Point<int> pointInEditor)
{
    return isOpen() && fakeClicks (display(), window->editor->localPointToGlobal (pointInEditor), 2);
}

//==============================================================================
juce::MemoryBlock stateWithEditorSize (const juce::MemoryBlock& state, int width, int height)
{
    // Sets editorWidth and editorHeight on the plug-in XML's root and rebuilds the host state
    // around it; a state without plug-in XML comes back unchanged.
    auto xml = readPluginXml (state);

    if (xml == nullptr)
        return state;

    xml->setAttribute ("editorWidth", width);
    xml->setAttribute ("editorHeight", height);
    return withPluginXml (state, *xml);
}
} // namespace sombrel::host
