#pragma once

#include "engine/texture/SampleFileDecoder.h"

// Decodes the FLAC stream that `contents` holds, reading no further than readableBytes.
juce::Result decodeFlac (juce::InputStream& contents, juce::int64 readableBytes, const SampleFileDecoder::Limits& limits,
                         SampleFileDecoder::Decoded& out);
