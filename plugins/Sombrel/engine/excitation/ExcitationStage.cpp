/*
 * Passes the stage's settings on to its parts. All three shapers get the same drive, tilt and
 * transient values, so both the mono and the stereo path are ready whichever one render takes.
 */
#include "engine/excitation/ExcitationStage.h"

void ExcitationStage::prepare (double sampleRate, int maxBlockSize)
{
    monoShaper.prepare (sampleRate);
    leftShaper.prepare (sampleRate);
    rightShaper.prepare (sampleRate);
    filters.prepare (sampleRate, maxBlockSize);
    bloom.prepare (sampleRate);
}

void ExcitationStage::setShaping (float driveDb, float tilt, float transientAmount)
{
    monoShaper.setParameters (driveDb, tilt, transientAmount);
    leftShaper.setParameters (driveDb, tilt, transientAmount);
    rightShaper.setParameters (driveDb, tilt, transientAmount);
}

void ExcitationStage::setFilterCutoffs (float highPassHz, float lowPassHz, bool newStereoInput)
{
    filters.setCutoffs (highPassHz, lowPassHz, newStereoInput);
    // render reads this flag to choose between the mono shaper and the left and right shapers.
    stereoInput = newStereoInput;
}
