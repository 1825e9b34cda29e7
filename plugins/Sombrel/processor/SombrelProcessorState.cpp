#include "processor/SombrelProcessor.h"

#include "framework/VoskParameterState.h"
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

        restoreSample (*xml);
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

    restoreSample (root);
    readModCurveXml (root);

    // Every load of a preset file passes here, whoever started it (bar, browser, a tool): an open
    // editor takes the new curve and sample from the broadcast, as after a host restore.
    sendChangeMessage();
}

void SombrelProcessor::writeSampleAttributes (juce::XmlElement& xml) const
{
    if (const auto kept = currentKeptSample())
    {
        // As it was stored, for the day its file is back: loop points absent stay absent, so
        // the file's own loop applies then.
        if (kept->missing.path.isNotEmpty())
            xml.setAttribute (samplePathAttribute, kept->missing.path);
        else
            xml.removeAttribute (samplePathAttribute);

        if (kept->hasLoop)
        {
            xml.setAttribute (loopStartAttribute, kept->loopStart);
            xml.setAttribute (loopEndAttribute, kept->loopEnd);
        }
        else
        {
            xml.removeAttribute (loopStartAttribute);
            xml.removeAttribute (loopEndAttribute);
        }

        return;
    }

    const auto& sample = textureEngine.getSample();
    const auto path = sample.getFilePath();

    // A loaded sample names its file even when the file has gone since (a drive taken away):
    // the next restore keeps it as missing. No path means the user cleared the sample, and a
    // path restored earlier must not bring it back.
    if (path.isEmpty())
        xml.removeAttribute (samplePathAttribute);
    else
        xml.setAttribute (samplePathAttribute, path);

    xml.setAttribute (loopStartAttribute, sample.loopStart.load());
    xml.setAttribute (loopEndAttribute, sample.loopEnd.load());
}

void SombrelProcessor::restoreSample (const juce::XmlElement& xml)
{
    const auto path = xml.getStringAttribute (samplePathAttribute);
    const bool hasLoop = xml.hasAttribute (loopStartAttribute) && xml.hasAttribute (loopEndAttribute);
    const auto loopStart = xml.getIntAttribute (loopStartAttribute), loopEnd = xml.getIntAttribute (loopEndAttribute);

    const auto whyNot = path.isEmpty() ? juce::String() : loadStoredSample (path);

    // What plays is what the project names: a sample it names that cannot be loaded leaves
    // none playing, not the one loaded before.
    if (path.isEmpty() || whyNot.isNotEmpty())
        textureEngine.clearSample();

    // The stored points override the ones the file carries.
    if (hasLoop)
        textureEngine.getSample().setLoopPoints (loopStart, loopEnd);

    std::optional<KeptSample> kept;

    if (whyNot.isNotEmpty())
        kept = KeptSample { { path.length() <= maxKeptSamplePathLength ? path : juce::String(), whyNot },
                            hasLoop, loopStart, loopEnd, textureEngine.getSample().getGeneration() };

    const std::lock_guard<std::mutex> lock (keptSampleMutex);
    keptSample = std::move (kept);
}

juce::String SombrelProcessor::loadStoredSample (const juce::String& path)
{
    if (path.length() > maxKeptSamplePathLength)
        return "its path is " + juce::String (path.length()) + " characters long, longer than any system's, so it is not kept";

    // Stored paths come from other machines and old sessions: "file://" text, a relative path
    // or another system's path names no file here.
    if (! juce::File::isAbsolutePath (path))
        return "not the full path of a file";

    const juce::File file (path);
    const auto loaded = textureEngine.loadSample (file);
    return loaded.wasOk() ? juce::String() : TextureEngine::reasonOnly (loaded, file);
}

std::optional<SombrelProcessor::KeptSample> SombrelProcessor::currentKeptSample() const
{
    const std::lock_guard<std::mutex> lock (keptSampleMutex);

    if (keptSample.has_value() && keptSample->sampleGeneration == textureEngine.getSample().getGeneration())
        return keptSample;

    return std::nullopt;
}

std::optional<SombrelProcessor::MissingSample> SombrelProcessor::getMissingSample() const
{
    if (const auto kept = currentKeptSample())
        return kept->missing;

    return std::nullopt;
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
