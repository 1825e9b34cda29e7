#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace testsupport
{
constexpr juce::uint64 fnv1aSeed = 1469598103934665603ull;

/** 64-bit FNV-1a over the bytes, continuing from `hash` so pieces can be chained. Unsigned, so
    the multiplication wraps as the algorithm means it to. */
inline juce::uint64 fnv1aHash (const void* data, size_t numBytes, juce::uint64 hash = fnv1aSeed) noexcept
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    for (size_t i = 0; i < numBytes; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}
} // namespace testsupport
