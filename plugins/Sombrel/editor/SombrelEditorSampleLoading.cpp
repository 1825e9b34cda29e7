// The texture sample from the editor's side: the LOAD SAMPLE chooser, files dropped on the
// editor, and the alert when a file cannot be loaded.
#include "editor/SombrelEditor.h"

#include "framework/files/VoskCaseFolding.h"

// Only the file name's ending is compared, without regard to case, against the five extensions;
// the file need not exist, so a dragged path is judged by its name alone.
bool SombrelEditor::isSupportedAudioFile (const juce::File& file)
{
    const auto name = file.getFileName();

    for (const auto* extension : { ".wav", ".aif", ".aiff", ".flac", ".ogg" })
        if (vosk::endsWithIgnoringCase (name, extension))
            return true;

    return false;
}

void SombrelEditor::texOpenChooser()
{
    // The previous chooser, if still open, goes with its callback.
    sampleChooser = std::make_unique<juce::FileChooser> ("Load sample", juce::File(), "*.wav;*.aif;*.aiff;*.flac;*.ogg", true);

    // The SafePointer turns a choice delivered after the editor has been deleted into a no-op.
    auto handler = [safeThis = juce::Component::SafePointer<SombrelEditor> (this)] (const juce::File& file)
    {
        if (safeThis != nullptr)
            safeThis->onSampleChosen (file);
    };

    // With no launcher set, the chooser is created but nothing opens; launchNativeSampleChooser is
    // one launcher, running the system's asynchronous dialog.
    if (launchSampleChooser)
        launchSampleChooser (*sampleChooser, std::move (handler));
}

void SombrelEditor::launchNativeSampleChooser (juce::FileChooser& chooser, std::function<void (const juce::File&)> handler)
{
    chooser.launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                         [handler = std::move (handler)] (const juce::FileChooser& finished) { handler (finished.getResult()); });
}

void SombrelEditor::onSampleChosen (const juce::File& file)
{
    // A cancelled chooser gives no file.
    if (file.existsAsFile())
        loadTextureSample (file);
}

bool SombrelEditor::loadTextureSample (const juce::File& file)
{
    // The alert below is asynchronous with no callback, so false returns at once, before the user
    // closes it.
    if (const auto loaded = sombrelProcessor.getTextureEngine().loadSample (file); loaded.failed())
    {
        // The reason follows the path, which the message already names on its own line.
        const auto reason = TextureEngine::reasonOnly (loaded, file);

        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::WarningIcon)
                                          .withTitle ("Sombrel")
                                          .withMessage ("No se pudo cargar el sample:\n" + file.getFullPathName() + "\n\n" + reason)
                                          .withButton ("OK"),
                                      nullptr);
        return false;
    }

    updateSampleNameLabel();

    // The preset is marked changed only while neither the editor's nor the processor's isLoading
    // flag is set.
    if (! isLoading.load() && ! sombrelProcessor.isLoadingState.load())
        markPresetChanged();

    return true;
}

namespace
{
// A relative path resolves against the current working directory, so "kick.wav" becomes that
// directory's kick.wav.
juce::File droppedFile (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path)
                                             : juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
} // namespace

// One supported path among many is enough to accept the whole drag.
bool SombrelEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (isSupportedAudioFile (droppedFile (path)))
            return true;

    return false;
}

void SombrelEditor::filesDropped (const juce::StringArray& files, int, int)
{
    // Only the first path with a supported extension is loaded and the texture page (page 1) is
    // shown; later paths are ignored, and the page switch happens whether or not the load
    // succeeded.
    for (const auto& path : files)
    {
        const auto file = droppedFile (path);

        if (isSupportedAudioFile (file))
        {
            loadTextureSample (file);
            showPage (1);
            return;
        }
    }
}
