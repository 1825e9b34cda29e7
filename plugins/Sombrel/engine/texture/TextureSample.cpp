/*
 * Holds the sample buffer behind an atomic pointer, which the message thread swaps and the audio
 * thread loads between beginAudioRead() and endAudioRead(). Those calls bump two counters. When a
 * buffer is swapped out, it is stored with the started count read at that moment. It is deleted
 * only once the ended count reaches that number, so a render that could still hold it has
 * finished. Example: the buffer is retired at started=10 while ended=9, and it is freed on the
 * first retire() after ended becomes 10.
 */
#include "engine/texture/TextureSample.h"

#include <algorithm>

TextureSample::~TextureSample()
{
    delete current.exchange (nullptr);
}

void TextureSample::install (std::unique_ptr<Data> data, const juce::String& path, SampleLoopPoints loop)
{
    jassert (data != nullptr && data->length > 0);
    const std::lock_guard<std::mutex> lock (swapMutex);

    const int newLength = data->length;
    fileSampleRate = data->fileSampleRate;
    filePath = path;

    // An invalid loop, or one past the new buffer, falls back to the full range and stores loop
    // mode 0; a valid loop stores mode 1.
    const bool valid = loop.isValid() && loop.end <= newLength;

    // Renders clamp the loop to the buffer they hold, so the order of these stores is free.
    retire (current.exchange (data.release()));
    length.store (newLength);
    loopStart.store (valid ? loop.start : 0);
    loopEnd.store (valid ? loop.end : newLength);
    loopMode.store (valid ? 1 : 0);
    loaded.store (true);
    // The generation bump tells voices that their positions refer to an older buffer.
    generation.fetch_add (1);
}

void TextureSample::clear()
{
    const std::lock_guard<std::mutex> lock (swapMutex);
    loaded.store (false);
    length.store (0);
    retire (current.exchange (nullptr));
    filePath.clear();
    generation.fetch_add (1);
}

void TextureSample::retire (Data* old)
{
    if (old != nullptr)
        retired.push_back ({ std::unique_ptr<Data> (old), rendersStarted.load() });

    // Every call, including one with null, sweeps the list and frees entries whose renders have
    // all ended.
    retired.erase (std::remove_if (retired.begin(), retired.end(),
                                   [ended = rendersEnded.load()] (const Retired& r)
                                   { return ended >= r.lastRenderThatMayHoldIt; }),
                   retired.end());
}

int TextureSample::releaseRetired()
{
    const std::lock_guard<std::mutex> lock (swapMutex);
    retire (nullptr);
    return (int) retired.size();
}

void TextureSample::setLoopPoints (int start, int end)
{
    // Clamps against the length at the time of the call, outside the lock.
    const int len = length.load();
    const int s = juce::jlimit (0, len, start);
    loopStart.store (s);
    loopEnd.store (juce::jlimit (s, len, end));
}

bool TextureSample::readInstalled (const std::function<void (const Data&, const juce::String& path)>& reader) const
{
    const std::lock_guard<std::mutex> lock (swapMutex);
    const auto* data = current.load();

    if (data == nullptr)
        return false;

    reader (*data, filePath);
    return true;
}

juce::String TextureSample::getFilePath() const
{
    const std::lock_guard<std::mutex> lock (swapMutex);
    return filePath;
}

double TextureSample::getFileSampleRate() const
{
    const std::lock_guard<std::mutex> lock (swapMutex);
    return fileSampleRate;
}

const TextureSample::Data* TextureSample::beginAudioRead() noexcept
{
    // Counting before the load means any render that may see the old pointer has already been
    // counted when install() or clear() reads rendersStarted after its exchange.
    rendersStarted.fetch_add (1);
    return current.load();
}

void TextureSample::endAudioRead() noexcept
{
    rendersEnded.fetch_add (1);
}
