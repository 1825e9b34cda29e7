/*
 * Animates a picture of the string resonator bank. Each string is a vertical wave placed along a
 * logarithmic frequency axis, with arcs between loud neighbours and sparks that rise when a string
 * starts. update, called each frame with the elapsed seconds, reads each string's published state,
 * level and frequency, smooths per-string level and activity, moves the sparks, then records the
 * scene as quantised numbers through drawField and repaints only when that record differs from the
 * one last painted. paint rebuilds a cached image only when the size, pixel scale or scene
 * changed, then draws it through picture.ink or strip by strip. drawField both draws, given a
 * Graphics, and records, given a scene vector.
 */
#include "editor/StringFieldWidget.h"

#include <algorithm>
#include <cmath>

namespace
{
// 1760 / 55 is exactly 2 to the fifth power, so stringX puts 55 Hz at the left edge, 1760 Hz at
// the right, and 440 Hz three fifths across.
constexpr float lowestHz = 55.0f, highestHz = 1760.0f; // five octaves across the field
constexpr float fieldInset = 6.0f;
// Wrapping keeps the clock small enough that its float copy in drawField keeps fine steps.
constexpr double timeWrapSeconds = 100000.0;
constexpr int wavePoints = 25;

float clampedFrequency (float hz)
{
    // NaN and infinity fall to 55 Hz, and 20 Hz is raised to 55.
    return std::isfinite (hz) ? juce::jlimit (lowestHz, highestHz, hz) : lowestHz;
}
} // namespace

StringFieldWidget::StringFieldWidget (StringResonatorBank& stringBank)
    : bank (stringBank)
{
    // Clicks pass through the widget to whatever lies beneath.
    setInterceptsMouseClicks (false, false);
}

int StringFieldWidget::readStringCount() const
{
    // The count is capped at maxStrings so every per-string array stays in range.
    return juce::jlimit (0, maxStrings, bank.getVoiceCapacity());
}

StringFieldWidget::StringReading StringFieldWidget::readString (int index) const
{
    return { bank.getPublishedState (index), bank.getPublishedLevel (index), bank.getPublishedFrequency (index) };
}

float StringFieldWidget::nextRandom() noexcept
{
    // A xorshift step with shifts 13, 17 and 5; for a 32-bit state the division maps it onto about
    // −1 to 1.
    randomState ^= randomState << 13;
    randomState ^= randomState >> 17;
    randomState ^= randomState << 5;
    return (float) ((double) randomState / 2147483647.5 - 1.0);
}

juce::Rectangle<float> StringFieldWidget::getFieldArea() const
{
    return { fieldInset, fieldInset,
             juce::jmax ((float) getWidth() - 2.0f * fieldInset, 0.0f),
             juce::jmax ((float) getHeight() - 2.0f * fieldInset, 0.0f) };
}

float StringFieldWidget::stringX (float frequencyHz) const
{
    const auto area = getFieldArea();
    return area.getX() + std::log2 (clampedFrequency (frequencyHz) / lowestHz) / 5.0f * area.getWidth();
}

int StringFieldWidget::getLiveSparkCount() const
{
    return (int) std::count_if (sparks.begin(), sparks.end(), [] (const Spark& s) { return s.life > 0.0f; });
}

void StringFieldWidget::resized()
{
    const auto area = getFieldArea();

    if (area.isEmpty())
        return; // nothing is thrown or drawn: the sparks keep the last field they had

    // Live sparks keep their relative place when the field changes size, so a spark at the centre
    // stays at the centre; dead sparks are left as they are.
    if (! sparkArea.isEmpty() && area != sparkArea)
    {
        for (auto& spark : sparks)
        {
            if (spark.life > 0.0f)
            {
                spark.x = area.getX() + (spark.x - sparkArea.getX()) * area.getWidth() / sparkArea.getWidth();
                spark.y = area.getY() + (spark.y - sparkArea.getY()) * area.getHeight() / sparkArea.getHeight();
            }
        }
    }

    sparkArea = area;
}

