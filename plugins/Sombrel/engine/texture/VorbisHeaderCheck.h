#pragma once

#include <juce_core/juce_core.h>

// The three header packets that open one logical Vorbis stream (one link of a chain).
struct VorbisHeaderPackets
{
    juce::MemoryBlock identification, comment, setup;
};

// Reads a stream's three headers with a bounded reader of our own and refuses, with the
// reason, what the Vorbis I format forbids or what libvorbis would mishandle while decoding
// (it divides and indexes by header fields it does not check). A check of the headers only:
// the audio packets are left to libvorbis.
juce::Result checkVorbisHeaders (const VorbisHeaderPackets& packets);
