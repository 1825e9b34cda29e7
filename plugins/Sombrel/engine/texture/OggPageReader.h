#pragma once

#include <juce_core/juce_core.h>

#include <ogg/ogg.h>

// The whole pages of an Ogg file with a right checksum, in order from its start, found as
// libogg finds them: damage between two pages is skipped, as libvorbis and other players
// skip it, so what a decoder of the same bytes sees is what this reader sees. One linear
// pass, bounded: a search that skips more than kMaxBytesSkippedAtOnce gives up (a tail of
// zeros or of another file is not this stream's), and so does a walk that has checked more
// than kMaxFalsePageBytes of pages whose checksum was wrong.
class OggPageReader
{
public:
    static constexpr juce::int64 kMaxBytesSkippedAtOnce = (juce::int64) 16 << 20;
    static constexpr juce::int64 kMaxFalsePageBytes = (juce::int64) 64 << 20;

    // Reads `source` from its start up to `end`; the stream is only borrowed.
    OggPageReader (juce::InputStream& source, juce::int64 end);
    ~OggPageReader();

    // The next page, valid until the next call; false at the end or where the walk gave up.
    bool next (ogg_page& page);

    // Where the page last returned starts and ends in the file, and how many damaged bytes
    // were skipped just before it.
    juce::int64 pageStart() const noexcept { return lastPageStart; }
    juce::int64 pageEnd() const noexcept { return lastPageEnd; }
    juce::int64 skippedBeforePage() const noexcept { return skippedBeforeLastPage; }

private:
    juce::InputStream& in;
    const juce::int64 end;
    ogg_sync_state sync;
    juce::int64 readPosition = 0, syncPosition = 0;
    juce::int64 lastPageStart = 0, lastPageEnd = 0, skippedBeforeLastPage = 0, skipping = 0;
    juce::int64 falsePageBytes = 0;

    JUCE_DECLARE_NON_COPYABLE (OggPageReader)
};
