/*
 * Covers how skin images are found and loaded. loadSkinImage reads an existing file at the given
 * path and otherwise asks the installed skin provider for the path's file name, matched exactly.
 * loadImageFile reads only small regular files and refuses images that declare more pixels than
 * the bound before decoding them. It also remembers a file that gave no image for as long as that
 * file's size and modification time stay the same. The tests write crafted files into temporary
 * folders, limit the time and peak memory each load may take, and end with the font scale and text
 * colour properties read from a component.
 */
#include "framework/files/VoskImageHeader.h"
#include "framework/skin/VoskSkin.h"
#include "support/CraftedImages.h"
#include "support/SkinTestSupport.h"
#include "support/UnreadablePaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/resource.h>

namespace
{
// Only the exact name strip.png has an embedded copy, 20 x 60; every other name gets a null image.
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

    // createTempFile only picks an unused name, and createDirectory turns it into a folder.
    const auto folder = juce::File::createTempFile ("skin");
    ASSERT_TRUE (folder.createDirectory());
    const auto pngFile = folder.getChildFile ("own.png");
    {
        juce::FileOutputStream out (pngFile);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (testsupport::makeStrip (30, 90, 3), out));
    }
    // Carries the embedded image's name but holds text, so a failed read can be seen to fall back
    // by name.
    const auto notAnImage = folder.getChildFile ("strip.png");
    ASSERT_TRUE (notAnImage.replaceWithText ("not a png"));

    struct Case
    {
        juce::String name;
        int width, height; // 0 x 0: null image
    };

    // Paths with either kind of separator are reduced to their last name; a name that ends in a
    // separator has no file name and loads nothing.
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
    // With no writer, opening a FIFO for reading blocks, so the loader must not open it.
    const auto pipeFile = folder.getChildFile ("pipe").getChildFile ("strip.png");
    ASSERT_TRUE (pipeFile.getParentDirectory().createDirectory());
    ASSERT_EQ (mkfifo (pipeFile.getFullPathName().toRawUTF8(), 0644), 0);

    // Sparse: past the size bound, nothing on disk.
    const auto hugeFile = folder.getChildFile ("huge").getChildFile ("strip.png");
    ASSERT_TRUE (hugeFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (hugeFile.create().wasOk());
    // One byte past the bound, so the size check alone rejects it.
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

        EXPECT_LT (seconds, 10.0) << file.getFullPathName(); // for a hang: milliseconds are expected
        // Read directly, none of them gives an image, so the width of 20 can only come from the
        // provider.
        EXPECT_EQ (fromSkin.getWidth(), 20) << file.getFullPathName();
        EXPECT_FALSE (fromFile.isValid()) << file.getFullPathName();
    }

    // /dev/zero never ends: a reader that opened it would read until memory ran out.
    juce::Image fromDevice;
    const auto seconds = testsupport::secondsTaken ("loading /dev/zero", [&] { fromDevice = vosk::loadImageFile (juce::File ("/dev/zero")); });
    EXPECT_LT (seconds, 10.0); // for a hang: milliseconds are expected
    EXPECT_FALSE (fromDevice.isValid());
    folder.deleteRecursively();
}