void StringFieldWidget::spawnParticles (int stringIndex, int count)
{
    const auto area = getFieldArea();

    if (area.isEmpty() || stringIndex < 0 || stringIndex >= maxStrings)
        return;

    const float x0 = stringX (readString (stringIndex).frequency);
    const float y0 = area.getCentreY();

    for (int n = 0; n < count; ++n)
    {
        auto& spark = sparks[(size_t) nextSpark];
        // The sparks form a ring, so once maxSparks are in use each new spark replaces the oldest.
        nextSpark = (nextSpark + 1) % maxSparks; // the oldest spark gives way

        spark.x = x0 + 4.0f * nextRandom();
        spark.y = y0 + 0.1f * area.getHeight() * nextRandom();
        spark.speedX = 12.0f * nextRandom();
        spark.speedY = -28.0f - 26.0f * nextRandom();
        // Each spark lives between 0.7 and 1.2 seconds.
        spark.life = spark.fullLife = 0.7f + 0.5f * (0.5f + 0.5f * nextRandom());
    }
}

void StringFieldWidget::update (float dt)
{
    // Zero, negative and NaN steps become one thirtieth of a second.
    if (! (dt > 0.0f))
        dt = 1.0f / 30.0f;

    time += dt;

    if (time > timeWrapSeconds)
        time -= timeWrapSeconds;

    const float previousLevel = smoothedLevel;
    // The level moves a quarter of the way to its target on each call; a rise also kicks pulse by
    // six times the rise, capped at 1, and pulse then decays by 0.86 per call.
    smoothedLevel += ((std::isfinite (levelTarget) ? levelTarget : 0.0f) - smoothedLevel) * 0.25f;

    if (smoothedLevel > previousLevel)
        pulse = juce::jmin (1.0f, pulse + 6.0f * (smoothedLevel - previousLevel));

    pulse *= 0.86f;

    const int count = readStringCount();

    for (int i = 0; i < count; ++i)
    {
        const auto reading = readString (i);
        auto& d = displayLevel[(size_t) i];
        auto& a = activity[(size_t) i];
        const float before = d;
        float on = 0.0f;

        if (reading.state != StringResonatorBank::stringOff && reading.level > 0.000001f)
        {
            // -120 dB .. 0 dB onto 0..1
            const float target = juce::jlimit (0.0f, 1.0f, (std::log10 (reading.level) + 6.0f) / 6.0f);
            d += (target - d) * 0.3f;
            on = 1.0f;
        }
        else
        {
            d *= 0.7f;
            on = reading.state != StringResonatorBank::stringOff ? 1.0f : 0.0f;
        }

        // Activity rises 12% of the gap per call and falls 6%, so strings fade out more slowly
        // than they light up.
        a += (on - a) * (on > a ? 0.12f : 0.06f);

        // A string leaving the off state throws five sparks; a jump of more than 0.14 that ends
        // above 0.4 throws one.
        if (previousState[(size_t) i] == StringResonatorBank::stringOff && reading.state != StringResonatorBank::stringOff)
            spawnParticles (i, 5);
        else if (d - before > 0.14f && d > 0.4f)
            spawnParticles (i, 1);

        previousState[(size_t) i] = reading.state;
    }

    for (auto& spark : sparks)
    {
        if (spark.life <= 0.0f)
            continue;

        spark.life -= dt;
        spark.x += spark.speedX * dt;
        spark.y += spark.speedY * dt;
        spark.speedY *= 0.985f;
    }

    // Silent strings settle into a still picture: then there is nothing new to paint.
    sceneScratch.clear();
    // The scene is only recorded here, not drawn, so an unchanged picture causes no repaint.
    drawField (nullptr, &sceneScratch);

    if (sceneScratch != picture.scene)
        repaint();
}

void StringFieldWidget::paint (juce::Graphics& g)
{
    if (getFieldArea().isEmpty())
        return;

    // The image is made at the device's physical pixel scale, never below 1.
    const float scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    sceneScratch.clear();
    drawField (nullptr, &sceneScratch);

    if (picture.size != getLocalBounds() || picture.scale != scale || picture.scene != sceneScratch)
    {
        picture.size = getLocalBounds();
        picture.scale = scale;
        // Swapping stores the new record without a copy; the old record left in sceneScratch is
        // cleared before its next use.
        std::swap (picture.scene, sceneScratch);
        drawPicture();
    }

    // When picture.ink.paint reports success at scale 1, the strips below are skipped.
    if (scale == 1.0f && picture.ink.paint (g, picture.image, {}, 1.0f))
        return;

    // One strip at a time: a clip of many strips would cost the whole picture's area.
    for (const auto& [left, strip] : picture.inkedColumns)
    {
        if (scale == 1.0f)
            g.drawImageAt (strip, left, 0);
        else
            g.drawImageTransformed (strip, juce::AffineTransform::translation ((float) left, 0.0f).scaled (1.0f / scale));
    }
}

