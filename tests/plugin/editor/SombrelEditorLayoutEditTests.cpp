// The framework's layout editor is not part of the product: Sombrel's editor adds it only for
// pictures, when SOMBREL_LAYOUT_EDIT is "1".
#include "support/EditorHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Sets the variable for its own lifetime, overwriting any earlier value, and unsets it on
// destruction so that later tests start without it.
struct LayoutEditVariable
{
    explicit LayoutEditVariable (const char* value) { setenv ("SOMBREL_LAYOUT_EDIT", value, 1); }
    ~LayoutEditVariable() { unsetenv ("SOMBREL_LAYOUT_EDIT"); }
};

// Only direct children count, which is enough here because the overlay and the edit button are
// either added to the editor itself or not at all.
bool hasChild (juce::Component& parent, juce::Component& child)
{
    return parent.getIndexOfChildComponent (&child) >= 0;
}
} // namespace

TEST (SombrelEditorLayoutEdit, TheProductHasNoOverlayAndNoEditButton)
{
    // Unset, "0" and "yes" must all leave the overlay out; only the exact value "1" adds it.
    for (const auto* value : { (const char*) nullptr, "0", "yes" })
    {
        // Left empty when value is null, so that case runs with the variable unset.
        std::unique_ptr<LayoutEditVariable> variable;
        if (value != nullptr)
            variable = std::make_unique<LayoutEditVariable> (value);

        testsupport::EditorHarness h;
        auto& editor = *h.editor;
        EXPECT_FALSE (hasChild (editor, editor.getEditOverlay())) << (value != nullptr ? value : "unset");
        EXPECT_FALSE (hasChild (editor, editor.getEditButton()));

        for (auto* child : editor.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                EXPECT_NE (button->getButtonText(), "EDIT");

        // Without the overlay, a request for edit mode must be ignored.
        editor.setEditMode (true);
        EXPECT_FALSE (editor.isEditMode());
    }
}

TEST (SombrelEditorLayoutEdit, TheVariableAddsTheOverlayWithoutAFile)
{
    const LayoutEditVariable variable ("1");
    testsupport::EditorHarness h;
    auto& editor = *h.editor;

    EXPECT_TRUE (hasChild (editor, editor.getEditOverlay()));
    EXPECT_TRUE (hasChild (editor, editor.getEditButton()));
    EXPECT_FALSE (editor.getEditOverlay().isVisible());
    // With no layout file, the store's file stays a default-constructed File.
    EXPECT_EQ (editor.getLayoutStore().file, juce::File());

    // Not on screen, so not editing yet.
    testsupport::pumpMessages (250);
    EXPECT_FALSE (editor.isEditMode());

    // On screen, it enters edit mode by itself.
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return editor.isEditMode(); }));
    EXPECT_TRUE (editor.getEditOverlay().isVisible());
    EXPECT_EQ (editor.getEditOverlay().getBounds(), editor.getLocalBounds());
    editor.removeFromDesktop();
}

TEST (SombrelEditorLayoutEdit, ABackgroundColourGoesToTheOneSelectedElementElseToTheEditor)
{
    const LayoutEditVariable variable ("1");
    testsupport::EditorHarness h;
    auto& editor = *h.editor;
    auto& overlay = editor.getEditOverlay();
    auto& store = editor.getLayoutStore();

    juce::ColourSelector selector;
    // Sets the colour quietly, then calls the editor's change listener directly, as if the
    // selector had broadcast the change.
    const auto pick = [&] (juce::Colour colour)
    {
        selector.setCurrentColour (colour, juce::dontSendNotification);
        editor.changeListenerCallback (&selector);
    };
    // Reads a layout entry's background colour as stored, an ARGB hex string.
    const auto entryColour = [&] (const char* key) { return store.getEntry (key)->getProperty ("bgColour").toString(); };

    overlay.setSelection ({ h.find ("syfDecay") });
    EXPECT_EQ (editor.getSelectedElementId(), "syfDecay");
    pick (juce::Colour (0xff112233));
    EXPECT_EQ (entryColour ("syfDecay"), "ff112233");
    // A colour that goes to the selected element must leave the editor's own background untouched.
    EXPECT_FALSE (store.root.getDynamicObject()->hasProperty ("bgColour"));

    // Two selected, or none: the editor's own background.
    for (const auto& selection : { std::vector<juce::Component*> { h.find ("syfDecay"), h.find ("syfDensity") },
                                   std::vector<juce::Component*> {} })
    {
        overlay.setSelection (selection);
        EXPECT_EQ (editor.getSelectedElementId(), juce::String()) << selection.size();
        pick (juce::Colour (0xff445566));
        EXPECT_EQ (store.root.getProperty ("bgColour", {}).toString(), "ff445566");
        // Each pass also checks that the editor-wide colour leaves syfDecay's earlier colour in
        // place and adds none to syfDensity.
        EXPECT_EQ (entryColour ("syfDecay"), "ff112233");
        EXPECT_FALSE (store.getEntry ("syfDensity")->hasProperty ("bgColour"));
    }
}
