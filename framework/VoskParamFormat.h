#pragma once

#include <juce_core/juce_core.h>
#include <functional>

// Factories of the value-to-text and text-to-value functions handed to JUCE's parameter
// attributes. Every value-to-text function ignores JUCE's maximum-length argument.
namespace vosk::pfmt
{
using FloatToText = std::function<juce::String (float, int)>;
using IntToText = std::function<juce::String (int, int)>;
using TextToInt = std::function<int (const juce::String&)>;

/** "12 strings": the integer followed by the suffix. */
IntToText count (juce::String suffix);

/** "+3.0 dB": one decimal, optional plus sign for positive values. */
FloatToText dB (bool showPlus);

/** "999 Hz" below 1000, "1.0 kHz" from 1000 on. */
FloatToText hzKhz();

/** "C3" for note 60 when octaveForMiddleC is 3. */
IntToText noteName (int octaveForMiddleC);

/** Reads "A3", "c#3", "Db3", "CS3" or a plain number; the result is not clamped. */
TextToInt noteFromName (int octaveForMiddleC);

/** "35 %": the value times scale, rounded; the plus sign follows the rounded value. */
FloatToText pct (float scale, bool showPlus);

/** The value with a fixed number of decimals (rounded to an integer for 0) and a suffix. */
FloatToText unit (juce::String suffix, int decimals);
} // namespace vosk::pfmt
