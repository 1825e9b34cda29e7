/*
 * Checks the embedded resource tables and the files packed into them: the table order and
 * identifiers in AssetData and FontData, lookups by name through EmbeddedAssets, the skin images,
 * the layout JSON, the audio samples and the preset XML. Every helper goes from a source file name
 * to bytes in the same way: EmbeddedAssets::indexOfFileName gives an index, the index picks an
 * identifier from AssetData::namedResourceList, and getNamedResource returns the bytes. The bytes
 * are then read as UTF-8 text, as an audio reader, or as an image. Each test only reads the static
 * tables, except the tests that write files under a TemporaryHome or build a SombrelProcessor.
 */
#include "content/EmbeddedAssets.h"
#include "processor/SombrelProcessor.h"
#include "framework/VoskJsonText.h"
#include "framework/skin/VoskSkin.h"
#include "support/SkinTestSupport.h"
#include "support/TemporaryHome.h"

#include <AssetData.h>
#include <FontData.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace
{
// Expected source names in table order: index i here must equal AssetData::originalFilenames[i],
// so adding or reordering an asset means editing this list too.
const char* const kAssetFileNames[] = {
    "PREV.png", "NEXT.png", "BOTON_SAVE.png", "BOTON_LOAD.png", "background2x.jpg",
    "slider_ribbon_vertical_280x3900_65f.png", "slider_ribbon_vertical_280x3900_65f (2).png",
    "slider_ribbon_WHITE_vertical_280x3900_65f.png", "PWR_button_100x100 6f.png", "Sombrel.layout.json",
    "New Sample 33_2LOOP.wav", "P02_cathedral_bowed_fifth_F2_LOOP.wav", "P03_tarafs_santur_pluck_D3.wav",
    "P04_tectonic_sub_E2_LOOP.wav", "P05_pulse_garden_drop_C4.wav", "P06_dub_cells_stab_C4.wav",
    "P07_umber_bell_pluck_G4.wav", "P08_slow_machine_woodblock.wav", "P09_river_glass_stream_LOOP.wav",
    "P10_driftwood_knock_A2_rr1.wav", "P11_paper_wind_drone_LOOP.wav", "P12_ember_spark_rr1.wav",
    "P13_glass_C5 - Marker #2.wav", "P13_harp_of_glass_bell_C5.wav", "P15_lydian_steel_bell_C4.wav",
    "P16_kurd_handpan_C3.wav", "P18_glass_vermin_shard.wav", "P19_black_tide_drone_LOOP.wav",
    "P20_whole_tone_wraith_pad_C4.wav", "SOMBREL EDIT (2).flac", "SOMBREL EDIT (58).flac",
    "SOMBREL EDIT (7).flac", "SOMBREL EDIT (9).flac",
    "Akebono Mist.xml", "Black Tide.xml", "Cathedral of Texture.xml", "Cinder Veil.xml", "Driftwood Knock.xml",
    "Dub Cells.xml", "Ember Birds.xml", "Glacier Drift II.xml", "Glacier Drift.xml", "Glass Vermin.xml",
    "Harp of Glass.xml", "Hollow Sun.xml", "Kurd Handpan Drone.xml", "Lydian Bells.xml", "Marble Tide.xml",
    "Paper Wind Drone.xml", "Pulse Garden.xml", "Fenn Meridian.xml", "River Glass.xml", "Slow Machine.xml",
    "Tarafs Mist.xml", "Tectonic Sub.xml", "Tomb Resonance.xml", "Umber Bells.xml", "Velvet Static.xml",
    "Whole Tone Wraith.xml",
};

// Bytes and length of one embedded asset; a name that is not found leaves the null pointer and
// zero size.
struct Resource
{
    const char* data = nullptr;
    int size = 0;
};

// Looks an asset up by its source file name, with the identifier table between the two lookups;
// getNamedResource writes the byte count into r.size.
Resource assetNamed (const juce::String& fileName)
{
    const int index = EmbeddedAssets::indexOfFileName (fileName);
    Resource r;
    // A negative index means the name is unknown, so the default null/zero Resource is returned
    // and the table is never indexed out of range.
    if (index >= 0)
        r.data = AssetData::getNamedResource (AssetData::namedResourceList[index], r.size);
    return r;
}

juce::String assetText (const juce::String& fileName)
{
    const auto r = assetNamed (fileName);
    // Decodes exactly r.size bytes rather than relying on a terminator; a missing asset gives an
    // empty string, which the callers then fail to parse.
    return r.data == nullptr ? juce::String() : juce::String::fromUTF8 (r.data, r.size);
}

std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::String& fileName)
{
    // One format manager is shared by every call, and the basic formats are registered only on
    // first use, so later calls do not register them again.
    static juce::AudioFormatManager formats;
    if (formats.getNumKnownFormats() == 0)
        formats.registerBasicFormats();

    const auto r = assetNamed (fileName);
    if (r.data == nullptr)
        return nullptr;
    // The stream reads the embedded bytes in place (no internal copy), which works because the
    // asset data is static and outlives the reader.
    auto stream = std::make_unique<juce::MemoryInputStream> (r.data, (size_t) r.size, false);
    // createReaderFor takes ownership of the stream and returns null when no registered format
    // recognises the bytes.
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (std::move (stream)));
}

