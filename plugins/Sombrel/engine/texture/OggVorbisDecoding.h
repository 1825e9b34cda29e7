#pragma once

#include "engine/texture/SampleFileDecoder.h"

// Decodes the Ogg Vorbis stream that `contents` holds, reading no further than readableBytes
// (the end of its last whole page). Every link of a chain has its headers checked before
// libvorbis sees any of them; a chain is taken when its links share their channels and rate
// and refused by name when they do not, as is a file of several streams at once. Damaged
// pages are skipped as libvorbis skips them, and noted in `out`.
juce::Result decodeOggVorbis (juce::InputStream& contents, juce::int64 readableBytes, const SampleFileDecoder::Limits& limits,
                              SampleFileDecoder::Decoded& out);
