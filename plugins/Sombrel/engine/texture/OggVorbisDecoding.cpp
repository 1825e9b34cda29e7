#include "engine/texture/OggVorbisDecoding.h"

#include "engine/texture/OggPageReader.h"
#include "engine/texture/SampleDecodingSupport.h"
#include "engine/texture/VorbisHeaderCheck.h"

#include <vorbis/vorbisfile.h>

using namespace sampledecoding;

namespace
{
using SkippedDamage = SampleFileDecoder::Decoded::SkippedDamage;

// Real headers take kilobytes, a comment carrying cover art a few megabytes.
constexpr juce::int64 kMaxHeaderBytes = (juce::int64) 64 << 20;
constexpr int kHeaderPackets = 3;
// An identification header holds its channel count at byte 11 and its rate at bytes 12..15.
constexpr int kIdentificationBytesRead = 16;

juce::String ordinal (int n)
{
    const auto lastTwo = n % 100;
    const auto suffix = (lastTwo >= 11 && lastTwo <= 13) ? "th" : n % 10 == 1 ? "st" : n % 10 == 2 ? "nd" : n % 10 == 3 ? "rd" : "th";
    return juce::String (n) + suffix;
}

// One pass over the pages before libvorbis reads any of them: it finds every link of a chain,
// checks each link's three headers, makes sure the links agree, and notes the damage a reader
// will skip. libvorbis reading the same bytes forward meets the same pages in the same order.
class ChainSurvey
{
public:
    ChainSurvey() { ogg_stream_init (&stream, 0); }
    ~ChainSurvey() { ogg_stream_clear (&stream); }

    juce::Result run (juce::InputStream& in, juce::int64 readableBytes)
    {
        OggPageReader pages (in, readableBytes);
        ogg_page page;
        bool lastWasStart = false;

        while (pages.next (page))
        {
            if (const auto skipped = pages.skippedBeforePage(); skipped > 0)
                noteDamage (pages.pageStart() - skipped, skipped);

            const bool starts = ogg_page_bos (&page) != 0;

            // Streams of one file start together; libvorbis would play one and drop the rest.
            if (starts && lastWasStart)
                return fail ("the file holds several streams at once; a sample is one Vorbis stream");

            lastWasStart = starts;

            if (starts)
            {
                if (const auto started = startLink (ogg_page_serialno (&page), pages.pageStart()); started.failed())
                    return started;
            }
            else if (links == 0)
            {
                return fail ("the file does not begin with a whole Vorbis stream");
            }

            // Pages of another stream are passed over, as libvorbis passes over them.
            if (ogg_page_serialno (&page) != linkSerial)
                continue;

            if (packetsTaken < kHeaderPackets)
            {
                if (const auto taken = takeHeaders (page); taken.failed())
                    return taken;
            }
            else if (const auto granule = ogg_page_granulepos (&page); granule >= 0)
            {
                firstGranule = firstGranule < 0 ? granule : firstGranule;
                lastGranule = granule;
            }
        }

        decodableBytes = pages.pageEnd();

        // A chain that ends inside a link's headers ends before that link: it holds no audio.
        if (packetsTaken < kHeaderPackets)
        {
            if (links == 1)
                return fail ("the file ends inside its Vorbis headers");

            decodableBytes = linkStart;
            const auto cut = std::find_if (damage.begin(), damage.end(), [this] (const auto& d) { return d.fileOffset >= decodableBytes; });
            for (auto d = cut; d != damage.end(); ++d)
            {
                --damagedStretches;
                damagedBytes -= d->bytes;
            }
            damage.erase (cut, damage.end());
        }
        else
        {
            addLinkLength();
        }

        return juce::Result::ok();
    }

    int channels = 0;
    double sampleRate = 0.0;
    juce::int64 decodableBytes = 0;
    // The links' last granule positions, and the same less each one's first: the frames the
    // pages claim, and at least as many as a stream that did not start at 0 holds, less a page.
    juce::int64 framesClaimed = 0, framesAtLeast = 0;
    std::vector<SkippedDamage> damage;
    int damagedStretches = 0;
    juce::int64 damagedBytes = 0;

private:
    juce::Result startLink (int serial, juce::int64 pageStart)
    {
        if (links > 0 && packetsTaken < kHeaderPackets)
            return fail ("the headers of the " + ordinal (links) + " stream of the chain are cut short");

        if (links > 0)
            addLinkLength();

        ++links;
        linkSerial = serial;
        linkStart = pageStart;
        packetsTaken = 0;
        headerBytes = 0;
        firstGranule = lastGranule = -1;
        headers = {};
        ogg_stream_reset_serialno (&stream, serial);
        return juce::Result::ok();
    }

