/*
 * Holds the seven fixed rows of the modal material table and returns one by index; any index
 * outside the table reads the first row.
 */
#include "engine/strings/ModalMaterials.h"

namespace
{
// In each row, modeCount equals the number of ratios, amplitudes and decay factors listed. The
// entries left unlisted up to maxModes are zero by aggregate initialisation, and
// ModalResonator::updateModes reads none past modeCount. The trailing values follow
// ModalMaterialRow's order: pluck position, body Hz, body Q, body gain in dB and companion detune
// in cents.
constexpr ModalMaterialRow modalMaterials[numModalMaterials] = {
    { "Plain", 5,
      { 1.0f, 3.93f, 9.46f, 16.7f, 25.6f },
      { 1.0f, 0.35f, 0.12f, 0.05f, 0.02f },
      { 1.0f, 0.6f, 0.4f, 0.28f, 0.2f },
      0.45f, 520.0f, 0.8f, 4.0f, 0.0f },
    { "Nylon", 6,
      { 1.0f, 3.98f, 9.6f, 16.8f, 25.4f, 35.0f },
      { 1.0f, 0.5f, 0.25f, 0.12f, 0.06f, 0.03f },
      { 1.0f, 0.85f, 0.7f, 0.55f, 0.42f, 0.32f },
      0.32f, 2600.0f, 0.7f, 3.0f, 3.0f },
    { "Gut", 6,
      { 1.0f, 2.4f, 4.5f, 6.8f, 9.4f, 12.3f },
      { 1.0f, 0.6f, 0.4f, 0.25f, 0.15f, 0.08f },
      { 1.0f, 0.8f, 0.65f, 0.5f, 0.4f, 0.3f },
      0.18f, 3200.0f, 1.0f, 5.0f, 6.0f },
    { "Steel", 7,
      { 1.0f, 2.0f, 2.4f, 3.0f, 4.5f, 5.33f, 6.67f },
      { 1.0f, 0.7f, 0.5f, 0.5f, 0.3f, 0.25f, 0.15f },
      { 1.0f, 0.9f, 0.85f, 0.8f, 0.6f, 0.5f, 0.4f },
      0.14f, 1400.0f, 0.9f, 3.0f, 12.0f },
    { "Bronze", 8,
      { 1.0f, 1.59f, 2.14f, 2.3f, 2.65f, 2.92f, 3.16f, 3.5f },
      { 1.0f, 0.7f, 0.5f, 0.45f, 0.35f, 0.3f, 0.22f, 0.18f },
      { 1.0f, 0.55f, 0.4f, 0.38f, 0.3f, 0.26f, 0.22f, 0.18f },
      0.28f, 180.0f, 0.9f, 5.0f, 0.0f },
    { "Crystal", 6,
      { 1.0f, 3.0f, 5.0f, 7.0f, 9.0f, 11.0f },
      { 1.0f, 0.5f, 0.3f, 0.2f, 0.13f, 0.08f },
      { 1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f },
      0.4f, 900.0f, 1.2f, 4.0f, 0.0f },
    { "Felt", 12,
      { 1.0f, 1.7f, 2.3f, 2.9f, 3.6f, 4.2f, 5.1f, 6.3f, 7.4f, 8.8f, 10.2f, 12.1f },
      { 1.0f, 0.8f, 0.7f, 0.65f, 0.6f, 0.55f, 0.5f, 0.45f, 0.4f, 0.35f, 0.3f, 0.25f },
      { 1.0f, 0.95f, 0.9f, 0.88f, 0.85f, 0.82f, 0.8f, 0.77f, 0.74f, 0.7f, 0.66f, 0.6f },
      0.2f, 4200.0f, 0.5f, 2.0f, 8.0f },
};
} // namespace

const ModalMaterialRow& getModalMaterialRow (int materialIndex) noexcept
{
    // This is a bounds check, not a clamp: -1 and 7 both read Plain rather than the nearest row.
    return modalMaterials[(materialIndex >= 0 && materialIndex < numModalMaterials) ? materialIndex : 0];
}
