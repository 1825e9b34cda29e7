#pragma once

#include <juce_events/juce_events.h>

#include <cmath>

namespace juce
{
// JUCE's own step of its Linux run loop: with false, it sleeps in poll() until one event has
// come and been handled.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace sombrel::host
{
/** Runs the message loop for the given time as a host's run loop does: asleep until the
    next event. JUCE's runDispatchLoopUntil instead looks for events every millisecond, which
    by itself costs a few per cent of a core and would be counted against whatever is timed.
    Message thread only. */
inline void runLoopFor (int milliseconds)
{
    struct Alarm : juce::Timer
    {
        void timerCallback() override { stopTimer(); }
    };

    const auto end = juce::Time::getMillisecondCounterHiRes() + (double) milliseconds;
    Alarm alarm; // wakes the loop when the time is up and nothing else did

    for (;;)
    {
        const auto left = end - juce::Time::getMillisecondCounterHiRes();

        if (left <= 0.0)
            return;

        if (! alarm.isTimerRunning())
            alarm.startTimer (juce::jmax (1, (int) std::ceil (left)));

        juce::dispatchNextMessageOnSystemQueue (false);
    }
}
} // namespace sombrel::host
