#pragma once

// Renders a steady tone (or a noise burst) through the hosted plug-in while its settings change
// the way a host changes them (at the start of a block), and measures what a listener would hear
// as a click.

#include <juce_audio_processors/juce_audio_processors.h>

#include <limits>
#include <utility>
#include <vector>

namespace clicktest
{
constexpr double kRate = 48000.0;
constexpr double kClickSeconds = 0.030;     // a click shows within 30 ms of the block that carries the change
constexpr double kSteadySeconds = 0.5;
constexpr double kMaxJumpRatio = 4.0;
constexpr double kMaxLevelDifferenceDb = 0.1;

// Parameter ID and value as the parameter's text shows it ("350", "Felt"), or "#" and the
// normalised value a host writes ("#1"); "bypass" is the host's own switch ("on", "off").
using Settings = std::vector<std::pair<const char*, const char*>>;

enum class TextureSample
{
    none,
    loop,       // a seamless one-second loop at 220 Hz, for Flow mode
    longTone    // four seconds of a 240 Hz sine, long enough for a trigger voice's whole envelope
};

enum class Input
{
    steadyTone,   // the steady 110 Hz sine throughout
    noiseBurst    // silence but for 20 ms of noise at burstSeconds
};

struct Timeline
{
    Settings base;               // held throughout
    Settings before;             // from the start until the change
    Settings after;              // at the change
    Settings back;               // at the second change, when not empty
    bool restore = false;        // the change restores a host state that holds `after`, as a host does
    TextureSample texture = TextureSample::none;
    double changeSeconds = 2.0;  // nominal time of the change; the host applies it at the start of that block
    double backSeconds = 0.2;    // after the change
    double lengthSeconds = 4.0;
    Input input = Input::steadyTone;
    double burstSeconds = 0.0;
    bool preparedBefore = false; // the host prepared the plug-in once before, as when it loaded it
};

struct Render
{
    juce::AudioBuffer<float> audio;
    std::vector<int> changeBlocks;  // first sample of every block that carried a change
};

// Renders the timeline at this block size. heldFinal: no change; the final settings hold
// from the start instead. The plug-in is the freshly built VST3 bundle.
Render renderTimeline (const Timeline& timeline, int blockSize, bool heldFinal);

// The steady 110 Hz sine the renders use as input, 0.25 peak in both channels.
juce::AudioBuffer<float> steadyInput (int length);

// Silence with 20 ms of white noise (0.5 peak, the same in both channels) from sample `at`.
juce::AudioBuffer<float> noiseBurstInput (int length, int at);

// The largest step from one sample to the next over both channels, samples [from, to).
double largestJump (const juce::AudioBuffer<float>& audio, int from, int to);
double levelDb (const juce::AudioBuffer<float>& audio, int from, int to);

// A timeline with how it is judged.
struct Case
{
    const char* name;
    Timeline timeline;
    double clickSeconds = kClickSeconds;
    bool settledIsSteady = true;   // false when the new setting keeps moving (modulation)
    double settleSeconds = 1.0;    // from the block that carries the (last) change to the settled window
    double settledWindowSeconds = kSteadySeconds;
    // When set: the level, in 50 ms windows from the change on, never rises more than this
    // above the settled level.
    double maxRiseDb = std::numeric_limits<double>::quiet_NaN();
};

struct Measured
{
    double ratio = 0.0;           // largest jump from the change blocks on over the steady one
    double before = 0.0;          // level before the change, dB
    double after = 0.0;           // settled level
    double held = 0.0;            // the same window with the final setting held from the start
    double highestWindow = -120.0; // loudest 50 ms window from the change on
};

// Renders the case (and, with compareHeld, its held twin) and measures it.
Measured measure (const Case& c, int blockSize, bool compareHeld = true);

inline int samplesFor (double seconds) { return (int) (seconds * kRate); }
} // namespace clicktest
