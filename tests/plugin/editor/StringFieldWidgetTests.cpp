#include "editor/StringFieldWidget.h"
#include "processor/SombrelProcessor.h"
#include "support/RepaintCounter.h"
#include "support/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace
{
// The view with its strings set by hand instead of read from a running bank.
class ScriptedStringField : public StringFieldWidget
{
public:
    explicit ScriptedStringField (StringResonatorBank& b) : StringFieldWidget (b) {}

    struct String
    {
        int state = StringResonatorBank::stringOff;
        float level = 0.0f, frequency = 110.0f;
    };

    std::array<String, maxStrings> strings {};
    int count = maxStrings;

protected:
    int readStringCount() const override { return count; }
    StringReading readString (int i) const override
    {
        const auto& s = strings[(size_t) i];
        return { s.state, s.level, s.frequency };
    }
};

struct Field
{
    Field (int width = 912, int height = 212)
    {
        view.setSize (width, height);
        view.count = 4;
    }

    // The level that a display level heads for: 1 at 0 dB, 0 at -120 dB.
    static float levelFor (float display) { return std::pow (10.0f, 6.0f * display - 6.0f); }

    StringResonatorBank bank;
    ScriptedStringField view { bank };
};
} // namespace

TEST (StringFieldWidget, PlacesStringsOnFiveOctavesAcrossTheField)
{
    Field f; // the field is 900 px wide from x = 6
    struct Case { float hz, x; };
    const Case cases[] = { { 55.0f, 6.0f }, { 110.0f, 186.0f }, { 220.0f, 366.0f }, { 1760.0f, 906.0f },
                           { 5000.0f, 906.0f }, { 20.0f, 6.0f }, { std::numeric_limits<float>::quiet_NaN(), 6.0f } };

    for (const auto& c : cases)
        EXPECT_NEAR (f.view.stringX (c.hz), c.x, 0.01f) << c.hz;
}

TEST (StringFieldWidget, AStringThatStartsThrowsFiveSparks)
{
    Field f;
    f.view.update (1.0f / 30.0f);
    EXPECT_EQ (f.view.getLiveSparkCount(), 0);

    f.view.strings[2] = { StringResonatorBank::stringSounding, 0.01f, 440.0f };
    f.view.update (1.0f / 30.0f);
    EXPECT_EQ (f.view.getLiveSparkCount(), 5);

    // They start on the string near the centre line and rise.
    const float x = f.view.stringX (440.0f);
    for (int i = 0; i < 5; ++i)
    {
        const auto& spark = f.view.getSpark (i);
        EXPECT_NEAR (spark.x, x, 4.0f + 12.0f / 30.0f);
        EXPECT_LT (spark.speedY, -1.9f);
        EXPECT_GE (spark.fullLife, 0.7f);
        EXPECT_LE (spark.fullLife, 1.2f);
    }

    // Staying on at the same level throws no more.
    for (int step = 0; step < 5; ++step)
        f.view.update (1.0f / 30.0f);
    EXPECT_EQ (f.view.getLiveSparkCount(), 5);
}

TEST (StringFieldWidget, ALoudJumpOfAStringThatStaysOnThrowsOneSpark)
{
    Field f;
    f.view.strings[0] = { StringResonatorBank::stringSounding, Field::levelFor (0.1f), 220.0f };
    for (int step = 0; step < 40; ++step)
        f.view.update (1.0f / 30.0f);

    ASSERT_NEAR (f.view.getDisplayLevel (0), 0.1f, 0.001f);
    for (int step = 0; step < 40; ++step)
        f.view.update (1.0f / 30.0f); // the first five have died out
    ASSERT_EQ (f.view.getLiveSparkCount(), 0);

    struct Case { float target; int sparks; };
    // From 0.1 the display moves 0.3 of the way: to 0.4 gives +0.09, to 0.7 gives +0.18
    // but lands at 0.28, to 1.0 gives +0.27 and lands at 0.37; only above 0.4 counts.
    f.view.strings[0].level = Field::levelFor (1.0f);
    f.view.update (1.0f / 30.0f); // 0.1 -> 0.37: a jump, but not above 0.4
    EXPECT_EQ (f.view.getLiveSparkCount(), 0);
    f.view.update (1.0f / 30.0f); // 0.37 -> 0.559: +0.189 to above 0.4
    EXPECT_EQ (f.view.getLiveSparkCount(), 1);
    f.view.update (1.0f / 30.0f); // 0.559 -> 0.691: +0.132, too small
    EXPECT_EQ (f.view.getLiveSparkCount(), 1);
}

