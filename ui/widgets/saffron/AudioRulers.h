#pragma once

// The audio canvas's rulers that the styled rulers derive from.
#include "ui/views/audio-canvas/DelayRuler.h"
#include "ui/views/audio-canvas/FreqRuler.h"
#include "ui/views/audio-canvas/MagRuler.h"
#include "ui/views/audio-canvas/PhaseRuler.h"
#include "ui/widgets/saffron/AudioScales.h"
