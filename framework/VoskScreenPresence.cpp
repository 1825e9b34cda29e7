#include "framework/VoskJuceInternals.h"

// The X11 declarations JUCE keeps to itself unless asked: this file reads a window's state
// through them, with the JUCE they were checked against.
#if VOSK_KNOWN_JUCE_INTERNALS && (JUCE_LINUX || JUCE_BSD)
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
 #define VOSK_ASKS_THE_X_SERVER 1
#else
 #define VOSK_ASKS_THE_X_SERVER 0
#endif

#include "framework/VoskScreenPresence.h"

#include <array>

namespace vosk
{
namespace
{
    // Whether the component and every parent up to its window are visible: what isShowing()
    // checks without asking the window system whether the window is minimised.
    bool isVisibleUpToItsWindow (const juce::Component& component)
    {
        for (auto* c = &component; c != nullptr; c = c->getParentComponent())
            if (! c->isVisible())
                return false;

        return true;
    }

   #if VOSK_ASKS_THE_X_SERVER
    // Asks the X server; false when it cannot tell.
    bool isUnviewable (void* nativeHandle)
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        const auto window = (::Window) (juce::pointer_sized_uint) nativeHandle;

        if (display == nullptr || window == 0)
            return false;

        XWindowAttributes attributes {};
        const juce::XWindowSystemUtilities::ScopedXLock lock;

        return juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) != 0
            && attributes.map_state != IsViewable;
    }
   #endif

    // Each question to the window system is a round trip to the server, and animations ask
    // 60 times a second. A window found in sight is believed for a while; one found out of
    // sight is asked about again every time, so it moves again on its first paint once shown.
    class SightAnswers
    {
    public:
        bool isInSight (juce::ComponentPeer& peer)
        {
            const auto handle = peer.getNativeHandle();
            const auto now = juce::Time::getMillisecondCounter();

            for (const auto& answer : answers)
                if (answer.handle == handle && now - answer.askedAt < believedMs)
                    return true;

            if (! askWindowSystem (peer))
            {
                forget (handle);
                return false;
            }

            remember (handle, now);
            return true;
        }

    private:
        static constexpr juce::uint32 believedMs = 200;

        struct Answer
        {
            void* handle = nullptr;
            juce::uint32 askedAt = 0;
        };

        static bool askWindowSystem (juce::ComponentPeer& peer)
        {
            if (peer.isMinimised())
                return false;

           #if VOSK_ASKS_THE_X_SERVER
            // A plug-in's window lives inside the host's: a host that hides or minimises its
            // own window unmaps it, and JUCE does not pass that on.
            if (readsJuceInternals() && isUnviewable (peer.getNativeHandle()))
                return false;
           #endif

            return true;
        }

        void forget (void* handle)
        {
            for (auto& answer : answers)
                if (answer.handle == handle)
                    answer = {};
        }

        void remember (void* handle, juce::uint32 now)
        {
            auto* slot = &answers.front();

            for (auto& answer : answers)
            {
                if (answer.handle == handle)
                {
                    slot = &answer;
                    break;
                }

                if (now - answer.askedAt > now - slot->askedAt)
                    slot = &answer;
            }

            *slot = { handle, now };
        }

        std::array<Answer, 8> answers {};
    };
} // namespace

bool isOutOfSight (const juce::Component& component)
{
    auto* peer = component.getPeer();

    if (peer == nullptr)
        return false;

    if (! isVisibleUpToItsWindow (component))
        return true;

    static SightAnswers answers; // message thread only
    return ! answers.isInSight (*peer);
}
} // namespace vosk