// RMS level in dB of windows of the given length, hopping by half a window: (first sample, level).
std::vector<std::pair<int, float>> windowLevelsDb (const std::vector<float>& x, int window)
{
    // Example: 1000 samples with a window of 100 give windows starting at 0, 50, …, 900, which is
    // 19 levels; a window past the end is never started.
    std::vector<std::pair<int, float>> levels;
    for (int at = 0; at + window <= (int) x.size(); at += window / 2)
    {
        double sum = 0.0;
        for (int i = at; i < at + window; ++i)
            sum += (double) x[(size_t) i] * x[(size_t) i];
        // Mean square over the window, then square root and conversion to dB, with -200 dB as the
        // floor for digital silence.
        levels.push_back ({ at, juce::Decibels::gainToDecibels ((float) std::sqrt (sum / window), -200.0f) });
    }
    return levels;
}

// Magnitude of one frequency in a block of samples (Goertzel).
double magnitudeAt (const float* x, int n, double frequency, double sampleRate)
{
    // Angle per sample of the probed frequency: at 44100 Hz a 440 Hz probe gives w ≈ 0.0627 rad.
    const double w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    const double coeff = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // A Hann taper on the block cuts leakage from nearby strong components, so a probe only a
        // few cents off reads lower than one on the peak; n must be above 1 for the divisor.
        const double hann = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (n - 1));
        const double s = x[i] * hann + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // Goertzel magnitude from the last two states; the window scales it, so callers only compare
    // magnitudes taken on the same block.
    return std::sqrt (s1 * s1 + s2 * s2 - coeff * s1 * s2);
}
} // namespace

// Pins the whole table: count, order, each identifier resolving to non-empty bytes, and each
// identifier mapping back to its source name.
TEST (AssetData, TableHoldsTheFiftyNineResourcesInOrder)
{
    ASSERT_EQ (AssetData::namedResourceListSize, 59);
    ASSERT_EQ (std::size (kAssetFileNames), (size_t) 59);

    for (int i = 0; i < AssetData::namedResourceListSize; ++i)
    {
        SCOPED_TRACE (kAssetFileNames[i]);
        EXPECT_STREQ (AssetData::originalFilenames[i], kAssetFileNames[i]);

        // Every identifier finds its own bytes and maps back to its source name.
        int size = -1;
        // size starts at -1 so the check below shows that the lookup really wrote a positive
        // length.
        const auto* data = AssetData::getNamedResource (AssetData::namedResourceList[i], size);
        ASSERT_NE (data, nullptr);
        EXPECT_GT (size, 0);
        EXPECT_STREQ (AssetData::getNamedResourceOriginalFilename (AssetData::namedResourceList[i]), kAssetFileNames[i]);
    }
}

// As these cases show, spaces and dots become underscores and other punctuation is dropped, so " -
// " turns into "__" and " (2)" into "_2".
TEST (AssetData, IdentifiersComeFromTheFileNames)
{
    struct Case { const char* fileName; const char* identifier; };
    const Case cases[] = {
        { "P13_glass_C5 - Marker #2.wav", "P13_glass_C5__Marker_2_wav" },
        { "slider_ribbon_vertical_280x3900_65f (2).png", "slider_ribbon_vertical_280x3900_65f_2_png" },
        { "Sombrel.layout.json", "Sombrel_layout_json" },
        { "PWR_button_100x100 6f.png", "PWR_button_100x100_6f_png" },
        { "Glacier Drift II.xml", "Glacier_Drift_II_xml" },
    };

    for (const auto& c : cases)
    {
        const int index = EmbeddedAssets::indexOfFileName (c.fileName);
        ASSERT_GE (index, 0) << c.fileName;
        EXPECT_STREQ (AssetData::namedResourceList[index], c.identifier);
    }

    // The generated constants follow the same rule.
    EXPECT_EQ (AssetData::Sombrel_layout_json, assetNamed ("Sombrel.layout.json").data);
    EXPECT_EQ (AssetData::P13_glass_C5__Marker_2_wavSize, assetNamed ("P13_glass_C5 - Marker #2.wav").size);
}

// Each probe misses for a different reason: null, empty, wrong case, the source name in place of
// the identifier, an extra suffix, an identifier that belongs to FontData, and a hash collision.
TEST (AssetData, UnknownNullAndEmptyIdentifiersFindNothing)
{
    // "Q3EV_png" has the same 31-based hash as "PREV_png" ('Q' - 'P' = 1 and '3' - 'R' = -31).
    for (const char* identifier : { (const char*) nullptr, "", "prev_png", "PREV.png", "PREV_pngx", "UnicaOneRegular_ttf", "Q3EV_png" })
    {
        // size starts non-zero so the test shows that a miss resets it to 0 instead of leaving it
        // untouched.
        int size = 123;
        EXPECT_EQ (AssetData::getNamedResource (identifier, size), nullptr) << (identifier == nullptr ? "null" : identifier);
        EXPECT_EQ (size, 0);
        EXPECT_EQ (AssetData::getNamedResourceOriginalFilename (identifier), nullptr);
    }
}