namespace
{
// ru_maxrss is the process's peak resident size, in kibibytes on Linux; as a peak it only rises
// when a load needs more than anything before it.
long peakResidentKiB()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace

TEST (VoskSkin, AnImageThatDeclaresMorePixelsThanTheBoundIsRefusedBeforeItIsDecoded)
{
    const auto folder = juce::File::createTempFile ("bombs");
    ASSERT_TRUE (folder.createDirectory());

    struct Case
    {
        const char* name;
        testsupport::ByteList bytes;
    };

    // Each decoded as declared would take from gigabytes to exabytes; each file is small.
    const Case cases[] = {
        { "PNG of 60000 x 60000", testsupport::craftedPng (60000, 60000, testsupport::zlibOfZeroRows (60001, 8)) },
        { "PNG 2e9 wide", testsupport::craftedPng (2000000000, 1, testsupport::zlibOfZeroRows (4097, 1)) },
        { "PNG of 20000 x 20000 that holds every row", testsupport::craftedPng (20000, 20000, testsupport::zlibOfZeroRows (20001, 20000)) },
        { "JPEG of 65000 x 65000", testsupport::craftedJpegStart (65000, 65000) },
        { "GIF whose image is 65535 x 65535", testsupport::craftedGif (65535, 65535) },
        { "GIF whose image is 0 x 5", testsupport::craftedGif (0, 5) },
    };

    for (const auto& c : cases)
    {
        // Tags every failure in this pass with the case name.
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (juce::String (c.name).replaceCharacter (' ', '_') + ".img");
        ASSERT_TRUE (testsupport::writeBytes (file, c.bytes));
        // Each crafted file stays under 1 MiB, so any large use of memory would come from decoding
        // the declared size.
        EXPECT_LT (file.getSize(), 1024 * 1024);

        const auto peakBefore = peakResidentKiB();
        juce::Image image;
        const auto seconds = testsupport::secondsTaken (juce::String ("loading ") + c.name, [&] { image = vosk::loadImageFile (file); });

        // Every case is refused, including the 0 x 5 GIF, whose zero width gives no pixels.
        EXPECT_FALSE (image.isValid());
        EXPECT_LT (seconds, 10.0); // a machine busy with other tests; it takes milliseconds
        // A load may raise the peak by less than 256 MiB, that is 256 x 1024 KiB.
        EXPECT_LT (peakResidentKiB() - peakBefore, 256 * 1024);
    }

    folder.deleteRecursively();
}

TEST (VoskSkin, ImagesWithinTheBoundLoadAsJuceReadsThem)
{
    const auto folder = juce::File::createTempFile ("honest");
    ASSERT_TRUE (folder.createDirectory());

    juce::Image withAlpha (juce::Image::ARGB, 40, 24, true);
    {
        juce::Graphics g (withAlpha);
        g.setGradientFill (juce::ColourGradient (juce::Colours::orange, 0, 0, juce::Colours::transparentBlack, 40, 24, false));
        g.fillAll();
    }

    // One image is exactly maxImageSide wide, so a side equal to the bound is still accepted.
    const std::pair<const char*, testsupport::ByteList> files[] = {
        { "strip.png", testsupport::writtenAs (juce::PNGImageFormat(), testsupport::makeStrip (30, 90, 3)) },
        { "alpha.png", testsupport::writtenAs (juce::PNGImageFormat(), withAlpha) },
        { "wide.png", testsupport::writtenAs (juce::PNGImageFormat(), juce::Image (juce::Image::RGB, vosk::maxImageSide, 2, true)) },
        { "strip.jpg", testsupport::writtenAs (juce::JPEGImageFormat(), testsupport::makeStrip (30, 90, 3)) },
        { "pixel.gif", testsupport::craftedGif (1, 1) },
    };

    for (const auto& [name, bytes] : files)
    {
        SCOPED_TRACE (name);
        const auto file = folder.getChildFile (name);
        ASSERT_TRUE (testsupport::writeBytes (file, bytes));

        // The reference is what JUCE decodes from the same bytes in memory, and the file load must
        // match it.
        const auto expected = juce::ImageFileFormat::loadFrom (bytes.data(), bytes.size());
        ASSERT_TRUE (expected.isValid());
        EXPECT_TRUE (testsupport::sameImage (vosk::loadImageFile (file), expected));
    }

    folder.deleteRecursively();
}

TEST (VoskSkin, AFileThatGaveNoImageIsNotReadAgainUntilItChanges)
{
    const auto folder = juce::File::createTempFile ("failed");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("background.png");
    const std::filesystem::path path (file.getFullPathName().toStdString());

    // A file that is no image, as a layout's background might name: a paint asks for it on
    // every frame.
    ASSERT_TRUE (testsupport::writeBytes (file, testsupport::ByteList (1024 * 1024, 'x')));
    // Kept so the later change can be set relative to the time of the failed read.
    const auto modified = std::filesystem::last_write_time (path);
    EXPECT_FALSE (vosk::loadImageFile (file).isValid());

    // A real image now (what follows a PNG's end is not read): with its size and time as they
    // were, it counts as the file that failed and is not read.
    ASSERT_TRUE (testsupport::replaceKeepingSizeAndTime (file, testsupport::writtenAs (juce::PNGImageFormat(), testsupport::makeStrip (20, 60, 3))));
    EXPECT_FALSE (vosk::loadImageFile (file).isValid());

    // Changed, it is read again.
    std::filesystem::last_write_time (path, modified + std::chrono::seconds (2));
    EXPECT_EQ (vosk::loadImageFile (file).getWidth(), 20);

    // A missing file that appears later loads.
    const auto later = folder.getChildFile ("later.png");
    // Looked up while missing first, to show that a miss is not remembered the way a failed read
    // is.
    EXPECT_FALSE (vosk::loadImageFile (later).isValid());
    ASSERT_TRUE (testsupport::writeBytes (later, testsupport::writtenAs (juce::PNGImageFormat(), testsupport::makeStrip (30, 90, 3))));
    EXPECT_EQ (vosk::loadImageFile (later).getWidth(), 30);

    folder.deleteRecursively();
}

TEST (VoskSkin, WithoutProviderOnlyFilesLoad)
{
    // A null provider removes every embedded image, leaving only files on disk.
    const testsupport::ScopedSkinProvider provider (nullptr);
    EXPECT_FALSE (vosk::loadSkinImage ("strip.png").isValid());
    // The path does not exist, and no provider is left to fall back to.
    EXPECT_FALSE (vosk::loadSkinImage ("/nowhere/strip.png").isValid());
}

TEST (VoskSkin, FontScaleAndTextColoursReadTheirProperties)
{
    juce::Component plain, skinned;
    // Without the properties, the scale is 1.0 and each colour getter returns the colour passed
    // in.
    EXPECT_FLOAT_EQ (vosk::getFontScale (plain), 1.0f);
    EXPECT_EQ (vosk::getTextColour (plain, juce::Colours::green), juce::Colours::green);
    EXPECT_EQ (vosk::getTextColour2 (plain, juce::Colours::green), juce::Colours::green);

    skinned.getProperties().set ("voskFontScale", 1.5);
    // Colours are stored as hex strings of alpha, red, green and blue and read back as the
    // matching ARGB value.
    skinned.getProperties().set ("voskTextColour", "ffff0000");
    skinned.getProperties().set ("voskTextColour2", "800000ff");
    EXPECT_FLOAT_EQ (vosk::getFontScale (skinned), 1.5f);
    EXPECT_EQ (vosk::getTextColour (skinned, juce::Colours::green), juce::Colour (0xffff0000));
    EXPECT_EQ (vosk::getTextColour2 (skinned, juce::Colours::green), juce::Colour (0x800000ffu));

    // An empty string counts as unset.
    skinned.getProperties().set ("voskTextColour", "");
    EXPECT_EQ (vosk::getTextColour (skinned, juce::Colours::green), juce::Colours::green);

    // A scale that would make text vanish or blow up falls back to the plain size.
    for (const auto& bad : { juce::var (0.0), juce::var (-2.0), juce::var (std::nan ("")), juce::var ("abc") })
    {
        skinned.getProperties().set ("voskFontScale", bad);
        EXPECT_FLOAT_EQ (vosk::getFontScale (skinned), 1.0f) << bad.toString();
    }
}
