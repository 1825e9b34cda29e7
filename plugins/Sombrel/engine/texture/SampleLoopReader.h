#pragma once

#include "engine/texture/SampleFileFormat.h"

#include <juce_core/juce_core.h>

// Loop points stored inside WAV ("smpl") and AIFF/AIFC ("MARK" + "INST") files.
// Positions are exact sample indices: start is the first sample of the loop,
// end the first sample after it. Both are -1 when the file has no usable loop.
struct SampleLoopPoints
{
    int start = -1;
    int end = -1;

    bool isValid() const noexcept { return start >= 0 && start < end; }
};

// Reads the loop of the format the file's first bytes show, as the decoder tells it, whatever
// the file is called. Only a regular file is opened.
SampleLoopPoints readSampleLoopPoints (const juce::File& file, int lengthInSamples);

// The same, from contents already opened whose format the decoder recognised.
SampleLoopPoints readSampleLoopPoints (SampleFileFormat format, juce::InputStream& contents, int lengthInSamples);

// Both walk the chunks of an untrusted stream: every step advances, no read
// goes past the stream's end, and any malformed input gives no loop.
SampleLoopPoints readWavLoopPoints (juce::InputStream& stream, int lengthInSamples);
SampleLoopPoints readAiffLoopPoints (juce::InputStream& stream, int lengthInSamples);
