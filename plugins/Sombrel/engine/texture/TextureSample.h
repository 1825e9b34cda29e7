#pragma once

#include "engine/texture/SampleLoopReader.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The texture layer's loaded sample. The message thread replaces or clears it;
// the audio thread reads it between beginAudioRead() and endAudioRead().
// A replaced buffer is freed only once no render can still be reading it:
// renders are counted, and a buffer that a render may hold waits in a retired
// list until the count shows that render has ended.
class TextureSample
{
public:
    struct Data
    {
        juce::AudioBuffer<float> audio; // 1 or 2 channels
        double fileSampleRate = 44100.0;
        int length = 0;
    };

    TextureSample() = default;
    ~TextureSample(); // the audio thread must have stopped calling in

    // Message thread. Installs decoded audio and its loop (or 0..length when
    // the loop is not valid), retiring the previous buffer.
    void install (std::unique_ptr<Data> data, const juce::String& path, SampleLoopPoints loop);
    void clear();
    // Frees retired buffers that no render can still hold; returns how many remain.
    int releaseRetired();

    // Any thread: clamps into 0..length with start <= end.
    void setLoopPoints (int start, int end);

    // Message thread: shows the installed audio to the caller, under the lock that guards
    // swaps, so it cannot be replaced meanwhile. False (and no call) when nothing is installed.
    bool readInstalled (const std::function<void (const Data&, const juce::String& path)>& reader) const;

    int getLength() const noexcept { return length.load(); }
    juce::String getFilePath() const;
    double getFileSampleRate() const;
    // Changes on every install or clear, so voices can drop stale positions.
    juce::uint32 getGeneration() const noexcept { return generation.load(); }

    // Audio thread: the returned data (possibly null) stays valid until endAudioRead().
    const Data* beginAudioRead() noexcept;
    void endAudioRead() noexcept;
    // True while a render holds data obtained from beginAudioRead().
    bool isAudioReadInFlight() const noexcept { return rendersStarted.load() != rendersEnded.load(); }

    std::atomic<int> loopStart { 0 }, loopEnd { 0 }; // samples; end is the first sample after the loop
    std::atomic<int> loopMode { 1 };                  // 1 forward, 2 ping-pong, 3 reverse
    std::atomic<bool> loaded { false };

    static constexpr int rootNote = 60;

private:
    struct Retired
    {
        std::unique_ptr<Data> data;
        juce::uint64 lastRenderThatMayHoldIt;
    };

    void retire (Data* old);

    std::atomic<Data*> current { nullptr };
    std::atomic<juce::uint64> rendersStarted { 0 }, rendersEnded { 0 };
    std::atomic<int> length { 0 };
    std::atomic<juce::uint32> generation { 0 };

    mutable std::mutex swapMutex; // message-thread callers only; the audio thread never takes it
    juce::String filePath;
    double fileSampleRate = 44100.0;
    std::vector<Retired> retired;
};