TEST (FontData, HoldsOneTrueTypeFontUnderItsSourceName)
{
    ASSERT_EQ (FontData::namedResourceListSize, 1);
    EXPECT_STREQ (FontData::namedResourceList[0], "UnicaOneRegular_ttf");
    EXPECT_STREQ (FontData::getNamedResourceOriginalFilename ("UnicaOneRegular_ttf"), "UnicaOne-Regular.ttf");

    int size = 0;
    const auto* data = FontData::getNamedResource ("UnicaOneRegular_ttf", size);
    ASSERT_NE (data, nullptr);
    // More than the 12-byte sfnt header, so the version bytes below and the table directory exist.
    ASSERT_GT (size, 12);
    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    EXPECT_TRUE (bytes[0] == 0 && bytes[1] == 1 && bytes[2] == 0 && bytes[3] == 0) << "TrueType outlines expected";

    // Building a typeface from the bytes shows the font data is usable, and the string width below
    // shows it has real glyphs.
    auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    ASSERT_NE (typeface, nullptr);
    EXPECT_GT (juce::Font (typeface).withHeight (20.0f).getStringWidthFloat ("BROWSE"), 10.0f);

    // Starts non-zero so the null-identifier miss is seen to write 0.
    int missing = 5;
    EXPECT_EQ (FontData::getNamedResource (nullptr, missing), nullptr);
    EXPECT_EQ (missing, 0);
}

TEST (EmbeddedAssets, SkinImagesAreFoundByExactFileNameOnly)
{
    // A 280 x 3900 strip is 65 frames of 60 px, matching the 65f in its name.
    const auto strip = EmbeddedAssets::imageForFileName ("slider_ribbon_vertical_280x3900_65f.png");
    ASSERT_TRUE (strip.isValid());
    EXPECT_EQ (strip.getWidth(), 280);
    EXPECT_EQ (strip.getHeight(), 3900);

    // Matching is exact and byte for byte: a change of case, a directory prefix, a missing
    // extension, the empty name or a non-image asset all give an invalid image.
    for (const char* name : { "SLIDER_RIBBON_VERTICAL_280x3900_65f.png", "slider_ribbon_vertical_280x3900_65f.PNG",
                              "/tmp/slider_ribbon_vertical_280x3900_65f.png", "C:\\skins\\slider_ribbon_vertical_280x3900_65f.png",
                              "slider_ribbon_vertical_280x3900_65f", "", "Sombrel.layout.json" })
        EXPECT_FALSE (EmbeddedAssets::imageForFileName (name).isValid()) << name;
}

TEST (EmbeddedAssets, ImagesHaveTheirFrameGeometry)
{
    struct Case { const char* fileName; int width, height; };
    // The power button is 100 wide and 600 tall, which is six 100-px frames stacked, as "6f" in
    // its name says.
    const Case cases[] = {
        { "background2x.jpg", 2000, 1200 },
        { "slider_ribbon_vertical_280x3900_65f (2).png", 280, 3900 },
        { "slider_ribbon_WHITE_vertical_280x3900_65f.png", 280, 3900 },
        { "PWR_button_100x100 6f.png", 100, 600 },
    };
    for (const auto& c : cases)
    {
        const auto image = EmbeddedAssets::imageForFileName (c.fileName);
        ASSERT_TRUE (image.isValid()) << c.fileName;
        EXPECT_EQ (image.getWidth(), c.width) << c.fileName;
        EXPECT_EQ (image.getHeight(), c.height) << c.fileName;
    }

    // The bar's strips are two frames stacked, so the button sees them as a strip.
    for (const char* name : { "PREV.png", "NEXT.png", "BOTON_SAVE.png", "BOTON_LOAD.png" })
    {
        const auto image = EmbeddedAssets::imageForFileName (name);
        ASSERT_TRUE (image.isValid()) << name;
        // Two square frames stacked make a strip twice as tall as it is wide; a single frame would
        // fail the 1.5 bound.
        EXPECT_GT (image.getHeight(), image.getWidth() * 3 / 2) << name;
    }

    // Frame 0 is the resting state and the last frame the lit one.
    auto frameBrightness = [] (const juce::Image& strip, int frame, int frames)
    {
        // Frames split the height equally; brightness is weighted by alpha, so transparent pixels
        // count as dark and only drawn pixels raise the mean.
        const int h = strip.getHeight() / frames;
        double sum = 0.0;
        for (int y = frame * h; y < (frame + 1) * h; ++y)
            for (int x = 0; x < strip.getWidth(); ++x)
            {
                const auto c = strip.getPixelAt (x, y);
                sum += c.getPerceivedBrightness() * c.getFloatAlpha();
            }
        // Mean over the frame's pixels, so frames of different size can be compared.
        return sum / (h * strip.getWidth());
    };
    const auto power = EmbeddedAssets::imageForFileName ("PWR_button_100x100 6f.png");
    // The lit last frame must be at least 30 % brighter than the resting first frame.
    EXPECT_GT (frameBrightness (power, 5, 6), frameBrightness (power, 0, 6) * 1.3);
    for (const char* name : { "PREV.png", "BOTON_SAVE.png" })
    {
        const auto strip = EmbeddedAssets::imageForFileName (name);
        EXPECT_GT (frameBrightness (strip, 1, 2), frameBrightness (strip, 0, 2) * 1.3) << name;
    }

    // The background is dark enough for white text.
    const auto background = EmbeddedAssets::imageForFileName ("background2x.jpg");
    double sum = 0.0;
    int count = 0;
    // A sparse grid every 37 rows and 41 columns: on the 2000 x 1200 background that is 33 rows by
    // 49 columns, 1617 samples.
    for (int y = 0; y < background.getHeight(); y += 37)
        for (int x = 0; x < background.getWidth(); x += 41, ++count)
            sum += background.getPixelAt (x, y).getPerceivedBrightness();
    // Mean perceived brightness below 0.2 on the 0..1 scale.
    EXPECT_LT (sum / count, 0.2);
}

