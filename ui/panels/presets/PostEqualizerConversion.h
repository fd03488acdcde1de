#pragma once

#include "PluginCore/Preset/PresetData.h"

namespace UI {

// Why a settings record was or was not turned into a post-equalizer one.
enum class PostEqualizerConversion {
  Converted,
  NotAnEqualizerPreset,  // "EQ" off or missing
  MissingEntry,          // no extra bytes for "Equalizer" (or "Post Equalizer")
  KindMismatch,          // a "Post Equalizer" value of another kind
};

// Moves the equalizer's values and state block of a settings record to the
// post equalizer and makes the record a post-equalizer ("EQ2") one. The
// record is changed only when the result is Converted.
PostEqualizerConversion convertToPostEqualizer(Preset::PresetData& data);

}  // namespace UI
