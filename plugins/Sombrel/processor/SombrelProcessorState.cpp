#include "processor/SombrelProcessor.h"

#include "framework/VoskParameterState.h"
#include "framework/files/VoskRegularFile.h"
#include "framework/files/VoskSafeXml.h"

#include <cmath>

namespace
{
const juce::String modCurveTag { "MODCURVE" };
const juce::Identifier modCurveValues { "v" };
const juce::Identifier editorWidthAttribute { "editorWidth" };
const juce::Identifier editorHeightAttribute { "editorHeight" };
const juce::Identifier currentPresetAttribute { "currentPreset" };
const juce::Identifier samplePathAttribute { "texSamplePath" };
const juce::Identifier loopStartAttribute { "texLoopStart" };
const juce::Identifier loopEndAttribute { "texLoopEnd" };

constexpr int curveDecimals = 3;
constexpr int minEditorWidth = 400, maxEditorWidth = 3840;
constexpr int minEditorHeight = 240, maxEditorHeight = 2160;
} // namespace

void SombrelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto xml = parameters.copyState().createXml();

    if (xml == nullptr)
        return;

    xml->setAttribute (editorWidthAttribute, editorWidth);
    xml->setAttribute (editorHeightAttribute, editorHeight);
    xml->setAttribute (currentPresetAttribute, presetManager.currentPresetName);
    writeModCurveXml (*xml);
    writeSampleAttributes (*xml);

    copyXmlToBinary (*xml, destData);
}

void SombrelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A project from elsewhere is untrusted input: its XML goes through the guarded reader.
    const auto xml = vosk::getXmlFromBinarySafely (data, sizeInBytes);

    if (xml == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    if (tree.isValid() && tree.getType() == parameters.state.getType())
    {
        isLoadingState = true;
        ++stateRestores;

        vosk::completeParameterState (parameters, tree);
        parameters.replaceState (tree);
        postLoadingStateClear();

        // What the host restores is its own saved state, shown unchanged: by an open editor
        // through the broadcast, and by one opened later through this.
        presetManager.isDirty = false;

        editorWidth = juce::jlimit (minEditorWidth, maxEditorWidth,
                                    xml->getIntAttribute (editorWidthAttribute, defaultEditorWidth));
        editorHeight = juce::jlimit (minEditorHeight, maxEditorHeight,
                                     xml->getIntAttribute (editorHeightAttribute, defaultEditorHeight));

        readModCurveXml (*xml);

        const auto presetName = xml->getStringAttribute (currentPresetAttribute);

        if (presetName.isNotEmpty())
            presetManager.setCurrentPresetName (presetName);

        // The stored points override the ones the file carries; they belong to the stored
        // sample, so a sample that failed to load keeps its own.
        if (restoreSample (*xml) && xml->hasAttribute (loopStartAttribute) && xml->hasAttribute (loopEndAttribute))
            textureEngine.getSample().setLoopPoints (xml->getIntAttribute (loopStartAttribute),
                                                     xml->getIntAttribute (loopEndAttribute));
    }

    // Also for another plug-in's state: the editor refreshes what it shows either way.
    sendChangeMessage();
}

void SombrelProcessor::writePresetExtras (juce::XmlElement& root)
{
    // A host restore leaves its attributes and curve on the state tree; in a preset they
    // would be stale copies of what the root carries.
    if (auto* state = root.getChildByName (parameters.state.getType().toString()))
    {
        for (const auto& name : { samplePathAttribute, loopStartAttribute, loopEndAttribute })
            state->removeAttribute (name);

        while (auto* curve = state->getChildByName (modCurveTag))
            state->removeChildElement (curve, true);
    }

    writeSampleAttributes (root);
    writeModCurveXml (root);
}

void SombrelProcessor::readPresetExtras (const juce::XmlElement& root)
{
    isLoadingState = true;
    postLoadingStateClear();

    if (restoreSample (root) && root.hasAttribute (loopStartAttribute) && root.hasAttribute (loopEndAttribute))
        textureEngine.getSample().setLoopPoints (root.getIntAttribute (loopStartAttribute),
                                                 root.getIntAttribute (loopEndAttribute));

    readModCurveXml (root);

    // Every load of a preset file passes here, whoever started it (bar, browser, a tool): an open
    // editor takes the new curve and sample from the broadcast, as after a host restore.
    sendChangeMessage();
}

void SombrelProcessor::writeSampleAttributes (juce::XmlElement& xml) const
{
    const auto& sample = textureEngine.getSample();
    const auto path = sample.getFilePath();

    if (path.isEmpty())
    {
        // A path restored earlier would otherwise bring back a sample the user cleared.
        xml.removeAttribute (samplePathAttribute);
    }
    else if (juce::File (path).existsAsFile())
    {
        xml.setAttribute (samplePathAttribute, path);
    }
    // A loaded sample whose file has gone keeps the path the state already carries, so
    // the next restore clears the sample instead of keeping a stale one.

    xml.setAttribute (loopStartAttribute, sample.loopStart.load());
    xml.setAttribute (loopEndAttribute, sample.loopEnd.load());
}

bool SombrelProcessor::restoreSample (const juce::XmlElement& xml)
{
    const auto path = xml.getStringAttribute (samplePathAttribute);

    // Stored paths come from other machines and old sessions: only an absolute path to
    // a regular file is tried; a pipe, a device or a folder counts as missing. A load that
    // fails keeps the current sample and is not reported to the user; the host or preset
    // restore goes on.
    if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && vosk::isRegularFile (juce::File (path)))
        return textureEngine.loadSample (juce::File (path)).wasOk();

    textureEngine.clearSample();
    return true;
}

void SombrelProcessor::writeModCurveXml (juce::XmlElement& parent) const
{
    while (auto* old = parent.getChildByName (modCurveTag))
        parent.removeChildElement (old, true);

    const auto* half = modCurve.getActiveHalf();
    juce::StringArray points;

    for (int j = 0; j < ModulationCurve::kNumPoints; ++j)
        points.add (juce::String (half[j], curveDecimals));

    parent.createNewChildElement (modCurveTag)->setAttribute (modCurveValues, points.joinIntoString (","));
}

void SombrelProcessor::readModCurveXml (const juce::XmlElement& parent)
{
    const auto* element = parent.getChildByName (modCurveTag);

    if (element == nullptr)
        return;

    const auto text = element->getStringAttribute (modCurveValues);

    if (text.isEmpty())
        return;

    const auto tokens = juce::StringArray::fromTokens (text, ",", "");
    const auto parsed = juce::jmin (tokens.size(), ModulationCurve::kNumPoints);

    vosk::CurveData curve;
    float last = 0.0f;

    for (int i = 0; i < ModulationCurve::kNumPoints; ++i)
    {
        if (i < parsed)
        {
            // "nan" and "inf" parse as numbers; a point that is not one counts as 0.
            const auto value = tokens[i].getDoubleValue();
            last = std::isfinite (value) ? (float) juce::jlimit (0.0, 1.0, value) : 0.0f;
        }

        curve.points[(size_t) i] = last;
    }

    setModCurve (curve);
}

void SombrelProcessor::postLoadingStateClear()
{
    juce::WeakReference<SombrelProcessor> weakThis (this);

    juce::MessageManager::callAsync ([weakThis]
                                     {
                                         if (auto* processor = weakThis.get())
                                             processor->isLoadingState = false;
                                     });
}
