// Every test process runs with HOME pointing at a fresh temporary folder, so that nothing
// the plug-in writes under the user's Documents folder touches the real one.
#include "support/BareXServer.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
std::string makeTemporaryHome()
{
    std::string pattern = "/tmp/sombrel-test-home-XXXXXX";
    if (mkdtemp (pattern.data()) == nullptr)
        return {};
    return pattern;
}
} // namespace

int main (int argc, char** argv)
{
    const auto home = makeTemporaryHome();

    if (home.empty() || setenv ("HOME", home.c_str(), 1) != 0)
        return 1;

    setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);

    const testsupport::BareXServerAtoms xAtoms;
    ::testing::InitGoogleTest (&argc, argv);
    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    // Not juce::File: a test may leave a name that is not UTF-8, which JUCE's listing mangles.
    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}
