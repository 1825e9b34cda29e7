#pragma once

#include "engine/strings/StringResonatorBank.h"
#include "framework/graphics/VoskInkRuns.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

/** The strings page's picture of the resonator: one line per string, placed by its
    frequency on a five-octave axis, swaying and glowing with the levels the strings bank
    publishes, throwing sparks when a string starts, and shaking on jumps of the output.
*/
class StringFieldWidget : public juce::Component
{
public:
    explicit StringFieldWidget (StringResonatorBank& bank);

    /** One animation step of dt seconds (1/30 s when not positive), then a repaint unless
        the step left the picture as it was last painted. */
    void update (float dt);

    /** Throws count sparks upwards from a string. */
    void spawnParticles (int stringIndex, int count);

    void paint (juce::Graphics&) override;

    /** Sparks in flight keep their place in the field: the editor opens at its default size
        and then takes its stored one, with the first sparks already thrown. */
    void resized() override;

    /** Output level the editor hands over each tick: the mean of the two output peaks. */
    float levelTarget = 0.0f;

    static constexpr int maxStrings = StringResonatorBank::maxStrings;
    static constexpr int maxSparks = 96;

    struct Spark
    {
        float x = 0.0f, y = 0.0f, speedX = 0.0f, speedY = 0.0f, life = 0.0f, fullLife = 0.0f;
    };

    /** Where a string of this frequency stands: 55 Hz at the area's left, 1760 Hz at its right. */
    float stringX (float frequencyHz) const;
    juce::Rectangle<float> getFieldArea() const;

    double getAnimationTime() const noexcept { return time; }
    /** Pins the animation clock, so a picture can be drawn for a known moment. */
    void setAnimationTime (double seconds) noexcept { time = seconds; }

    float getDisplayLevel (int index) const { return displayLevel[(size_t) juce::jlimit (0, maxStrings - 1, index)]; }
    float getActivity (int index) const { return activity[(size_t) juce::jlimit (0, maxStrings - 1, index)]; }
    float getPulse() const noexcept { return pulse; }
    const Spark& getSpark (int slot) const { return sparks[(size_t) juce::jlimit (0, maxSparks - 1, slot)]; }
    int getLiveSparkCount() const;

protected:
    /** One string's published values, read once per update or paint. */
    struct StringReading
    {
        int state = StringResonatorBank::stringOff;
        float level = 0.0f;
        float frequency = 0.0f;
    };

    virtual int readStringCount() const;
    virtual StringReading readString (int index) const;

private:
    float nextRandom() noexcept;
    void drawField (juce::Graphics*, std::vector<int>* scene) const;
    void drawPicture() const;

    // The field repaints with the background 60 times a second but moves at most 30 times, and
    // not at all while the strings are silent: it keeps its last picture, with where it holds
    // ink, and draws that again until what it shows moves.
    struct Picture
    {
        juce::Image image;
        juce::Rectangle<int> size;
        float scale = 0.0f;
        std::vector<int> scene;
        std::vector<std::pair<int, juce::Image>> inkedColumns; // left edge in device pixels, strip
        vosk::InkRuns ink; // the same, row by row, for writing the window's pixels directly
    };

    mutable Picture picture;
    mutable std::vector<int> sceneScratch;

    StringResonatorBank& bank;
    double time = 0.0;
    float smoothedLevel = 0.0f, pulse = 0.0f;
    juce::uint32 randomState = 0x1234567u;

    std::array<float, maxStrings> displayLevel {}, activity {};
    std::array<int, maxStrings> previousState {};
    std::array<Spark, maxSparks> sparks {};
    int nextSpark = 0;
    juce::Rectangle<float> sparkArea; // the field the sparks' places are counted in

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StringFieldWidget)
};
