#include "framework/skin/VoskSkin.h"
#include "support/SkinTestSupport.h"
#include "support/UnreadablePaths.h"

#include <gtest/gtest.h>

namespace
{
juce::Image namedStrip (const juce::String& fileName)
{
    if (fileName == "strip.png")
        return testsupport::makeStrip (20, 60, 3);

    return {};
}
} // namespace

TEST (VoskSkin, LoadSkinImageResolvesPathsAndFileNames)
{
    const testsupport::ScopedSkinProvider provider (namedStrip);

    const auto folder = juce::File::createTempFile ("skin");
    ASSERT_TRUE (folder.createDirectory());
    const auto pngFile = folder.getChildFile ("own.png");
    {
        juce::FileOutputStream out (pngFile);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (testsupport::makeStrip (30, 90, 3), out));
    }
    const auto notAnImage = folder.getChildFile ("strip.png");
    ASSERT_TRUE (notAnImage.replaceWithText ("not a png"));

    struct Case
    {
        juce::String name;
        int width, height; // 0 x 0: null image
    };

    const Case cases[] = {
        { "strip.png", 20, 60 },
        { "C:\\Users\\x\\Skins\\strip.png", 20, 60 },
        { "/Users/someone/Skins/strip.png", 20, 60 },   // another machine's absolute path
        { pngFile.getFullPathName(), 30, 90 },          // an existing file loads itself
        { notAnImage.getFullPathName(), 20, 60 },       // unreadable file: the embedded copy
        { "STRIP.png", 0, 0 },                          // names match exactly
        { "C:\\Skins\\", 0, 0 },
        { "", 0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto image = vosk::loadSkinImage (c.name);
        EXPECT_EQ (image.isValid(), c.width > 0) << c.name;
        EXPECT_EQ (image.getWidth(), c.width) << c.name;
        EXPECT_EQ (image.getHeight(), c.height) << c.name;
    }

    folder.deleteRecursively();
}

TEST (VoskSkin, AnImagePathThatIsNoSmallRegularFileIsNotOpened)
{
    const testsupport::ScopedSkinProvider provider (namedStrip);

    const auto folder = juce::File::createTempFile ("skin");
    ASSERT_TRUE (folder.createDirectory());
    const auto pipeFile = folder.getChildFile ("pipe").getChildFile ("strip.png");
    ASSERT_TRUE (pipeFile.getParentDirectory().createDirectory());
    ASSERT_EQ (mkfifo (pipeFile.getFullPathName().toRawUTF8(), 0644), 0);

    // Sparse: past the size bound, nothing on disk.
    const auto hugeFile = folder.getChildFile ("huge").getChildFile ("strip.png");
    ASSERT_TRUE (hugeFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (hugeFile.create().wasOk());
    ASSERT_EQ (truncate (hugeFile.getFullPathName().toRawUTF8(), vosk::maxImageFileBytes + 1), 0);

    const auto folderNamedLikeAnImage = folder.getChildFile ("dir").getChildFile ("strip.png");
    ASSERT_TRUE (folderNamedLikeAnImage.createDirectory());

    // Each falls back to the embedded copy of its name, as a missing file does.
    for (const auto& file : { pipeFile, hugeFile, folderNamedLikeAnImage })
    {
        juce::Image fromSkin, fromFile;
        const auto seconds = testsupport::secondsTaken ("loading " + file.getFullPathName(), [&]
        {
            fromSkin = vosk::loadSkinImage (file.getFullPathName());
            fromFile = vosk::loadImageFile (file);
        });

        EXPECT_LT (seconds, 1.0) << file.getFullPathName();
        EXPECT_EQ (fromSkin.getWidth(), 20) << file.getFullPathName();
        EXPECT_FALSE (fromFile.isValid()) << file.getFullPathName();
    }

    // /dev/zero never ends: a reader that opened it would read until memory ran out.
    juce::Image fromDevice;
    const auto seconds = testsupport::secondsTaken ("loading /dev/zero", [&] { fromDevice = vosk::loadImageFile (juce::File ("/dev/zero")); });
    EXPECT_LT (seconds, 1.0);
    EXPECT_FALSE (fromDevice.isValid());
    folder.deleteRecursively();
}

TEST (VoskSkin, WithoutProviderOnlyFilesLoad)
{
    const testsupport::ScopedSkinProvider provider (nullptr);
    EXPECT_FALSE (vosk::loadSkinImage ("strip.png").isValid());
    EXPECT_FALSE (vosk::loadSkinImage ("/nowhere/strip.png").isValid());
}

TEST (VoskSkin, FontScaleAndTextColoursReadTheirProperties)
{
    juce::Component plain, skinned;
    EXPECT_FLOAT_EQ (vosk::getFontScale (plain), 1.0f);
    EXPECT_EQ (vosk::getTextColour (plain, juce::Colours::green), juce::Colours::green);
    EXPECT_EQ (vosk::getTextColour2 (plain, juce::Colours::green), juce::Colours::green);

    skinned.getProperties().set ("voskFontScale", 1.5);
    skinned.getProperties().set ("voskTextColour", "ffff0000");
    skinned.getProperties().set ("voskTextColour2", "800000ff");
    EXPECT_FLOAT_EQ (vosk::getFontScale (skinned), 1.5f);
    EXPECT_EQ (vosk::getTextColour (skinned, juce::Colours::green), juce::Colour (0xffff0000));
    EXPECT_EQ (vosk::getTextColour2 (skinned, juce::Colours::green), juce::Colour (0x800000ffu));

    skinned.getProperties().set ("voskTextColour", "");
    EXPECT_EQ (vosk::getTextColour (skinned, juce::Colours::green), juce::Colours::green);

    // A scale that would make text vanish or blow up falls back to the plain size.
    for (const auto& bad : { juce::var (0.0), juce::var (-2.0), juce::var (std::nan ("")), juce::var ("abc") })
    {
        skinned.getProperties().set ("voskFontScale", bad);
        EXPECT_FLOAT_EQ (vosk::getFontScale (skinned), 1.0f) << bad.toString();
    }
}
