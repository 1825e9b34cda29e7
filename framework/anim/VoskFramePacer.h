#pragma once

namespace vosk
{
/** Picks which of a display's refreshes show a new frame so that an animation runs at its own
    rate whatever the display's: every refresh of a 60 Hz display, three of every five of a
    100 Hz one, every other of a 120 Hz one. Each frame is due a period after the last one was
    due, so the rate holds on average; a refresh a little early still counts, so a display
    near the rate loses no frames to jitter. After a stall it starts afresh rather than
    catching up. */
class FramePacer
{
public:
    explicit FramePacer (double framesPerSecond) noexcept : period (1.0 / framesPerSecond) {}

    /** Called at each refresh with the time in seconds: true when it should show a new frame. */
    bool isFrameDue (double now) noexcept
    {
        if (now < nextDue - 0.25 * period)
            return false;

        nextDue = now - nextDue > period ? now + period : nextDue + period;
        return true;
    }

    /** The next refresh shows a frame. */
    void restart() noexcept { nextDue = 0.0; }

private:
    double period;
    double nextDue = 0.0;
};
} // namespace vosk
