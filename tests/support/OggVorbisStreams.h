#pragma once

// Ogg Vorbis streams made in the test with libvorbisenc, taken apart with libogg and decoded
// with libvorbisfile from memory, as a decoder of our own would hand them to libvorbis.
#include "engine/texture/VorbisHeaderCheck.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace testfiles
{
using OggBytes = std::vector<std::uint8_t>;

inline juce::MemoryBlock packetBlock (const ogg_packet& packet)
{
    return { packet.packet, (size_t) packet.bytes };
}

struct AudioPacket
{
    juce::MemoryBlock data;
    ogg_int64_t granule;
};

struct VorbisStream
{
    VorbisHeaderPackets headers;
    std::vector<AudioPacket> audioPackets;
    OggBytes file; // the headers and audio in pages, as an encoder writes them
};

// Pages the three headers as encoders do (the identification alone on the first page, the
// comment and setup on the pages after it) and then the audio packets, the last ending the stream.
inline OggBytes oggFile (const VorbisHeaderPackets& headers, const std::vector<AudioPacket>& audioPackets)
{
    ogg_stream_state stream;
    ogg_stream_init (&stream, 0x5eed);
    OggBytes out;
    ogg_page page;
    const auto append = [&out] (const ogg_page& p) {
        out.insert (out.end(), p.header, p.header + p.header_len);
        out.insert (out.end(), p.body, p.body + p.body_len);
    };

    ogg_int64_t packetNumber = 0;
    const auto packetIn = [&] (const juce::MemoryBlock& data, bool last, ogg_int64_t granule) {
        ogg_packet packet {};
        packet.packet = (unsigned char*) data.getData();
        packet.bytes = (long) data.getSize();
        packet.b_o_s = packetNumber == 0 ? 1 : 0;
        packet.e_o_s = last ? 1 : 0;
        packet.granulepos = granule;
        packet.packetno = packetNumber++;
        ogg_stream_packetin (&stream, &packet);
    };

    for (const auto* header : { &headers.identification, &headers.comment, &headers.setup })
    {
        packetIn (*header, false, 0);
        if (header != &headers.comment)
            while (ogg_stream_flush (&stream, &page) != 0)
                append (page);
    }
    for (size_t i = 0; i < audioPackets.size(); ++i)
    {
        packetIn (audioPackets[i].data, i + 1 == audioPackets.size(), audioPackets[i].granule);
        while (ogg_stream_pageout (&stream, &page) != 0)
            append (page);
    }
    while (ogg_stream_flush (&stream, &page) != 0)
        append (page);
    ogg_stream_clear (&stream);
    return out;
}

// `seconds` of a tone per channel, each channel a different pitch.
inline VorbisStream encodeVorbis (int channels, int rate, float quality, double seconds)
{
    VorbisStream result;
    vorbis_info info;
    vorbis_info_init (&info);
    EXPECT_EQ (vorbis_encode_init_vbr (&info, channels, rate, quality), 0) << channels << " channels, quality " << quality;
    vorbis_comment comment;
    vorbis_comment_init (&comment);
    vorbis_comment_add_tag (&comment, "TITLE", "tone");
    vorbis_dsp_state dsp;
    vorbis_analysis_init (&dsp, &info);
    vorbis_block block;
    vorbis_block_init (&dsp, &block);

    ogg_packet id, tags, setup;
    vorbis_analysis_headerout (&dsp, &comment, &id, &tags, &setup);
    result.headers = { packetBlock (id), packetBlock (tags), packetBlock (setup) };

    const auto frames = (long) (seconds * rate);
    long written = 0;
    for (bool ended = false; ! ended;)
    {
        const auto n = std::min (1024L, frames - written);
        if (n > 0)
        {
            float** buffer = vorbis_analysis_buffer (&dsp, (int) n);
            for (int ch = 0; ch < channels; ++ch)
                for (long i = 0; i < n; ++i)
                    buffer[ch][i] = 0.5f * (float) std::sin (2.0 * M_PI * 220.0 * (ch + 1) * (double) (written + i) / rate);
            written += n;
        }
        vorbis_analysis_wrote (&dsp, (int) std::max (0L, n));
        ended = n <= 0;

        while (vorbis_analysis_blockout (&dsp, &block) == 1)
        {
            vorbis_analysis (&block, nullptr);
            vorbis_bitrate_addblock (&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket (&dsp, &packet) != 0)
                result.audioPackets.push_back ({ packetBlock (packet), packet.granulepos });
        }
    }

    vorbis_block_clear (&block);
    vorbis_dsp_clear (&dsp);
    vorbis_comment_clear (&comment);
    vorbis_info_clear (&info);
    result.file = oggFile (result.headers, result.audioPackets);
    return result;
}

struct OggPageSpan
{
    size_t start, length;
};

// The pages of a well-formed file, in order.
inline std::vector<OggPageSpan> oggPages (const OggBytes& file)
{
    std::vector<OggPageSpan> pages;
    for (size_t at = 0; at + 27 <= file.size() && std::memcmp (&file[at], "OggS", 4) == 0;)
    {
        size_t length = 27 + file[at + 26];
        for (int s = 0; s < file[at + 26] && at + 27 + (size_t) s < file.size(); ++s)
            length += file[at + 27 + (size_t) s];
        if (at + length > file.size())
            break;
        pages.push_back ({ at, length });
        at += length;
    }
    return pages;
}

// Makes the page's checksum right again, so libogg takes a page whose bytes were changed.
inline void recomputePageChecksum (OggBytes& file, const OggPageSpan& span)
{
    ogg_page page;
    page.header = &file[span.start];
    page.header_len = 27 + file[span.start + 26];
    page.body = &file[span.start + (size_t) page.header_len];
    page.body_len = (long) span.length - page.header_len;
    ogg_page_checksum_set (&page);
}

// The first logical stream's three header packets, taken out with libogg as vorbisfile
// takes them; false when libogg does not yield three.
inline bool readHeaderPackets (const OggBytes& file, VorbisHeaderPackets& headers)
{
    ogg_sync_state sync;
    ogg_sync_init (&sync);
    std::memcpy (ogg_sync_buffer (&sync, (long) file.size()), file.data(), file.size());
    ogg_sync_wrote (&sync, (long) file.size());

    ogg_stream_state stream {};
    bool streamStarted = false;
    std::vector<juce::MemoryBlock> packets;
    ogg_page page;
    for (int result; packets.size() < 3 && (result = ogg_sync_pageout (&sync, &page)) != 0;)
    {
        if (result < 0)
            continue;
        if (! streamStarted)
        {
            ogg_stream_init (&stream, ogg_page_serialno (&page));
            streamStarted = true;
        }
        if (ogg_stream_pagein (&stream, &page) != 0)
            continue;
        ogg_packet packet;
        int got = 0;
        while (packets.size() < 3 && (got = ogg_stream_packetout (&stream, &packet)) > 0)
            packets.push_back (packetBlock (packet));
        if (got < 0)
            break;
    }
    if (streamStarted)
        ogg_stream_clear (&stream);
    ogg_sync_clear (&sync);

    if (packets.size() < 3)
        return false;
    headers = { packets[0], packets[1], packets[2] };
    return true;
}

// Whether libvorbis itself takes the three headers and sets a decoder up from them.
inline bool libvorbisSetsUp (const VorbisHeaderPackets& headers)
{
    vorbis_info info;
    vorbis_comment comment;
    vorbis_info_init (&info);
    vorbis_comment_init (&comment);
    bool ok = true;
    int number = 0;
    for (const auto* header : { &headers.identification, &headers.comment, &headers.setup })
    {
        ogg_packet packet {};
        packet.packet = (unsigned char*) header->getData();
        packet.bytes = (long) header->getSize();
        packet.b_o_s = number == 0 ? 1 : 0;
        packet.packetno = number++;
        ok = ok && vorbis_synthesis_headerin (&info, &comment, &packet) == 0;
    }
    vorbis_dsp_state dsp;
    if (ok && (ok = vorbis_synthesis_init (&dsp, &info) == 0))
        vorbis_dsp_clear (&dsp);
    vorbis_comment_clear (&comment);
    vorbis_info_clear (&info);
    return ok;
}

// Decodes a whole file through libvorbisfile from memory, as hard as a careless caller would:
// seeks to the start first and goes on reading after an error (at most 64 in a row), which
// is what makes libvorbis set a stream up a second time after its first attempt failed.
// Returns the frames decoded, or -1 when vorbisfile does not open the file.
inline juce::int64 decodeThroughVorbisfile (const OggBytes& file)
{
    struct Source
    {
        const OggBytes& bytes;
        size_t position = 0;
    } source { file };

    ov_callbacks callbacks {};
    callbacks.read_func = [] (void* out, size_t size, size_t count, void* data) -> size_t {
        auto& s = *static_cast<Source*> (data);
        const auto n = std::min (size * count, s.bytes.size() - s.position);
        std::memcpy (out, s.bytes.data() + s.position, n);
        s.position += n;
        return size == 0 ? 0 : n / size;
    };
    callbacks.seek_func = [] (void* data, ogg_int64_t offset, int whence) -> int {
        auto& s = *static_cast<Source*> (data);
        const auto base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (ogg_int64_t) s.position : (ogg_int64_t) s.bytes.size();
        if (base + offset < 0 || base + offset > (ogg_int64_t) s.bytes.size())
            return -1;
        s.position = (size_t) (base + offset);
        return 0;
    };
    callbacks.tell_func = [] (void* data) -> long { return (long) static_cast<Source*> (data)->position; };

    OggVorbis_File vf;
    if (ov_open_callbacks (&source, &vf, nullptr, 0, callbacks) < 0)
        return -1;
    ov_pcm_seek (&vf, 0);
    juce::int64 frames = 0;
    for (int errorsInARow = 0; errorsInARow < 64;)
    {
        float** pcm = nullptr;
        int link = 0;
        const auto n = ov_read_float (&vf, &pcm, 4096, &link);
        if (n == 0)
            break;
        errorsInARow = n < 0 ? errorsInARow + 1 : 0;
        frames += std::max (0L, n);
    }
    ov_clear (&vf);
    return frames;
}
} // namespace testfiles