    void addLinkLength()
    {
        framesClaimed += juce::jmax ((juce::int64) 0, lastGranule);
        framesAtLeast += juce::jmax ((juce::int64) 0, lastGranule - juce::jmax ((juce::int64) 0, firstGranule));
    }

    juce::Result takeHeaders (ogg_page& page)
    {
        ogg_stream_pagein (&stream, &page);
        ogg_packet packet;

        while (packetsTaken < kHeaderPackets)
        {
            const auto result = ogg_stream_packetout (&stream, &packet);
            if (result == 0)
                return juce::Result::ok();
            if (result < 0)
                return fail ("the Vorbis headers" + inLink() + " are damaged");

            headerBytes += packet.bytes;
            if (headerBytes > kMaxHeaderBytes)
                return fail ("the Vorbis headers" + inLink() + " take more than "
                             + juce::String (kMaxHeaderBytes >> 20) + " MiB");

            auto* packets = &headers.identification;
            if (packetsTaken == 1)
                packets = &headers.comment;
            else if (packetsTaken == 2)
                packets = &headers.setup;
            packets->replaceAll (packet.packet, (size_t) packet.bytes);

            if (packetsTaken++ == 0 && ! isIdentification (*packets))
                return fail (links == 1 ? juce::String ("the file does not begin with a Vorbis stream")
                                        : "the " + ordinal (links) + " stream of the chain is not Vorbis");
        }

        return checkLink();
    }

    static bool isIdentification (const juce::MemoryBlock& packet)
    {
        return packet.getSize() >= (size_t) kIdentificationBytesRead && std::memcmp (packet.getData(), "\x01vorbis", 7) == 0;
    }

    juce::Result checkLink()
    {
        if (const auto checked = checkVorbisHeaders (headers); checked.failed())
            return fail (checked.getErrorMessage() + inLink());

        const auto* id = static_cast<const juce::uint8*> (headers.identification.getData());
        const int linkChannels = id[11];
        const auto linkRate = (double) juce::ByteOrder::littleEndianInt (id + 12);
        headers = {};

        if (links == 1)
        {
            channels = linkChannels;
            sampleRate = linkRate;
            return juce::Result::ok();
        }

        // Refused rather than converted: a chain of unlike streams is not one sample.
        if (linkChannels != channels)
            return fail ("the file chains streams of " + juce::String (channels) + " and " + juce::String (linkChannels)
                         + " channels");
        if (linkRate != sampleRate)
            return fail ("the file chains streams of " + juce::String ((juce::int64) sampleRate) + " and "
                         + juce::String ((juce::int64) linkRate) + " Hz");

        return juce::Result::ok();
    }

    juce::String inLink() const
    {
        return links > 1 ? " (in the " + ordinal (links) + " stream of the chain)" : juce::String();
    }

    void noteDamage (juce::int64 offset, juce::int64 bytes)
    {
        ++damagedStretches;
        damagedBytes += bytes;
        if ((int) damage.size() < SampleFileDecoder::kMaxDamageNoted)
            damage.push_back ({ offset, bytes, 0.0 });
    }

    ogg_stream_state stream;
    VorbisHeaderPackets headers;
    int links = 0, linkSerial = 0, packetsTaken = 0;
    juce::int64 linkStart = 0, headerBytes = 0, firstGranule = -1, lastGranule = -1;
};

// libvorbisfile reading forward from the start, told the stream cannot seek: it reads every
// link's headers as it comes to them and never looks anywhere but ahead.
class ForwardDecoding
{
public:
    ForwardDecoding (juce::InputStream& source, juce::int64 endToUse, std::vector<SkippedDamage>& damageToTime, double rate)
        : in (source), end (endToUse), damage (damageToTime), sampleRate (rate)
    {
    }

    ~ForwardDecoding()
    {
        if (opened)
            ov_clear (&file);
    }

