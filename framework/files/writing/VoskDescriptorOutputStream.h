#pragma once

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_MAC
namespace vosk
{
/** Writes straight to an open file descriptor, which it does not own, and keeps the first
    failure with its reason. Every write is checked to its last byte: JUCE's FileOutputStream
    takes a short write on a full disk without a word. A failed stream writes nothing more. */
class DescriptorOutputStream final : public juce::OutputStream
{
public:
    explicit DescriptorOutputStream (int openDescriptor) : descriptor (openDescriptor) {}

    bool write (const void* data, size_t numBytes) override;
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override { return position; }
    void flush() override {}

    /** Ok until a write or a seek failed; then why. */
    juce::Result getStatus() const { return status; }

    /** One past the furthest byte written: the size the file must have. */
    juce::int64 getEnd() const { return end; }

private:
    const int descriptor;
    juce::int64 position = 0, end = 0;
    juce::Result status = juce::Result::ok();

    JUCE_DECLARE_NON_COPYABLE (DescriptorOutputStream)
};
} // namespace vosk
#endif
