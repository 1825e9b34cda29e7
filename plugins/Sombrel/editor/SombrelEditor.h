#pragma once

#include "EmbeddedAssets.h"
#include "editor/SombrelToggleFilmstripLnF.h"
#include "editor/SombrelWebLookAndFeel.h"

/** The plug-in's editor window. */
class SombrelEditor
{
public:
    /** The look of the editor's combo boxes and some of its buttons. */
    using WebLookAndFeel = SombrelWebLookAndFeel;
    /** The look of the editor's tab and on/off buttons. */
    using ToggleFilmstripLnF = SombrelToggleFilmstripLnF;

    /** Resolves a skin image's file name against the embedded images. It captures nothing,
        so it stays valid as the process-wide skin provider after any editor has closed.
    */
    static juce::Image skinImageFromResources (const juce::String& fileName)
    {
        return EmbeddedAssets::imageForFileName (fileName);
    }
};