// Writes each embedded image out as a file and checks that vosk::loadImageFile decodes it to the
// same pixels as the embedded lookup.
TEST (EmbeddedAssets, SkinImagesNamedByTheirFilesLoadAsEmbedded)
{
    // What a layout that names them by path, as the edit mode writes it, reads.
    const TemporaryHome home;

    for (const char* name : { "background2x.jpg", "slider_ribbon_vertical_280x3900_65f.png", "slider_ribbon_vertical_280x3900_65f (2).png",
                              "slider_ribbon_WHITE_vertical_280x3900_65f.png", "PWR_button_100x100 6f.png", "PREV.png", "NEXT.png",
                              "BOTON_SAVE.png", "BOTON_LOAD.png" })
    {
        const auto asset = assetNamed (name);
        ASSERT_NE (asset.data, nullptr) << name;
        const auto file = home.getFolder().getChildFile (name);
        // The bytes are written unchanged, so any difference would come from the two loading
        // paths, not from the data.
        ASSERT_TRUE (file.replaceWithData (asset.data, (size_t) asset.size)) << name;

        EXPECT_TRUE (testsupport::sameImage (vosk::loadImageFile (file), EmbeddedAssets::imageForFileName (name))) << name;
    }
}

TEST (EmbeddedAssets, BarLetteringStaysClearOfTheOutline)
{
    // On the rows through a frame's centre, the lettering (light, unsaturated pixels) keeps
    // at least 8 px from the button's opaque edge on both sides, in both frames.
    auto isLettering = [] (juce::Colour c)
    {
        return c.getAlpha() > 200 && c.getPerceivedBrightness() > 0.6f && c.getSaturation() < 0.3f;
    };

    for (const char* name : { "PREV.png", "NEXT.png", "BOTON_SAVE.png", "BOTON_LOAD.png" })
    {
        const auto strip = EmbeddedAssets::imageForFileName (name);
        ASSERT_TRUE (strip.isValid()) << name;
        // Bar frames are square, so the width is also each frame's height.
        const int frameSize = strip.getWidth();

        for (int frame = 0; frame < 2; ++frame)
        {
            int closest = frameSize, letteringPixels = 0;
            // Rows from centre-8 to centre+8, 17 rows through the middle of the frame.
            const int centre = frame * frameSize + frameSize / 2;
            for (int y = centre - 8; y <= centre + 8; ++y)
            {
                int left = 0, right = frameSize - 1;
                // Walks in from each side to the first pixel with alpha above 128, taken as the
                // button's opaque edge on that row.
                while (left < right && strip.getPixelAt (left, y).getAlpha() <= 128)
                    ++left;
                while (right > left && strip.getPixelAt (right, y).getAlpha() <= 128)
                    --right;

                for (int x = left; x <= right; ++x)
                {
                    if (! isLettering (strip.getPixelAt (x, y)))
                        continue;
                    ++letteringPixels;
                    // Distance from this lettering pixel to the nearer edge; the smallest over all
                    // rows must reach 8 px.
                    closest = std::min ({ closest, x - left, right - x });
                }
            }
            // closest starts at the frame size, so without this count a frame with no lettering
            // would pass the distance check.
            EXPECT_GT (letteringPixels, 20) << name << " frame " << frame;
            EXPECT_GE (closest, 8) << name << " frame " << frame;
        }
    }
}

TEST (EmbeddedAssets, RibbonFramesLightUpInProportion)
{
    const auto strip = EmbeddedAssets::imageForFileName ("slider_ribbon_vertical_280x3900_65f.png");
    ASSERT_TRUE (strip.isValid());

    // Right-most bright pixel on the centre line of a 280 x 60 frame, as a fraction of the width.
    auto litExtent = [&strip] (int frame)
    {
        // Frames are 60 px tall (3900 / 65), so frame * 60 + 30 is the centre row of that frame.
        const int y = frame * 60 + 30;
        for (int x = 279; x >= 0; --x)
            if (strip.getPixelAt (x, y).getPerceivedBrightness() > 0.5f && strip.getPixelAt (x, y).getAlpha() > 200)
                return x / 280.0f;
        return 0.0f;
    };

    // Frame 0 draws no bright pixel on its centre line, so the scan runs down to 0.
    EXPECT_EQ (litExtent (0), 0.0f);
    float previous = 0.0f;
    // Example: frame 32 must light to about half the width, between 0.4 and 0.6, and further than
    // frame 16 did.
    for (int frame : { 8, 16, 32, 48, 64 })
    {
        const float extent = litExtent (frame);
        EXPECT_GT (extent, previous) << "frame " << frame;
        // Within a tenth of the width of frame / 64 (the track has rounded ends).
        EXPECT_NEAR (extent, (float) frame / 64.0f, 0.1f) << "frame " << frame;
        previous = extent;
    }
}