void StringFieldWidget::drawPicture() const
{
    // The image is sized in device pixels, at least 1×1, and starts fully transparent.
    const auto device = (getLocalBounds().toFloat() * picture.scale).getSmallestIntegerContainer();
    picture.image = juce::Image (juce::Image::ARGB, juce::jmax (1, device.getWidth()), juce::jmax (1, device.getHeight()), true);

    {
        juce::Graphics g (picture.image);
        g.addTransform (juce::AffineTransform::scale (picture.scale));
        drawField (&g, nullptr);
    }

    // Only the columns with ink are drawn again each frame.
    const juce::Image::BitmapData pixels (picture.image, juce::Image::BitmapData::readOnly);
    std::vector<juce::uint8> inkedColumns ((size_t) pixels.width, 0);

    for (int y = 0; y < pixels.height; ++y)
    {
        const auto* alpha = pixels.getLinePointer (y) + juce::PixelARGB::indexA;

        for (int x = 0; x < pixels.width; ++x)
            inkedColumns[(size_t) x] |= alpha[x * pixels.pixelStride];
    }

    picture.inkedColumns.clear();
    picture.ink.find (picture.image);

    // Each run of inked columns becomes one strip with its start column; inked columns 10 to 19
    // and 40 give strips at 10 (10 wide) and at 40 (1 wide).
    for (int x = 0; x < pixels.width;)
    {
        if (inkedColumns[(size_t) x] == 0)
        {
            ++x;
            continue;
        }

        const int runStart = x;

        while (x < pixels.width && inkedColumns[(size_t) x] != 0)
            ++x;

        picture.inkedColumns.emplace_back (runStart, picture.image.getClippedImage ({ runStart, 0, x - runStart, pixels.height }));
    }
}

