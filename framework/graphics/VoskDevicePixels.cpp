/*
 * Hands back the software renderer's target image, its translation offset and its rectangle-list
 * clip behind a juce::Graphics, but only when built against the known JUCE internals and
 * readsJuceInternals() agrees at run time; in every other case it returns nothing.
 */
#include "framework/graphics/VoskDevicePixels.h"

#include "framework/VoskJuceInternals.h"

namespace vosk
{
#if VOSK_KNOWN_JUCE_INTERNALS
namespace
{
using RendererState = juce::RenderingHelpers::SoftwareRendererSavedState;

// JUCE keeps the renderer's state stack protected; a pointer to that member, taken through a
// derived class, reads it without copying or changing anything.
struct RendererAccess : juce::LowLevelGraphicsSoftwareRenderer
{
    static RendererState* stateOf (juce::LowLevelGraphicsSoftwareRenderer& renderer)
    {
        constexpr auto stackMember = &RendererAccess::stack;
        return (renderer.*stackMember).operator->();
    }
};

std::optional<DevicePixels> readRendererState (juce::Graphics& g)
{
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());

    if (renderer == nullptr)
        return {};

    auto* state = RendererAccess::stateOf (*renderer);

    // Any scale or rotation, or a missing clip, would make writing pixels directly differ from
    // drawing.
    if (state == nullptr || ! state->transform.isOnlyTranslated || state->clip == nullptr)
        return {};

    auto* rectangles = dynamic_cast<RendererState::RectangleListRegionType*> (state->clip.get());
    const auto format = state->image.getFormat();

    // Other clip kinds, such as the edge tables paths produce, and other image formats are
    // refused.
    if (rectangles == nullptr || (format != juce::Image::RGB && format != juce::Image::ARGB))
        return {};

    return DevicePixels { state->image, state->transform.offset, rectangles->clip };
}
} // namespace
#endif

std::optional<DevicePixels> findDevicePixels (juce::Graphics& g)
{
   #if VOSK_KNOWN_JUCE_INTERNALS
    if (readsJuceInternals())
        return readRendererState (g);
   #endif

    // Keeps the parameter from warning when the internals branch is compiled out.
    juce::ignoreUnused (g);
    return {};
}
} // namespace vosk