TEST (EmbeddedAssets, LayoutCoversTheEditorKeysInTheStoreFormat)
{
    const auto text = assetText ("Sombrel.layout.json");
    // CRLF line endings and two-space indentation, the format the layout store writes.
    ASSERT_TRUE (text.startsWith ("{\r\n  \""));
    EXPECT_FALSE (text.containsChar ('\t'));
    // Numbers as typed, not the 17-digit expansion of the nearest double.
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        // The value text of a `"key": value,` line, e.g. `  "x": 0.8642,` gives "0.8642"; lines
        // without that separator give an empty value and are skipped below.
        const auto value = line.fromFirstOccurrenceOf ("\": ", false, false).trimCharactersAtEnd (",");

        // Only unquoted numbers with a decimal point; quoted strings such as file names with dots
        // are skipped.
        if (value.containsChar ('.') && ! value.startsWithChar ('"'))
        {
            // The typed text must equal vosk::shortestDecimalText of its own parsed value, so
            // writing the layout back does not change it.
            EXPECT_EQ (value, vosk::shortestDecimalText (value.getDoubleValue())) << line;
        }
    }

    const auto layout = juce::JSON::parse (text);
    auto* root = layout.getDynamicObject();
    ASSERT_NE (root, nullptr);
    EXPECT_FALSE (root->hasProperty ("syfPresetBar"));
    // Every key the editor places, including the FX panels' eight, and nothing else.
    EXPECT_EQ (root->getProperties().size(), 132);
    const juce::StringArray entryKeys { "x", "y", "w", "h", "image", "frames", "fontScale", "textColour", "textColour2", "z", "text" };

    for (const auto& entry : root->getProperties())
    {
        SCOPED_TRACE (entry.name.toString());
        const auto& e = entry.value;
        ASSERT_TRUE (e.isObject());
        // Every entry's key starts with one of the two editor prefixes.
        EXPECT_TRUE (entry.name.toString().startsWith ("syf") || entry.name.toString().startsWith ("txr"));
        for (const auto& property : e.getDynamicObject()->getProperties())
            EXPECT_TRUE (entryKeys.contains (property.name.toString())) << property.name.toString();
        for (const char* key : { "x", "y", "w", "h" })
        {
            // A key missing here converts to 0.0, so only out-of-range values fail, not absent
            // ones.
            const double v = e[key];
            EXPECT_TRUE (v >= 0.0 && v <= 1.0) << key;
        }
        if (e.hasProperty ("image"))
        {
            const auto image = e["image"].toString();
            EXPECT_TRUE (EmbeddedAssets::imageForFileName (image).isValid()) << image;
            // The frame count matches the count written in the strip's name.
            EXPECT_TRUE (image.contains (juce::String ((int) e["frames"]) + "f")) << image;
        }
    }

    struct Case { const char* key; double x, y, w, h; };
    const Case cases[] = {
        { "syfDecay", 0.8642, 0.1194, 0.1007, 0.0372 },
        { "txrWave", 0.0358, 0.1959, 0.9291, 0.3784 },
        { "syfShClose", 0.7028, 0.3162, 0.0308, 0.0492 },
    };
    for (const auto& c : cases)
    {
        const auto e = layout[c.key];
        // Exact double equality holds because the file stores the shortest decimal text, which
        // parses to the same double as the literal in the case.
        EXPECT_DOUBLE_EQ ((double) e["x"], c.x) << c.key;
        EXPECT_DOUBLE_EQ ((double) e["y"], c.y) << c.key;
        EXPECT_DOUBLE_EQ ((double) e["w"], c.w) << c.key;
        EXPECT_DOUBLE_EQ ((double) e["h"], c.h) << c.key;
    }
    EXPECT_EQ (layout["txrWave"]["z"].toString(), "front");
    EXPECT_EQ (layout["txrWave"]["textColour2"].toString(), "ffa59090");
    EXPECT_EQ (layout["txrTabStrings"]["text"].toString(), "MAIN");
    EXPECT_EQ (layout["txrOnTexture"]["image"].toString(), "PWR_button_100x100 6f.png");
    EXPECT_EQ ((int) layout["txrOnTexture"]["frames"], 6);
}