TEST (StringFieldWidget, MoreThanNinetySixSparksOverwriteTheOldest)
{
    Field f;
    f.view.strings[0].frequency = 55.0f;
    f.view.strings[1].frequency = 1760.0f;

    f.view.spawnParticles (0, 96);
    EXPECT_EQ (f.view.getLiveSparkCount(), 96);

    f.view.spawnParticles (1, 4);
    EXPECT_EQ (f.view.getLiveSparkCount(), 96);

    for (int slot = 0; slot < 4; ++slot)
        EXPECT_GT (f.view.getSpark (slot).x, 800.0f) << slot;
    for (int slot = 4; slot < 96; ++slot)
        ASSERT_LT (f.view.getSpark (slot).x, 20.0f) << slot;
}

// The editor opens at its default size and then takes its stored one: sparks thrown before
// stay where they were in the field (over their string), not at their old pixels.
TEST (StringFieldWidget, SparksKeepTheirPlaceInTheFieldWhenTheViewIsResized)
{
    Field f;
    f.view.strings[1] = { StringResonatorBank::stringSounding, 0.01f, 880.0f };
    f.view.update (1.0f / 30.0f);
    ASSERT_EQ (f.view.getLiveSparkCount(), 5);

    const auto placeIn = [&f] (const StringFieldWidget::Spark& s)
    {
        const auto area = f.view.getFieldArea();
        return juce::Point<float> ((s.x - area.getX()) / area.getWidth(), (s.y - area.getY()) / area.getHeight());
    };

    std::array<juce::Point<float>, 5> before;
    for (int i = 0; i < 5; ++i)
        before[(size_t) i] = placeIn (f.view.getSpark (i));

    for (auto size : { juce::Point<int> (1824, 424), { 0, 0 }, { 700, 150 } }) // an empty view moves nothing
    {
        f.view.setSize (size.x, size.y);

        if (f.view.getFieldArea().isEmpty())
            continue;

        for (int i = 0; i < 5; ++i)
        {
            EXPECT_NEAR (placeIn (f.view.getSpark (i)).x, before[(size_t) i].x, 1.0e-4f) << size.toString() << ", spark " << i;
            EXPECT_NEAR (placeIn (f.view.getSpark (i)).y, before[(size_t) i].y, 1.0e-4f) << size.toString() << ", spark " << i;
        }

        EXPECT_NEAR (f.view.getSpark (0).x, f.view.stringX (880.0f), 4.0f * (float) size.x / 912.0f + 1.0f);
    }
}

TEST (StringFieldWidget, AViewTwelvePixelsWideOrHighOrLessDrawsAndThrowsNothing)
{
    for (auto size : { juce::Point<int> (12, 200), { 900, 12 }, { 5, 5 }, { 0, 0 } })
    {
        Field f (size.x, size.y);
        f.view.strings[1] = { StringResonatorBank::stringSounding, 0.5f, 440.0f };
        f.view.update (1.0f / 30.0f);
        f.view.spawnParticles (1, 10);

        EXPECT_EQ (f.view.getLiveSparkCount(), 0) << size.x << " x " << size.y;
        EXPECT_EQ (testsupport::countVisiblePixels (testsupport::render (f.view)), 0) << size.x << " x " << size.y;
    }
}

TEST (StringFieldWidget, WithoutOutputThePulseDecaysByPointEightSixPerStep)
{
    Field f;
    f.view.levelTarget = 0.5f;
    f.view.update (1.0f / 30.0f); // level 0 -> 0.125: pulse min(1, 0.75) x 0.86
    EXPECT_NEAR (f.view.getPulse(), 0.75f * 0.86f, 1e-6f);

    f.view.levelTarget = 0.0f;
    float pulse = f.view.getPulse();
    for (int step = 0; step < 30; ++step)
    {
        f.view.update (1.0f / 30.0f);
        EXPECT_NEAR (f.view.getPulse(), pulse * 0.86f, 1e-7f);
        pulse = f.view.getPulse();
    }
    EXPECT_LT (pulse, 0.02f);
}

