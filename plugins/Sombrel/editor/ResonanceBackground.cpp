#include "editor/ResonanceBackground.h"

ResonanceBackground::ResonanceBackground()
    : startSeconds (juce::Time::getMillisecondCounterHiRes() / 1000.0)
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    startTimerHz (60);
}

ResonanceBackground::~ResonanceBackground()
{
    stopTimer();
}

void ResonanceBackground::timerCallback()
{
    repaint();
}

void ResonanceBackground::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff070b0e));
}