TEST (EmbeddedAssets, SamplesAreShortCleanAndLoopWhereNamed)
{
    for (int i = 0; i < AssetData::namedResourceListSize; ++i)
    {
        const juce::String name (AssetData::originalFilenames[i]);
        // Only the audio assets; images, layout and presets are skipped.
        if (! (name.endsWithIgnoreCase (".wav") || name.endsWithIgnoreCase (".flac")))
            continue;

        SCOPED_TRACE (name.toStdString());
        auto reader = readerFor (name);
        ASSERT_NE (reader, nullptr);
        const double seconds = (double) reader->lengthInSamples / reader->sampleRate;
        EXPECT_GE (seconds, 0.2);
        EXPECT_LE (seconds, 5.0);
        EXPECT_LE (reader->numChannels, 2u);

        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        ASSERT_TRUE (reader->read (&audio, 0, audio.getNumSamples(), 0, true, true));
        // Peak across all channels and the whole file.
        const float peak = audio.getMagnitude (0, audio.getNumSamples());
        // Normalised near full scale without clipping: peak between -3 dBFS and 0 dBFS.
        EXPECT_GT (juce::Decibels::gainToDecibels (peak), -3.0f);
        EXPECT_LT (peak, 1.0f);

        const bool loops = name.containsIgnoreCase ("LOOP");
        const auto& meta = reader->metadataValues;
        // A file with no loop metadata reads as "0" loops, so a sample without LOOP in its name
        // passes only if it declares no loop.
        EXPECT_EQ (meta.getValue ("NumSampleLoops", "0").getIntValue(), loops ? 1 : 0);
        if (! loops)
            continue;

        // Loop points in samples from the reader's metadata; the asserts below keep the loop
        // inside the audio before anything indexes it.
        const int start = meta.getValue ("Loop0Start", "0").getIntValue();
        const int end = meta.getValue ("Loop0End", "0").getIntValue();
        ASSERT_LT (start, end);
        ASSERT_LE (end, audio.getNumSamples());
        EXPECT_GE (end - start, (int) reader->sampleRate); // at least a second of loop

        // The jump from the loop's last sample back to its first is no larger than
        // the waveform's ordinary steps (99th percentile of neighbouring differences).
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            const auto* x = audio.getReadPointer (ch);
            std::vector<float> steps;
            // Absolute steps between neighbours inside the loop only, so sound outside the loop
            // cannot raise the threshold.
            for (int n = start; n + 1 < end; ++n)
                steps.push_back (std::abs (x[n + 1] - x[n]));
            std::sort (steps.begin(), steps.end());
            // Example: 48000 steps give index 47520 as the 99th percentile; the wrap from the last
            // loop sample to the first must not step further.
            EXPECT_LE (std::abs (x[start] - x[end - 1]), steps[steps.size() * 99 / 100]) << "channel " << ch;

            // Played round the seam, the level stays inside the range the loop itself spans
            // (50 ms windows, with 1 dB to spare): the blend into the loop start neither dips nor swells.
            std::vector<float> played (x + start, x + end);
            // The loop followed by the first half of itself again, as a sampler would play it, so
            // the seam sits at offset end - start.
            played.insert (played.end(), x + start, x + start + (end - start) / 2);
            const auto levels = windowLevelsDb (played, (int) (0.05 * reader->sampleRate));
            // The seam region runs from 300 ms before the wrap to 50 ms after it; at 48 kHz a
            // 96000-sample loop gives 81600 to 98400.
            const int seamFrom = (end - start) - (int) (0.3 * reader->sampleRate);
            const int seamTo = (end - start) + (int) (0.05 * reader->sampleRate);
            float seamLow = 1000.0f, seamHigh = -1000.0f, restLow = 1000.0f, restHigh = -1000.0f;
            for (const auto& [at, db] : levels)
            {
                // A window counts as seam if any part of it overlaps that region: its end passes
                // seamFrom and its start is before seamTo.
                if (at + (int) (0.05 * reader->sampleRate) > seamFrom && at < seamTo)
                {
                    seamLow = std::min (seamLow, db);
                    seamHigh = std::max (seamHigh, db);
                }
                else
                {
                    restLow = std::min (restLow, db);
                    restHigh = std::max (restHigh, db);
                }
            }
            // The seam's windows must stay within 1 dB of the range spanned by every other window.
            EXPECT_GE (seamLow, restLow - 1.0f) << "channel " << ch;
            EXPECT_LE (seamHigh, restHigh + 1.0f) << "channel " << ch;
        }
    }
}

TEST (EmbeddedAssets, PitchedSamplesSoundTheirNamedNote)
{
    // Every sample whose name states a note.
    struct Case { const char* fileName; int midiNote; };
    const Case cases[] = {
        { "P02_cathedral_bowed_fifth_F2_LOOP.wav", 41 },
        { "P03_tarafs_santur_pluck_D3.wav", 50 },
        { "P04_tectonic_sub_E2_LOOP.wav", 40 },
        { "P05_pulse_garden_drop_C4.wav", 60 },
        { "P06_dub_cells_stab_C4.wav", 60 },
        { "P07_umber_bell_pluck_G4.wav", 67 },
        { "P10_driftwood_knock_A2_rr1.wav", 45 },
        { "P13_glass_C5 - Marker #2.wav", 72 },
        { "P13_harp_of_glass_bell_C5.wav", 72 },
        { "P15_lydian_steel_bell_C4.wav", 60 },
        { "P16_kurd_handpan_C3.wav", 48 },
        { "P20_whole_tone_wraith_pad_C4.wav", 60 },
    };

    // Equal-tempered MIDI note to Hz with A4 = 440: note 60 gives about 261.63 Hz.
    auto noteHz = [] (double midiNote) { return 440.0 * std::pow (2.0, (midiNote - 69.0) / 12.0); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        auto reader = readerFor (c.fileName);
        ASSERT_NE (reader, nullptr);
        // Leaves 2205 samples (50 ms at 44.1 kHz) at each end and caps the block at 32768 samples.
        const int n = (int) std::min<juce::int64> (reader->lengthInSamples - 4410, 32768);
        juce::AudioBuffer<float> audio (1, n);
        // Reads from sample 2205, left channel only, skipping the attack at the start.
        ASSERT_TRUE (reader->read (&audio, 0, n, 2205, true, false));
        const auto* x = audio.getReadPointer (0);

        // The strongest component within a semitone either side of the note lies on it:
        // searched in 5-cent steps, accepted within 25 cents.
        const double target = noteHz (c.midiNote);
        double bestCents = 0.0, bestMagnitude = -1.0;
        // 41 probes from one semitone below to one above; the strongest wins, and the first of
        // equal magnitudes is kept.
        for (int cents = -100; cents <= 100; cents += 5)
        {
            const double m = magnitudeAt (x, n, target * std::pow (2.0, cents / 1200.0), reader->sampleRate);
            if (m > bestMagnitude)
            {
                bestMagnitude = m;
                bestCents = cents;
            }
        }
        EXPECT_LE (std::abs (bestCents), 25.0);

        // And the note is among the loudest: within 10 dB of the strongest semitone from C1 to C8.
        double loudest = 0.0;
        // One probe per semitone from MIDI 24 to 108.
        for (int note = 24; note <= 108; ++note)
            loudest = std::max (loudest, magnitudeAt (x, n, noteHz (note), reader->sampleRate));
        // The named note must be within 10 dB of the strongest of those semitones, so a loud
        // octave or partial cannot stand in for it.
        EXPECT_GT (juce::Decibels::gainToDecibels (magnitudeAt (x, n, target, reader->sampleRate) / loudest), -10.0);

        // A looping sample tells a sampler the note it plays back at.
        if (reader->metadataValues.containsKey ("NumSampleLoops") && reader->metadataValues["NumSampleLoops"].getIntValue() > 0)
        {
            // Only looping WAVs carry this sampler metadata, and their unity note must equal the
            // note in the name.
            EXPECT_EQ (reader->metadataValues["MidiUnityNote"].getIntValue(), c.midiNote);
        }
    }
}

