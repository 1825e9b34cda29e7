#include "editor/SombrelTexWaveformView.h"

SombrelTexWaveformView::SombrelTexWaveformView (juce::AudioFormatManager& formats)
    : formatManager (formats)
{
}

void SombrelTexWaveformView::setSampleFile (const juce::File& file)
{
    sampleFile = file.existsAsFile() ? file : juce::File();
    repaint();
}

void SombrelTexWaveformView::setPlayPosition (float position)
{
    if (position == playPosition)
        return;

    playPosition = position;
    repaint();
}
