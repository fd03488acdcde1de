#include "Varnel/plugin/src/VarnelPlugin/UI/Editor/StandInPanels.h"

namespace UI {

namespace {
checked_value<int> px(int v) { return checked_value<int>(v); }
}  // namespace

SpectrumPanel::SpectrumPanel(Frame* frame, Window* parent, String name, Plugin*, DSP::HudState::HudState*)
    : Panel(frame, parent, std::move(name), String("Spectrum Analyzer"), nullptr, nullptr, px(150), px(80),
            checked_value<int>(), checked_value<int>()) {}

}  // namespace UI