TEST (EmbeddedAssets, PresetsMatchTheProcessorsParameters)
{
    TemporaryHome home;
    SombrelProcessor processor;
    // Parameter ids in the presets are looked up against the processor's own state.
    auto& state = processor.getParameterState();

    std::set<juce::String> referencedSamples;
    int presets = 0;
    for (int i = 0; i < AssetData::namedResourceListSize; ++i)
    {
        const juce::String fileName (AssetData::originalFilenames[i]);
        if (! fileName.endsWith (".xml"))
            continue;
        ++presets;

        SCOPED_TRACE (fileName.toStdString());
        const auto xml = juce::XmlDocument::parse (assetText (fileName));
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("VXPreset"));
        // Each preset's name attribute plus ".xml" must equal its embedded file name.
        EXPECT_EQ (xml->getStringAttribute ("presetName") + ".xml", fileName);

        const auto version = xml->getStringAttribute ("version");
        // Only two versions occur, and each has its own set of metadata attributes checked below.
        EXPECT_TRUE (version == "7.0" || version == "3.0");
        if (version == "7.0")
        {
            EXPECT_EQ (xml->getStringAttribute ("author"), "Fenn Marrow");
            EXPECT_EQ (xml->getStringAttribute ("description"), "Ambient");
            EXPECT_FALSE (xml->hasAttribute ("date"));
        }
        else
        {
            EXPECT_TRUE (xml->hasAttribute ("date"));
            EXPECT_TRUE (xml->hasAttribute ("texLoopStart"));
            EXPECT_TRUE (xml->hasAttribute ("texLoopEnd"));
        }

        const auto path = xml->getStringAttribute ("texSamplePath");
        if (path.isNotEmpty())
        {
            EXPECT_TRUE (path.containsChar ('\\')) << "saved on Windows";
            // The text after the last backslash is the sample's file name, which must itself be an
            // embedded asset.
            const auto sample = path.fromLastOccurrenceOf ("\\", false, false);
            EXPECT_GE (EmbeddedAssets::indexOfFileName (sample), 0) << sample;
            referencedSamples.insert (sample);
        }

        const auto* params = xml->getChildByName ("PARAMS");
        ASSERT_NE (params, nullptr);
        int count = 0;
        for (auto* param : params->getChildWithTagNameIterator ("PARAM"))
        {
            ++count;
            const auto id = param->getStringAttribute ("id");
            // The cast is null when the id is unknown or not a ranged parameter, and either fails
            // the assert.
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (state.getParameter (id));
            ASSERT_NE (parameter, nullptr) << id;
            const float value = (float) param->getDoubleAttribute ("value");
            const auto& range = parameter->getNormalisableRange();
            // Values are compared against the range's own start and end, so they are stored in
            // plain units, not normalised to 0..1.
            EXPECT_GE (value, range.start) << id;
            EXPECT_LE (value, range.end) << id;
        }
        // Every preset stores exactly 88 parameters.
        EXPECT_EQ (count, 88);

        const auto* curve = xml->getChildByName ("MODCURVE");
        ASSERT_NE (curve, nullptr);
        // The curve is 256 comma-separated values.
        EXPECT_EQ (juce::StringArray::fromTokens (curve->getStringAttribute ("v"), ",", "").size(), 256);
    }

    // 26 presets in all, matching the case table of the next test.
    EXPECT_EQ (presets, 26);
    // Every factory sample is the sound of some preset.
    EXPECT_EQ (referencedSamples.size(), (size_t) 23);

    const auto glacier = juce::XmlDocument::parse (assetText ("Glacier Drift II.xml"));
    ASSERT_NE (glacier, nullptr);
    EXPECT_TRUE (glacier->hasAttribute ("texSamplePath"));
    // The attribute is present but empty: a preset saved with no sample still writes it.
    EXPECT_TRUE (glacier->getStringAttribute ("texSamplePath").isEmpty());
}

