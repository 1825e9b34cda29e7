#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace testsupport
{
// Runs the message loop until the condition holds or the time is up; true when it held. The
// time only bounds a failing wait, so it leaves room for a busy machine.
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

namespace detail
{
    // A call posted now, which runs after every message posted before it: the queue is first
    // in, first out. The flag says whether it has run.
    inline std::shared_ptr<bool> postMarker()
    {
        const auto delivered = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([delivered] { *delivered = true; });
        return delivered;
    }
} // namespace detail

// Runs the message loop until every message posted before the call has been delivered. A busy
// machine can hold the loop up for longer than a fixed short pump lasts; this waits as long as
// that takes. True when they were delivered in time.
inline bool pumpPosted (int timeoutMs = 5000)
{
    const auto delivered = detail::postMarker();
    return pumpUntil ([delivered] { return *delivered; }, timeoutMs);
}

// Runs the message loop for at least the given time, and on until every call posted before it
// has been delivered.
inline void pumpMessages (int milliseconds = 50)
{
    const auto delivered = detail::postMarker();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    pumpUntil ([delivered] { return *delivered; }, 5000);
}
} // namespace testsupport
