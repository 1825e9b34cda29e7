#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>

/** One row of the factory preset table. The three extra fields set no parameter;
    a row is installed only while extraA stays below kFactoryRowGate. */
struct FactoryPresetDef
{
    const char* name;
    int tuningSet;
    int rootNote;
    float spreadOct;
    int density;
    float detuneCents;
    float decay;
    float damping;
    float dispersion;
    float warmth;
    float driveIn;
    float exciteTilt;
    float transientEmph;
    float exciteHP;
    float exciteLP;
    float bloom;
    int material;
    float extraA;
    float extraB;
    float extraC;
    float width;
    float dryWet;
    float outGain;
    int stereoInput;
    float retuneGlide;
    float reverbMix;
    float reverbSize;
    float reverbDecay;
    float reverbDamping;
    float delayMix;
    float delayTime;
    float delayFeedback;
    int modDest;
    float modAmount;
    float modRateHz;
    int modSync;
    int modDiv;
    int modDir;
};

constexpr float kFactoryRowGate = 0.25f;

extern const std::array<FactoryPresetDef, 42> kFactoryPresetDefs;

/** The two presets built in code, written with their note-tracking amount. */
extern const FactoryPresetDef kHarpTrackerDef;
extern const FactoryPresetDef kBassTrackerDef;
constexpr float kHarpTrackerNoteFollow = 70.0f;
constexpr float kBassTrackerNoteFollow = 80.0f;

/** Sets the plain value of the PARAM child whose "id" is paramId; a missing id is skipped. */
void setStateParam (juce::ValueTree& state, const juce::String& paramId, float value);

/** Writes a row's 34 mapped fields into a parameter state, then switches the strings
    on, the texture off, the excitation to the input, morph to 50 and sets noteFollow. */
void applyFactoryPresetDef (juce::ValueTree& state, const FactoryPresetDef& def, float noteFollow);