TEST (EmbeddedAssets, PresetsHaveTheirSavedFormsAndSamples)
{
    // Each embedded preset: the release or session that saved it (version), the sample its
    // path ends in (empty: no path), and whether the host state it was saved from was left
    // on its PARAMS element, with or without a sample path there.
    enum HostState { none, withoutPath, withPath };
    struct Case { const char* preset; const char* version; const char* sample; HostState hostState; };
    const Case cases[] = {
        { "Akebono Mist", "7.0", "SOMBREL EDIT (9).flac", none },
        { "Black Tide", "7.0", "P19_black_tide_drone_LOOP.wav", none },
        { "Cathedral of Texture", "7.0", "P02_cathedral_bowed_fifth_F2_LOOP.wav", none },
        { "Cinder Veil", "3.0", "SOMBREL EDIT (58).flac", withPath },
        { "Driftwood Knock", "7.0", "P10_driftwood_knock_A2_rr1.wav", none },
        { "Dub Cells", "7.0", "P06_dub_cells_stab_C4.wav", none },
        { "Ember Birds", "7.0", "P12_ember_spark_rr1.wav", none },
        { "Glacier Drift II", "3.0", "", withPath },
        { "Glacier Drift", "7.0", "", none },
        { "Glass Vermin", "7.0", "P18_glass_vermin_shard.wav", none },
        { "Harp of Glass", "7.0", "P13_harp_of_glass_bell_C5.wav", none },
        { "Hollow Sun", "3.0", "New Sample 33_2LOOP.wav", withoutPath },
        { "Kurd Handpan Drone", "7.0", "P16_kurd_handpan_C3.wav", none },
        { "Lydian Bells", "7.0", "P15_lydian_steel_bell_C4.wav", none },
        { "Marble Tide", "3.0", "SOMBREL EDIT (2).flac", withPath },
        { "Paper Wind Drone", "3.0", "P11_paper_wind_drone_LOOP.wav", none },
        { "Pulse Garden", "7.0", "P05_pulse_garden_drop_C4.wav", none },
        { "Fenn Meridian", "3.0", "P13_glass_C5 - Marker #2.wav", none },
        { "River Glass", "7.0", "P09_river_glass_stream_LOOP.wav", none },
        { "Slow Machine", "7.0", "P08_slow_machine_woodblock.wav", none },
        { "Tarafs Mist", "7.0", "P03_tarafs_santur_pluck_D3.wav", none },
        { "Tectonic Sub", "7.0", "P04_tectonic_sub_E2_LOOP.wav", none },
        { "Tomb Resonance", "7.0", "", none },
        { "Umber Bells", "7.0", "P07_umber_bell_pluck_G4.wav", none },
        { "Velvet Static", "3.0", "SOMBREL EDIT (7).flac", withoutPath },
        { "Whole Tone Wraith", "7.0", "P20_whole_tone_wraith_pad_C4.wav", none },
    };

    int presetFiles = 0;
    for (int i = 0; i < AssetData::namedResourceListSize; ++i)
        presetFiles += juce::String (AssetData::originalFilenames[i]).endsWith (".xml") ? 1 : 0;
    // Every embedded XML must have a case here, so a new preset cannot go unchecked.
    EXPECT_EQ (presetFiles, (int) std::size (cases));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.preset);
        const auto xml = juce::XmlDocument::parse (assetText (juce::String (c.preset) + ".xml"));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("version"), c.version);

        // Version 3.0 marks a user save and 7.0 a factory save, and the author, description, date
        // and loop attributes follow from that.
        const bool userSave = juce::String (c.version) == "3.0";
        // The one user save that kept the factory author and description.
        const bool keepsFactoryNames = ! userSave || juce::String (c.preset) == "Paper Wind Drone";
        EXPECT_EQ (xml->getStringAttribute ("author"), keepsFactoryNames ? "Fenn Marrow" : "");
        EXPECT_EQ (xml->getStringAttribute ("description"), keepsFactoryNames ? "Ambient" : "");
        for (const char* attribute : { "date", "texLoopStart", "texLoopEnd" })
            EXPECT_EQ (xml->hasAttribute (attribute), userSave) << attribute;

        // Saved on Windows, in the source tree of the machine that made it.
        const auto path = xml->getStringAttribute ("texSamplePath");
        EXPECT_EQ (path.fromLastOccurrenceOf ("\\", false, false), c.sample);
        // The path is empty exactly when the case names no sample.
        EXPECT_EQ (path.isEmpty(), juce::String (c.sample).isEmpty());
        EXPECT_TRUE (path.isEmpty() || path.startsWith ("D:\\")) << path;
        // A user save without a sample still wrote the (empty) attribute.
        EXPECT_EQ (xml->hasAttribute ("texSamplePath"), userSave || path.isNotEmpty());

        const auto* params = xml->getChildByName ("PARAMS");
        ASSERT_NE (params, nullptr);
        // These host-state attributes are all present or all absent on PARAMS, depending on
        // whether the host state was left there.
        for (const char* attribute : { "editorWidth", "editorHeight", "currentPreset", "texLoopStart", "texLoopEnd" })
            EXPECT_EQ (params->hasAttribute (attribute), c.hostState != none) << attribute;
        // Only the withPath cases also carry the sample path on PARAMS.
        EXPECT_EQ (params->hasAttribute ("texSamplePath"), c.hostState == withPath);
    }
}
