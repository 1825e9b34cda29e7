/*
 * Stores the parameter tree as XML inside JUCE's binary wrapper. A restore whose root tag is not
 * the tree's type is ignored, and the current state stays.
 */
#include "SombrelProcessor.h"

void SombrelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void SombrelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml != nullptr && xml->hasTagName (parameters.state.getType()))
        parameters.replaceState (juce::ValueTree::fromXml (*xml));
}