TEST (StringFieldWidget, DisplayLevelAndActivityFollowTheStringWithTheirOwnRates)
{
    Field f;
    f.view.strings[0] = { StringResonatorBank::stringSounding, 1.0f, 220.0f };
    f.view.update (0.0f); // a step of 0 counts as 1/30 s
    EXPECT_NEAR (f.view.getAnimationTime(), 1.0 / 30.0, 1e-7);
    EXPECT_NEAR (f.view.getDisplayLevel (0), 0.3f, 1e-6f);
    EXPECT_NEAR (f.view.getActivity (0), 0.12f, 1e-6f);

    // Ringing on without a measurable level: the display fades, activity holds on.
    f.view.strings[0] = { StringResonatorBank::stringRingingOut, 0.0f, 220.0f };
    f.view.update (1.0f / 30.0f);
    EXPECT_NEAR (f.view.getDisplayLevel (0), 0.21f, 1e-6f);
    EXPECT_NEAR (f.view.getActivity (0), 0.12f + 0.88f * 0.12f, 1e-6f);

    // Off: activity falls at half the rate it rose.
    f.view.strings[0].state = StringResonatorBank::stringOff;
    const float before = f.view.getActivity (0);
    f.view.update (1.0f / 30.0f);
    EXPECT_NEAR (f.view.getActivity (0), before * (1.0f - 0.06f), 1e-6f);
}

TEST (StringFieldWidget, DrawsSoundingStringsBrighterThanSilentOnes)
{
    Field f (912, 212); // centre line at y = 106
    f.view.count = 2;
    f.view.strings[0] = { StringResonatorBank::stringOff, 0.0f, 110.0f };
    f.view.strings[1] = { StringResonatorBank::stringSounding, 1.0f, 880.0f };

    for (int step = 0; step < 60; ++step)
        f.view.update (1.0f / 30.0f);

    f.view.setAnimationTime (0.0); // a known sway
    const auto image = testsupport::render (f.view);

    auto peakAlong = [&image] (int x0, int y)
    {
        int peak = 0;
        for (int x = x0 - 40; x <= x0 + 40; ++x)
            peak = juce::jmax (peak, (int) image.getPixelAt (x, y).getAlpha());
        return peak;
    };

    const int silentX = (int) f.view.stringX (110.0f), soundingX = (int) f.view.stringX (880.0f);
    EXPECT_GT (peakAlong (silentX, 20), 0);        // a faint line over the whole height
    EXPECT_LT (peakAlong (silentX, 20), 40);
    EXPECT_GT (peakAlong (soundingX, 106), 200);   // the glowing string at the centre line
    EXPECT_EQ (peakAlong ((silentX + soundingX) / 2, 20), 0);
}

TEST (StringFieldWidget, PaintsBeforeTheEngineIsPrepared)
{
    SombrelProcessor processor;
    StringFieldWidget view (processor.getStringBank());
    view.setSize (900, 200);

    for (int step = 0; step < 3; ++step)
        view.update (1.0f / 30.0f);

    // The silent strings as faint lines over the whole height.
    const auto image = testsupport::render (view);
    EXPECT_GT (testsupport::countVisiblePixels (image, { 0, 10, 900, 1 }), 0);
    EXPECT_EQ (view.getLiveSparkCount(), 0);
}

// A step that leaves the picture as it was last painted asks for no paint; a step that moves
// anything on it does.
TEST (StringFieldWidget, AStepRepaintsOnlyWhenThePictureMoves)
{
    const struct
    {
        const char* what;
        std::function<void (ScriptedStringField&)> change;
        bool repaints;
    } cases[] = {
        { "nothing", [] (ScriptedStringField&) {}, false },
        { "a string starts sounding", [] (ScriptedStringField& v) { v.strings[2] = { StringResonatorBank::stringSounding, 0.3f, 440.0f }; }, true },
        { "the output jumps", [] (ScriptedStringField& v) { v.levelTarget = 0.8f; }, true },
        { "a spark is thrown", [] (ScriptedStringField& v) { v.spawnParticles (1, 1); }, true },
    };

    for (const auto& c : cases)
    {
        Field f;

        // Silent long enough for the last fades to end below what a pixel shows.
        for (int step = 0; step < 300; ++step)
            f.view.update (1.0f / 30.0f);

        testsupport::render (f.view);
        testsupport::RepaintCounter repaints (f.view);

        for (int step = 0; step < 30; ++step)
            f.view.update (1.0f / 30.0f);

        EXPECT_EQ (repaints.get(), 0) << c.what << ": a settled silent field";

        c.change (f.view);
        f.view.update (1.0f / 30.0f);
        EXPECT_EQ (repaints.get() > 0, c.repaints) << c.what;
    }
}
