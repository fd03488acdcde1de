#pragma once

// The audio canvas and its scales, as the styled rulers and the styled
// filter curve use them.
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/DelayScale.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/PhaseScale.h"
