#pragma once

// Counts heap allocations made by the current thread while a ScopedAllocationCount is alive.
// The test binary replaces the global operator new and interposes malloc and friends, so
// allocations through JUCE's HeapBlock are seen as well as those through new.
namespace testsupport
{
long allocationsOnThisThread() noexcept;

/** False in sanitizer builds, where the allocator is left to the sanitizer and nothing is counted. */
bool allocationCountingAvailable() noexcept;

class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;
    ~ScopedAllocationCount();
    long count() const noexcept;

private:
    long start;
    bool wasCounting;
};
} // namespace testsupport