void StringFieldWidget::drawField (juce::Graphics* g, std::vector<int>* scene) const
{
    // Recorded to 1/1024 of a pixel or of full alpha: finer than any pixel's level can show.
    auto note = [scene] (float value)
    {
        if (scene != nullptr)
            scene->push_back (std::isfinite (value) ? juce::roundToInt (juce::jlimit (-1.0e6f, 1.0e6f, value) * 1024.0f) : 0);
    };

    const auto area = getFieldArea();

    if (area.isEmpty())
        return;

    note (area.getWidth());
    note (area.getHeight());

    const float t = (float) time;
    // The shake is proportional to pulse, so a still scene has none.
    const float ox = std::sin (47.0f * t) * 7.0f * pulse;
    const float oy = std::sin (39.0f * t + 1.3f) * 3.0f * pulse;
    const float cy = area.getCentreY() + oy;
    const int count = readStringCount();

    std::array<StringReading, maxStrings> readings {};
    std::array<float, maxStrings> xs {};

    for (int i = 0; i < count; ++i)
    {
        readings[(size_t) i] = readString (i);
        xs[(size_t) i] = stringX (readings[(size_t) i].frequency) + ox;
    }

    // Arcs between loud neighbours.
    std::array<int, maxStrings> loud {};
    int numLoud = 0;

    for (int i = 0; i < count; ++i)
        if (readings[(size_t) i].state != StringResonatorBank::stringOff && displayLevel[(size_t) i] > 0.42f)
            loud[(size_t) numLoud++] = i;

    // Sorting by screen position makes the arcs join neighbours as drawn, not by string order.
    std::sort (loud.begin(), loud.begin() + numLoud, [&xs] (int a, int b) { return xs[(size_t) a] < xs[(size_t) b]; });

    for (int k = 0; k + 1 < numLoud; ++k)
    {
        const int a = loud[(size_t) k], b = loud[(size_t) k + 1];
        const float xa = xs[(size_t) a], xb = xs[(size_t) b];
        const float quieter = juce::jmin (displayLevel[(size_t) a], displayLevel[(size_t) b]);
        // The arc's height swings between 0 and 40 times the quieter level plus 28.
        const float lift = (0.5f + 0.5f * std::sin (1.7f * t + (float) k)) * (40.0f * quieter + 28.0f);

        for (float v : { xa, xb, cy, lift, quieter })
            note (v);

        if (g == nullptr)
            continue;

        juce::Path arc;
        arc.startNewSubPath (xa, cy);
        arc.quadraticTo (0.5f * (xa + xb), cy - lift, xb, cy);
        g->setColour (juce::Colour (0xff8fd6ff).withAlpha (0.14f * quieter + 0.06f));
        g->strokePath (arc, juce::PathStrokeType (1.0f));
    }

    // The strings.
    const float halfHeight = 0.5f * area.getHeight();

    for (int i = 0; i < count; ++i)
    {
        const auto& reading = readings[(size_t) i];
        const float x = xs[(size_t) i];
        const float d = displayLevel[(size_t) i], a = activity[(size_t) i];

        note ((float) reading.state);

        if (reading.state == StringResonatorBank::stringOff)
        {
            note (x);
            note (a);

            if (g != nullptr)
            {
                // An off string is a faint full-height line whose alpha rises from about 0.04 to
                // 0.1 with activity.
                g->setColour (juce::Colour (0xffcfe8ff).withAlpha (0.1f * (0.6f * a + 0.401f)));
                g->drawLine (x, area.getY(), x, area.getBottom(), 1.0f);
            }

            continue;
        }

        const float speed = 2.0f + 6.0f * clampedFrequency (reading.frequency) / highestHz;
        // A sounding string is brighter than one in any other state at the same level.
        const float brightness = reading.state == StringResonatorBank::stringSounding ? 0.58f * d + 0.3f : 0.36f * d + 0.2f;
        // The sway grows faster than the level and scales with the field's width over 900.
        const float amplitude = d * (22.0f * d + 5.0f) * area.getWidth() / 900.0f;
        // The wave's length follows a smoothstep of activity with a floor of 0.04; an activity of
        // 0.5 gives half the field's half height.
        const float halfLength = juce::jmax (a * a * (3.0f - 2.0f * a), 0.04f) * halfHeight;

        auto stroke = [&] (float delay, juce::Colour colour, float thickness)
        {
            const float phase = (t - delay) * speed + 0.7f * (float) i;
            const float sway2 = std::sin (2.0f * phase + 0.6f), sway1 = std::sin (phase);

            // Each point's x is x + (0.45 sin(2 pi u) sway2 + sin(pi u) sway1) amplitude.
            for (float v : { x, cy, halfLength, sway2 * amplitude, sway1 * amplitude, colour.getFloatAlpha() })
                note (v);

            if (g == nullptr)
                return;

            juce::Path wave;

            for (int j = 0; j < wavePoints; ++j)
            {
                const float u = (float) j / (float) (wavePoints - 1);
                const float px = x + (0.45f * std::sin (juce::MathConstants<float>::twoPi * u) * sway2
                                      + std::sin (juce::MathConstants<float>::pi * u) * sway1) * amplitude;
                const float py = cy - halfLength + 2.0f * halfLength * u;

                if (j == 0)
                    wave.startNewSubPath (px, py);
                else
                    wave.lineTo (px, py);
            }

            g->setColour (colour);
            g->strokePath (wave, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        };

        // Two delayed, wider and fainter strokes trail the bright main stroke drawn last.
        stroke (0.06f, juce::Colour (0xff6fb8ff).withAlpha (0.18f * brightness), 2.4f);
        stroke (0.12f, juce::Colour (0xff6fb8ff).withAlpha (0.1f * brightness), 3.0f);
        stroke (0.0f, juce::Colour (0xffcfe8ff).withAlpha (brightness), 1.6f);

        if (d > 0.35f)
        {
            const float radius = 4.0f * d + 3.0f;
            note (d);

            if (g != nullptr)
            {
                g->setColour (juce::Colour (0xffeaf6ff).withAlpha (0.22f * d));
                g->fillEllipse (x - radius, cy - radius, 2.0f * radius, 2.0f * radius);
            }
        }
    }

    // Sparks.
    for (const auto& spark : sparks)
    {
        if (spark.life <= 0.0f)
            continue;

        // w is the fraction of life left, so a spark's diameter shrinks from 3.6 to 1.4 as it
        // dies.
        const float w = juce::jlimit (0.0f, 1.0f, spark.life / spark.fullLife);
        const float diameter = 2.2f * w + 1.4f;
        for (float v : { spark.x + ox, spark.y + oy, w })
            note (v);

        if (g != nullptr)
        {
            g->setColour (juce::Colour (0xffeaf6ff).withAlpha (0.55f * w));
            g->fillEllipse (spark.x + ox - 0.5f * diameter, spark.y + oy - 0.5f * diameter, diameter, diameter);
        }
    }
}
