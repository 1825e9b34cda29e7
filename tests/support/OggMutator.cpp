/*
 * Takes Ogg bytes apart into pages and into per-serial links of whole packets, puts them back with
 * every page checksum recomputed, and builds fuzzing mutants from them. Packet mutations go
 * readOggPages, then readOggLinks, change one packet, then paginate and writeOggPages for every
 * link, so the pages stay valid for libogg. Page mutations edit the page list and rewrite it, or
 * change the raw bytes directly. wholePageAt is the one boundary test that every reader shares,
 * and every random choice comes from the mutator's single random source.
 */
#include "support/OggMutator.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace fuzzfiles
{
namespace
{
// Header layout as used below: capture at 0, version at 4, flags at 5, granule at 6 to 13, serial
// at 14, sequence at 18, CRC at 22 and the segment count at 26.
constexpr std::size_t kPageHeaderBytes = 27;
constexpr std::size_t kCrcOffset = 22;
constexpr std::size_t kHeaderPackets = 3;

// Walks from the highest byte down, shifting left each time, so the bytes 01 02 read as 0x0201.
// The result is 32-bit, so a granule is read as two halves.
std::uint32_t readLe (const std::uint8_t* p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Writes the lowest byte first, up to 8 bytes, which is why the whole 64-bit granule fits in one
// call.
void writeLe (std::uint8_t* p, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = (std::uint8_t) (v >> (8 * i));
}

// The page at `at` when it is whole: 0 otherwise, else its size.
std::size_t wholePageAt (const Bytes& b, std::size_t at)
{
    // Returns 0 when the header, the lacing table or the body runs past the end, or the capture is
    // missing. Otherwise the size is 27 plus the segment count plus the lacing sum: lacing 255 and
    // 10 gives 27 + 2 + 265 = 294.
    if (at + kPageHeaderBytes > b.size() || std::memcmp (&b[at], "OggS", 4) != 0)
        return 0;
    const std::size_t segments = b[at + 26];
    if (at + kPageHeaderBytes + segments > b.size())
        return 0;
    std::size_t size = kPageHeaderBytes + segments;
    for (std::size_t i = 0; i < segments; ++i)
        size += b[at + kPageHeaderBytes + i];
    return at + size <= b.size() ? size : 0;
}

void setCrc (std::uint8_t* page, std::size_t size)
{
    // The checksum covers the page with its CRC field zero, so the old value is cleared first;
    // otherwise it would be mixed into the new one.
    writeLe (page + kCrcOffset, 0, 4);
    writeLe (page + kCrcOffset, oggCrc (page, size), 4);
}

// Vorbis packs its header fields least significant bit first.
std::uint32_t bitsAt (const Bytes& b, std::size_t bit, int count)
{
    // Result bit i is stream bit `bit + i`, and stream bit n is bit n % 8 of byte n / 8. Bits past
    // the end read as zero.
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i, ++bit)
        if (bit / 8 < b.size() && ((b[bit / 8] >> (bit % 8)) & 1))
            v |= 1u << i;
    return v;
}

// Clears and then sets each target bit in turn, and stops without error at the end of the buffer.
void setBitsAt (Bytes& b, std::size_t bit, int count, std::uint32_t value)
{
    for (int i = 0; i < count && (bit + (std::size_t) i) / 8 < b.size(); ++i)
    {
        const auto at = bit + (std::size_t) i;
        b[at / 8] = (std::uint8_t) ((b[at / 8] & ~(1u << (at % 8))) | (((value >> i) & 1u) << (at % 8)));
    }
}
} // namespace

std::uint32_t oggCrc (const std::uint8_t* data, std::size_t size)
{
    // Built once on the first call, shifting most significant bit first, to match the unreflected
    // polynomial.
    static const auto table = []
    {
        std::array<std::uint32_t, 256> t {};
        for (std::uint32_t i = 0; i < 256; ++i)
        {
            std::uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();

    // Starts from zero and applies no final inversion.
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xff];
    return crc;
}

std::vector<OggPage> readOggPages (const Bytes& ogg)
{
    std::vector<OggPage> pages;
    // Stops at the first spot that is not a whole page, so anything after a broken page is left
    // out of the list. `offset` keeps each page's place in the input for flipCapture and
    // cutMidPage.
    for (std::size_t at = 0, size; (size = wholePageAt (ogg, at)) != 0; at += size)
    {
        OggPage p;
        const auto* h = &ogg[at];
        p.flags = h[5];
        p.granule = (std::uint64_t) readLe (h + 6, 4) | ((std::uint64_t) readLe (h + 10, 4) << 32);
        p.serial = readLe (h + 14, 4);
        p.sequence = readLe (h + 18, 4);
        p.lacing.assign (h + kPageHeaderBytes, h + kPageHeaderBytes + h[26]);
        p.body.assign (h + kPageHeaderBytes + h[26], h + size);
        p.offset = at;
        pages.push_back (std::move (p));
    }
    return pages;
}

Bytes writeOggPages (const std::vector<OggPage>& pages)
{
    Bytes out;
    for (const auto& p : pages)
    {
        // The version byte is written as zero, and the CRC is set only once the lacing table and
        // body are appended, because it covers the whole page.
        const auto at = out.size();
        out.resize (at + kPageHeaderBytes);
        auto* h = &out[at];
        std::memcpy (h, "OggS", 4);
        h[4] = 0;
        h[5] = p.flags;
        writeLe (h + 6, p.granule, 8);
        writeLe (h + 14, p.serial, 4);
        writeLe (h + 18, p.sequence, 4);
        h[26] = (std::uint8_t) p.lacing.size();
        out.insert (out.end(), p.lacing.begin(), p.lacing.end());
        out.insert (out.end(), p.body.begin(), p.body.end());
        setCrc (&out[at], out.size() - at);
    }
    return out;
}

void fixOggChecksums (Bytes& ogg)
{
    // Moves one byte at a time past anything that is not a whole page, so pages after junk or
    // damage are still found and fixed.
    for (std::size_t at = 0; at < ogg.size();)
    {
        if (const auto size = wholePageAt (ogg, at); size != 0)
        {
            setCrc (&ogg[at], size);
            at += size;
        }
        else
            ++at;
    }
}

std::size_t oggPacketsIn (const Bytes& ogg)
{
    std::size_t packets = 0;
    for (std::size_t at = 0; at < ogg.size();)
    {
        if (const auto size = wholePageAt (ogg, at); size != 0)
        {
            // A lacing value below 255 ends a packet, so a packet spread over pages counts once,
            // on the page where it ends. For example, lacing 255, 255, 10 counts as one packet.
            for (std::size_t i = 0; i < ogg[at + 26]; ++i)
                packets += ogg[at + kPageHeaderBytes + i] < 255 ? 1u : 0u;
            at += size;
        }
        else
            ++at;
    }
    return packets;
}

std::vector<OggLink> readOggLinks (const std::vector<OggPage>& pages)
{
    std::vector<OggLink> links;
    // linkOfSerial gives each serial's index in `links`, in order of first appearance. `pending`
    // holds each serial's packet bytes that are still open across pages.
    std::map<std::uint32_t, std::size_t> linkOfSerial;
    std::map<std::uint32_t, Bytes> pending;

    for (const auto& page : pages)
    {
        auto found = linkOfSerial.find (page.serial);
        if (found == linkOfSerial.end())
        {
            found = linkOfSerial.emplace (page.serial, links.size()).first;
            links.push_back ({ page.serial, {}, false });
        }
        auto& link = links[found->second];
        auto& partial = pending[page.serial];
        // Stays set once any page of the serial carries the end flag.
        link.ended = link.ended || (page.flags & OggPage::end) != 0;

        // `lastEnded` starts at the packet count as a mark for "no packet ended on this page", and
        // in that case no granule is assigned.
        std::size_t read = 0, lastEnded = link.packets.size();
        for (const auto lace : page.lacing)
        {
            partial.insert (partial.end(), page.body.begin() + (long) read, page.body.begin() + (long) (read + lace));
            read += lace;
            if (lace < 255)
            {
                lastEnded = link.packets.size();
                link.packets.push_back ({ std::move (partial), -1 });
                partial.clear();
            }
        }
        // Only the last packet that completes on a page takes that page's granule; earlier ones
        // keep -1.
        if (lastEnded < link.packets.size())
            link.packets[lastEnded].granule = (std::int64_t) page.granule;
    }
    return links;
}

std::vector<OggPage> paginate (const OggLink& link)
{
    std::vector<OggPage> pages;
    OggPage page;
    page.serial = link.serial;

    // The first page flushed gets the beginning flag and each page's sequence is its index. The
    // fresh page gets the continued flag when the packet it follows carries over.
    const auto flush = [&] (std::int64_t granule, bool nextContinues)
    {
        page.flags |= pages.empty() ? OggPage::beginning : 0;
        page.granule = (std::uint64_t) granule;
        page.sequence = (std::uint32_t) pages.size();
        pages.push_back (page);
        page = OggPage {};
        page.serial = link.serial;
        page.flags = nextContinues ? OggPage::continued : 0;
    };

    for (const auto& packet : link.packets)
    {
        std::size_t written = 0;
        for (bool first = true;; first = false)
        {
            // A page holds at most 255 lacing values. A flush in the middle of a packet (`!
            // first`) marks the next page as continued and gives this page granule -1.
            if (page.lacing.size() == 255)
                flush (-1, ! first);
            // A packet whose length is a multiple of 255 gets a closing 0: 510 bytes lace as 255,
            // 255, 0, and an empty packet as a single 0.
            const auto lace = std::min<std::size_t> (255, packet.data.size() - written);
            page.lacing.push_back ((std::uint8_t) lace);
            page.body.insert (page.body.end(), packet.data.begin() + (long) written, packet.data.begin() + (long) (written + lace));
            written += lace;
            if (lace < 255)
                break;
        }
        // Ending the page right after a packet with a granule keeps that granule on the page where
        // its packet ends.
        if (packet.granule != -1)
            flush (packet.granule, false);
    }

    if (! page.lacing.empty())
        flush (-1, false);
    // Only the last page gets the end flag, and only if any page of the link had it.
    if (link.ended && ! pages.empty())
        pages.back().flags |= OggPage::end;
    return pages;
}

Bytes withSerial (const Bytes& ogg, std::uint32_t serial)
{
    // Bytes after the last whole page are dropped, and every checksum is rewritten.
    auto pages = readOggPages (ogg);
    for (auto& p : pages)
        p.serial = serial;
    return writeOggPages (pages);
}

// A printable label for each mutation, so a failing mutant can be named; `count` and any unlisted
// value give "?".
const char* nameOf (OggMutation mutation)
{
    switch (mutation)
    {
        case OggMutation::identificationHeader: return "identification header";
        case OggMutation::commentHeader: return "comment header";
        case OggMutation::setupHeader: return "setup header";
        case OggMutation::setupCodebook: return "setup codebook";
        case OggMutation::audioPackets: return "audio packets";
        case OggMutation::pageBodyInPlace: return "page body in place";
        case OggMutation::granulePosition: return "granule position";
        case OggMutation::dropPage: return "page dropped";
        case OggMutation::duplicatePage: return "page duplicated";
        case OggMutation::swapPages: return "pages swapped";
        case OggMutation::flipCapture: return "OggS flipped";
        case OggMutation::cutMidPage: return "cut mid-page";
        case OggMutation::zeroTail: return "zero tail";
        case OggMutation::noiseTail: return "noise tail";
        case OggMutation::chainedWithItself: return "chained with itself";
        case OggMutation::count: break;
    }
    return "?";
}

void OggMutator::mutateIdentification (Bytes& packet)
{
    // Fields up to offset 29 are written below, so shorter packets, and one call in three, get
    // generic byte changes instead.
    if (packet.size() < 30 || random.oneIn (3))
        return mutateBytes (packet, random, 7);

    switch (random.below (5))
    {
        case 0: packet[11] = random.oneIn (2) ? (std::uint8_t) random.below (9) : random.byte(); break; // channels
        case 1:
        {
            static constexpr std::uint32_t rates[] = { 0, 1, 8000, 22050, 44100, 48000, 96000, 768000, 0xffffffff };
            // One time in four the rate is fully random; otherwise it comes from a list of edge
            // values.
            writeLe (&packet[12], random.oneIn (4) ? (std::uint32_t) random.next() : rates[random.below (std::size(rates))], 4);
            break;
        }
        case 2: packet[28] = (std::uint8_t) (random.below (16) | (random.below (16) << 4)); break; // block sizes
        case 3: packet[29] ^= 1; break; // framing bit
        default: writeLe (&packet[16 + 4 * random.below (3)], random.next(), 4); break; // bit rates
    }
}

void OggMutator::mutateCodebook (Bytes& setup)
{
    constexpr std::uint32_t kCodebookSync = 0x564342;
    std::vector<std::size_t> books;
    // Every bit offset from bit 64 is tried for the 24-bit codebook sync. The bound leaves room
    // for the sync, the 16-bit dimension and the 24-bit entry count, which make 64 bits.
    for (std::size_t bit = 8 * 8; bit + 64 <= 8 * setup.size(); ++bit)
        if (bitsAt (setup, bit, 24) == kCodebookSync)
            books.push_back (bit);

    if (books.empty())
        return mutateBytes (setup, random, 7);

    const auto book = books[random.below (books.size())];
    static constexpr std::uint32_t dimensions[] = { 0, 0, 1, 2, 0xffff };
    static constexpr std::uint32_t entries[] = { 0, 1, 0xffffff };

    // The dimension field follows the sync at +24, and the entry count follows it at +40.
    if (random.oneIn (2))
        setBitsAt (setup, book + 24, 16, random.oneIn (4) ? (std::uint32_t) random.below (65536) : dimensions[random.below (std::size (dimensions))]);
    else
        setBitsAt (setup, book + 40, 24, random.oneIn (4) ? (std::uint32_t) random.below (1 << 24) : entries[random.below (std::size (entries))]);
}

Bytes OggMutator::mutatePacket (const Bytes& ogg, OggMutation mutation)
{
    // There are no links when the stream does not start with a whole page, and then the input
    // comes back unchanged.
    auto links = readOggLinks (readOggPages (ogg));
    if (links.empty())
        return ogg;

    auto& link = links[random.below (links.size())];
    auto& packets = link.packets;

    if (mutation == OggMutation::audioPackets)
    {
        // Needs at least one packet past the three headers.
        if (packets.size() <= kHeaderPackets)
            return ogg;
        for (auto n = 1 + random.below (3); n > 0; --n)
        {
            auto& packet = packets[kHeaderPackets + random.below (packets.size() - kHeaderPackets)].data;
            for (auto changes = 1 + random.below (3); changes > 0; --changes)
                mutateBytes (packet, random);
        }
    }
    else
    {
        // setupHeader and setupCodebook both pick packet 2.
        const auto index = mutation == OggMutation::identificationHeader ? 0 : mutation == OggMutation::commentHeader ? 1 : 2;
        if (packets.size() <= (std::size_t) index)
            return ogg;
        auto& packet = packets[(std::size_t) index].data;

        if (mutation == OggMutation::identificationHeader)
            mutateIdentification (packet);
        else if (mutation == OggMutation::setupCodebook)
            mutateCodebook (packet);
        else
            mutateBytes (packet, random, random.oneIn (8) ? 0 : 7); // the packet type and "vorbis" rarely
    }

    // Every link, changed or not, is re-paginated and written whole after the one before.
    // Interleaved pages of concurrent streams therefore come out grouped, and bytes after the last
    // whole page are lost.
    Bytes out;
    for (const auto& l : links)
    {
        const auto pages = writeOggPages (paginate (l));
        out.insert (out.end(), pages.begin(), pages.end());
    }
    return out;
}

Bytes OggMutator::mutate (const Bytes& ogg, OggMutation mutation)
{
    auto pages = readOggPages (ogg);
    // With more than three pages this picks from index 2 up, so with 10 pages it picks 2 to 9.
    // Callers check for an empty list first.
    const auto someAudioPage = [&]
    {
        // Past the header pages where there are any.
        return pages.size() > 3 ? 2 + random.below (pages.size() - 2) : random.below (pages.size());
    };

    switch (mutation)
    {
        case OggMutation::identificationHeader:
        case OggMutation::commentHeader:
        case OggMutation::setupHeader:
        case OggMutation::setupCodebook:
        case OggMutation::audioPackets:
            return mutatePacket (ogg, mutation);

        case OggMutation::pageBodyInPlace:
        {
            if (pages.empty())
                return ogg;
            auto& body = pages[random.below (pages.size())].body;
            if (body.empty())
                return ogg;
            auto& b = body[random.below (body.size())];
            // Half the time one bit flips, otherwise the byte is replaced. writeOggPages then
            // recomputes the checksum.
            b = random.oneIn (2) ? (std::uint8_t) (b ^ (1u << random.below (8))) : random.byte();
            return writeOggPages (pages);
        }

        case OggMutation::granulePosition:
        {
            if (pages.empty())
                return ogg;
            static constexpr std::uint64_t granules[] = { 0, 1, 4095, 0x7fffffff, 0xffffffffffffffffull, 0x7fffffffffffffffull };
            auto& page = pages[someAudioPage()];
            // One time in three the granule moves by up to 2^19 either way, with unsigned
            // wraparound; otherwise it takes an edge value.
            page.granule = random.oneIn (3) ? page.granule + random.below (1 << 20) - (1 << 19) : granules[random.below (std::size (granules))];
            return writeOggPages (pages);
        }

        case OggMutation::dropPage:
        case OggMutation::duplicatePage:
        case OggMutation::swapPages:
        {
            if (pages.size() < 2)
                return ogg;
            // Page `a` is chosen past the headers and `b` anywhere. A duplicate keeps its sequence
            // number, and a swap where a equals b changes nothing.
            const auto a = someAudioPage(), b = random.below (pages.size());
            if (mutation == OggMutation::dropPage)
                pages.erase (pages.begin() + (long) a);
            else if (mutation == OggMutation::duplicatePage)
                pages.insert (pages.begin() + (long) b, pages[a]);
            else
                std::swap (pages[a], pages[b]);
            return writeOggPages (pages);
        }

        case OggMutation::flipCapture:
        {
            auto out = ogg;
            if (pages.empty())
                return out;
            // Flips one bit among the four capture bytes at the page's original offset; the stored
            // CRC is left as it was.
            out[pages[someAudioPage()].offset + random.below (4)] ^= (std::uint8_t) (1u << random.below (8));
            return out;
        }

        case OggMutation::cutMidPage:
        {
            if (pages.empty())
                return ogg;
            const auto& page = pages[someAudioPage()];
            // The cut falls strictly inside the page, between offset + 1 and offset + size - 1.
            return Bytes (ogg.begin(), ogg.begin() + (long) (page.offset + 1 + random.below (page.size() - 1)));
        }

        case OggMutation::zeroTail:
        case OggMutation::noiseTail:
        {
            auto out = ogg;
            // Past the end, or over the last part of the stream, as a download that stopped leaves it.
            const auto from = random.oneIn (2) ? out.size() : out.size() - random.below (out.size() / 2 + 1);
            out.resize (std::max (out.size(), from + 1 + random.below (1 << 15)));
            for (auto i = from; i < out.size(); ++i)
                out[i] = mutation == OggMutation::zeroTail ? 0 : random.byte();
            return out;
        }

        case OggMutation::chainedWithItself:
        {
            if (pages.empty())
                return ogg;
            // The new serial is 1 to 1000 above the first page's, so the appended copy reads as a
            // separate link rather than more pages of the first one.
            auto second = withSerial (ogg, pages.front().serial + 1 + (std::uint32_t) random.below (1000));
            auto out = ogg;
            out.insert (out.end(), second.begin(), second.end());
            return out;
        }

        case OggMutation::count: break;
    }
    // `count` lands here and returns the input unchanged.
    return ogg;
}
} // namespace fuzzfiles
