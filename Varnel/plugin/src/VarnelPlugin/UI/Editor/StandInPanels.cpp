/*
 * Gives the framed base panel its title and its minimum size, 200 by 150 or 150 by 80, and counts
 * the spectrogram's changes between suspended and running.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Editor/StandInPanels.h"

namespace UI {

namespace {
checked_value<int> px(int v) { return checked_value<int>(v); }
}  // namespace

SpectrogramPanel::SpectrogramPanel(Frame* frame, Window* parent, String name, DSP::Varnel::Varnel*,
                                   DSP::ElementDispatcher*, DSP::HudState::HudState*, Util::ConfigFile*)
    : Panel(frame, parent, std::move(name), String("Spectrogram"), nullptr, nullptr, px(200), px(150),
            checked_value<int>(), checked_value<int>()) {}

void SpectrogramPanel::setSuspended(bool suspended) {
  if (suspended == m_bSuspended) return;
  m_bSuspended = suspended;
  // One change raises one counter: from the initial false, the calls true, true, false leave one
  // suspend and one resume.
  ++(suspended ? m_uSuspends : m_uResumes);
}

SpectrumPanel::SpectrumPanel(Frame* frame, Window* parent, String name, Plugin*, DSP::HudState::HudState*)
    : Panel(frame, parent, std::move(name), String("Spectrum Analyzer"), nullptr, nullptr, px(150), px(80),
            checked_value<int>(), checked_value<int>()) {}

}  // namespace UI
