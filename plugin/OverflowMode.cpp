/*
 * Turns an overflow mode into two mixer settings, edge handling first and soft clip second, each
 * followed by a version increment.
 */
#include "plugin/OverflowMode.h"

#include "dsp/LaneMixer.h"

void applyTableMode(dsp_core::LaneMixer& mixer, OverflowMode mode)
{
    const auto table = tableModeFor(mode);
    mixer.setExtrapolationMode(table.extrapolationMode);
    mixer.incrementVersionIfNotBatching();
    mixer.setSoftClipEnabled(table.softClipEnabled);
    mixer.incrementVersionIfNotBatching();
}