    juce::Result decode (int channels, juce::int64 framesExpected, const SampleFileDecoder::Limits& limits,
                         juce::AudioBuffer<float>& audio)
    {
        if (! in.setPosition (0))
            return fail ("the Ogg Vorbis file cannot be read");

        opened = ov_open_callbacks (this, &file, nullptr, 0, { read, nullptr, nullptr, nullptr }) == 0;
        if (! opened || ! isLayout (channels))
            return fail ("the Ogg Vorbis file cannot be read");

        if (! allocate (audio, juce::jmin (channels, 2), (int) framesExpected))
            return fail ("not enough memory for the sample");

        for (;;)
        {
            float** pcm = nullptr;
            int link = 0;
            const auto got = ov_read_float (&file, &pcm, kCompressedBlockFrames, &link);

            // Audio lost with a damaged page: the survey noted it, and decoding goes on after it.
            if (got == OV_HOLE)
                continue;
            if (got == 0)
                break;
            if (got < 0 || ! isLayout (channels))
                return fail ("the Ogg Vorbis stream cannot be decoded after " + juce::String ((double) framesOut / sampleRate, 1) + " s");

            if (framesOut + got > limits.maxFrames)
                return SampleFileDecoder::checkLength (framesOut + got, sampleRate, limits);

            if (framesOut + got > audio.getNumSamples()
                && ! resize (audio, juce::jmin (limits.maxFrames, juce::jmax (framesOut + got, 2 * (juce::int64) audio.getNumSamples()))))
                return fail ("not enough memory for the sample");

            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            {
                auto* dest = audio.getWritePointer (ch, (int) framesOut);
                for (int i = 0; i < (int) got; ++i)
                    dest[i] = sanitise (pcm[ch][i]);
            }

            framesOut += got;
        }

        if (framesOut == 0)
            return fail ("the file holds no audio");
        if (framesOut != audio.getNumSamples() && ! resize (audio, framesOut))
            return fail ("not enough memory for the sample");

        return juce::Result::ok();
    }

private:
    bool isLayout (int channels)
    {
        const auto* info = ov_info (&file, -1);
        return info != nullptr && info->channels == channels && (double) (juce::uint32) info->rate == sampleRate;
    }

    static size_t read (void* dest, size_t size, size_t count, void* self)
    {
        auto& d = *static_cast<ForwardDecoding*> (self);
        if (size == 0)
            return 0;

        // The decoder asks for what follows a damaged stretch only once it has handed out all
        // the audio before it: that is where the stretch is in the audio.
        while (d.nextDamage < d.damage.size() && d.position >= d.damage[d.nextDamage].fileOffset)
            d.damage[d.nextDamage++].atSeconds = (double) d.framesOut / d.sampleRate;

        auto wanted = juce::jmin ((juce::int64) (size * count), d.end - d.position);
        if (d.nextDamage < d.damage.size())
            wanted = juce::jmin (wanted, d.damage[d.nextDamage].fileOffset - d.position);

        const int got = wanted > 0 ? d.in.read (dest, (int) juce::jmin (wanted, (juce::int64) 1 << 20)) : 0;
        if (got <= 0)
            return 0;

        d.position += got;
        return (size_t) got / size;
    }

    juce::InputStream& in;
    const juce::int64 end;
    std::vector<SkippedDamage>& damage;
    const double sampleRate;
    size_t nextDamage = 0;
    juce::int64 position = 0, framesOut = 0;
    OggVorbis_File file {};
    bool opened = false;
};
} // namespace

juce::Result decodeOggVorbis (juce::InputStream& contents, juce::int64 readableBytes, const SampleFileDecoder::Limits& limits,
                              SampleFileDecoder::Decoded& out)
{
    ChainSurvey survey;
    if (const auto surveyed = survey.run (contents, readableBytes); surveyed.failed())
        return surveyed;

    if (const auto layout = checkCompressedLayout (survey.channels, survey.sampleRate, limits); layout.failed())
        return layout;
    if (survey.framesAtLeast > limits.maxFrames)
        return SampleFileDecoder::checkLength (survey.framesAtLeast, survey.sampleRate, limits);

    // Room for what the pages claim, believed only as far as the file's size makes it possible.
    const auto framesExpected = juce::jmin (juce::jmax (survey.framesClaimed, (juce::int64) kCompressedBlockFrames),
                                            framesAtFirst (survey.decodableBytes), limits.maxFrames);

    SampleFileDecoder::Decoded decoded;
    ForwardDecoding decoding (contents, survey.decodableBytes, survey.damage, survey.sampleRate);

    if (const auto result = decoding.decode (survey.channels, framesExpected, limits, decoded.audio); result.failed())
        return result;

    decoded.sampleRate = survey.sampleRate;
    decoded.channelsInFile = survey.channels;
    // An Ogg file announces no length: what it holds is what its pages give.
    decoded.framesAnnounced = decoded.audio.getNumSamples();
    decoded.damageSkipped = std::move (survey.damage);
    decoded.damagedStretches = survey.damagedStretches;
    decoded.damagedBytes = survey.damagedBytes;
    out = std::move (decoded);
    return juce::Result::ok();
}
