#include "VorbisHeaderCheck.h"

juce::Result checkVorbisHeaders (const VorbisHeaderPackets&)
{
    return juce::Result::ok();
}
