#include "engine/texture/OggPageReader.h"

namespace
{
constexpr int kPageHeaderBytes = 27;
constexpr int kReadBytes = 1 << 16;

// What a page header at `page` claims the whole page takes, or 0 when it is not a page header
// or not all of its lacing is at hand.
juce::int64 claimedPageBytes (const unsigned char* page, long available)
{
    if (available < kPageHeaderBytes || std::memcmp (page, "OggS", 4) != 0 || available < kPageHeaderBytes + page[26])
        return 0;

    juce::int64 bytes = kPageHeaderBytes + page[26];
    for (int i = 0; i < page[26]; ++i)
        bytes += page[kPageHeaderBytes + i];
    return bytes;
}
} // namespace

OggPageReader::OggPageReader (juce::InputStream& source, juce::int64 endToUse)
    : in (source), end (endToUse)
{
    ogg_sync_init (&sync);
    in.setPosition (0);
}

OggPageReader::~OggPageReader()
{
    ogg_sync_clear (&sync);
}

bool OggPageReader::next (ogg_page& page)
{
    for (;;)
    {
        const auto* at = sync.data != nullptr ? sync.data + sync.returned : nullptr;
        const long available = sync.fill - sync.returned;
        const auto claimed = at != nullptr ? claimedPageBytes (at, available) : 0;
        const auto result = ogg_sync_pageseek (&sync, &page);

        if (result > 0)
        {
            lastPageStart = syncPosition;
            lastPageEnd = syncPosition + result;
            skippedBeforeLastPage = skipping;
            skipping = 0;
            syncPosition = lastPageEnd;
            return true;
        }

        if (result < 0)
        {
            // A page header whose page failed its checksum was checked in full before it was
            // skipped: that work is what a file of false headers could multiply.
            if (claimed > 0)
                falsePageBytes += claimed;

            syncPosition -= result;
            skipping -= result;

            if (skipping > kMaxBytesSkippedAtOnce || falsePageBytes > kMaxFalsePageBytes)
                return false;
            continue;
        }

        const auto wanted = (int) juce::jmin ((juce::int64) kReadBytes, end - readPosition);
        if (wanted <= 0)
            return false;

        auto* buffer = ogg_sync_buffer (&sync, wanted);
        const int got = buffer != nullptr ? in.read (buffer, wanted) : 0;
        if (got <= 0)
            return false;

        ogg_sync_wrote (&sync, got);
        readPosition += got;
    }
}
