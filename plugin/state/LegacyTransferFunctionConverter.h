#pragma once

#include "dsp/LaneMixer.h"

#include <juce_data_structures/juce_data_structures.h>

namespace plugin_core
{
// Reads the single-curve state of older versions ("LayeredTransferFunction": one curve
// table, optional spline anchors and a list of harmonic amplitudes) into lanes.
//
// Lane 0 becomes the stored curve (a spline lane when the tree has a "SplineLayer", else
// a harmonic-type lane holding the table, or tanh(2x) without one) weighted by the first
// coefficient. The harmonics follow the editing mode the state was saved with: Harmonic
// mode gives lanes 1..20 with the odd harmonics 1..39 (odd symmetry) or lanes 1..40 with
// harmonics 1..40, weighted by the coefficients; any other mode gives lanes 1..10 with the
// odd harmonics 1..19 at weight 0.
//
// The tree comes from a host project: the table may have any size or be no block, the
// coefficients may be no array or hold other values (read as 0), and anchors whose x or y
// is not a finite number are dropped.
struct LegacyTransferFunctionConverter
{
    static const juce::Identifier kTreeType; // "LayeredTransferFunction"

    // Replaces every lane of the mixer; publishes once, or records the change in the
    // mixer's open batch. Message thread. False, with the mixer untouched, for a tree of
    // another type.
    static bool apply(const juce::ValueTree& tree, int editingMode, dsp_core::LaneMixer& mixer);
};
} // namespace plugin_core
