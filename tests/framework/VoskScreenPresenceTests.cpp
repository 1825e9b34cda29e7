#include "framework/VoskScreenPresence.h"
#include "support/MessagePump.h"
#include "support/PlainJuce.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace
{
// A host's window with a plug-in's view inside it: the view has its own native window,
// a child of the host's, as a VST3 view on X11 has; JUCE on the view's side knows nothing of
// the host's window being shown or hidden.
struct HostedView
{
    HostedView()
    {
        host.setOpaque (true);
        host.setBounds (0, 0, 200, 120);
        host.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        host.setVisible (true);

        view.setBounds (0, 0, 200, 120);
        view.addAndMakeVisible (inner);
        inner.setBounds (10, 10, 50, 50);
        view.setVisible (true);
        view.addToDesktop (0, host.getPeer()->getNativeHandle());
        testsupport::pumpMessages (50);
    }

    ~HostedView()
    {
        view.removeFromDesktop();
        host.removeFromDesktop();
    }

    juce::Component host, view, inner;
};

TEST (VoskScreenPresence, AComponentIsOutOfSightWhenItOrAnythingAroundItCannotBeSeen)
{
    {
        juce::Component inNoWindow;
        inNoWindow.setVisible (true);
        EXPECT_FALSE (vosk::isOutOfSight (inNoWindow)) << "nothing says it is not about to be painted";
    }

    // Plain JUCE (with a JUCE whose X11 internals were not checked) knows nothing of the
    // host's window: the view then goes on as if seen.
    const struct
    {
        const char* what;
        std::function<void (HostedView&)> change;
        bool outOfSight, outOfSightWithPlainJuce;
    } cases[] = {
        { "shown", [] (HostedView&) {}, false, false },
        { "itself hidden", [] (HostedView& h) { h.inner.setVisible (false); }, true, true },
        { "its parent hidden", [] (HostedView& h) { h.view.setVisible (false); }, true, true },
        { "the host's window hidden", [] (HostedView& h) { h.host.setVisible (false); }, true, false },
    };

    for (const bool plain : { false, true })
    {
        std::optional<testsupport::ScopedPlainJuce> plainJuce;

        if (plain)
            plainJuce.emplace();

        for (const auto& c : cases)
        {
            HostedView h;
            ASSERT_FALSE (vosk::isOutOfSight (h.inner)) << c.what;
            c.change (h);

            // A window believed in sight may be taken on trust for a moment: wait that long.
            EXPECT_EQ (testsupport::pumpUntil ([&] { return vosk::isOutOfSight (h.inner); }, 1500),
                       plain ? c.outOfSightWithPlainJuce : c.outOfSight)
                << c.what << (plain ? ", plain JUCE" : "");
        }
    }
}

// The first question after the host shows its window again is answered from the server:
// that answer starts the animations, so it must not wait for any belief to run out.
TEST (VoskScreenPresence, AHostWindowShownAgainIsInSightAtOnce)
{
    HostedView h;

    for (int round = 0; round < 3; ++round)
    {
        h.host.setVisible (false);
        ASSERT_TRUE (testsupport::pumpUntil ([&] { return vosk::isOutOfSight (h.inner); }, 1500)) << round;

        h.host.setVisible (true);
        EXPECT_FALSE (vosk::isOutOfSight (h.inner)) << round;
        EXPECT_FALSE (vosk::isOutOfSight (h.view)) << round;
    }
}
} // namespace
