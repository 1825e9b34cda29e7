#pragma once

#include <juce_core/juce_core.h>

// Walks a Vorbis setup header (codebooks, floors, residues, mappings, modes) and refuses, with
// the reason, what the format forbids or what libvorbis 1.3.7 would mishandle while setting the
// stream up or decoding it. `channels` comes from the identification header, already checked.
juce::Result checkVorbisSetupHeader (const juce::MemoryBlock& packet, int channels);
