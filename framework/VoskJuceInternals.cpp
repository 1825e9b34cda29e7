/*
 * A process-wide switch, kept in relaxed order because it guards no other data, and gated by the
 * compile-time JUCE check.
 */
#include "framework/VoskJuceInternals.h"

#include <atomic>

namespace vosk
{
namespace
{
std::atomic<bool> internalsWanted { true };
} // namespace

bool readsJuceInternals() noexcept
{
    return VOSK_KNOWN_JUCE_INTERNALS && internalsWanted.load (std::memory_order_relaxed);
}

void setReadsJuceInternals (bool shouldRead) noexcept
{
    internalsWanted.store (shouldRead, std::memory_order_relaxed);
}
} // namespace vosk
