#pragma once

// Premultiplied pixels blended several at a time in 16-bit lanes, with the arithmetic of
// JUCE's PixelARGB::blend per channel, so the pixels match JUCE's one-at-a-time drawing.
#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define VOSK_PIXEL_LANES 1

namespace vosk::pixellanes
{
/** Two pixels' channels (B, G, R, A as 16-bit lanes) laid over two others: each channel is the
    source's plus the pixel's scaled by 256 minus the source's alpha, >> 8. Packing the result
    back to bytes with unsigned saturation gives JUCE's clamp. */
inline __m128i overPair (__m128i source, __m128i pixels) noexcept
{
    auto alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (source, _MM_SHUFFLE (3, 3, 3, 3)), _MM_SHUFFLE (3, 3, 3, 3));
    alpha = _mm_sub_epi16 (_mm_set1_epi16 (256), alpha);
    return _mm_add_epi16 (source, _mm_srli_epi16 (_mm_mullo_epi16 (pixels, alpha), 8));
}

/** The channels scaled by a level of 256 per lane: (level x channel) >> 8, as JUCE's blend with
    an extra alpha scales its source. */
inline __m128i scaled (__m128i channels, __m128i levels) noexcept
{
    return _mm_srli_epi16 (_mm_mullo_epi16 (channels, levels), 8);
}
} // namespace vosk::pixellanes
#endif
