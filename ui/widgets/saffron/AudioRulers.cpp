/*
 * Keeps the labels and tick positions of the audio canvas's rulers. Labels are pairs of text
 * windows, a caption and its shadow, whose colours and shadow visibility come from the ruler's
 * members through applyLabelColors. Changing those members has no effect on existing labels until
 * rebuild, a palette change or a further label runs it again.
 */
#include "ui/widgets/saffron/AudioRulers.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/widgets/Text.h"

namespace UI {

AudioRuler::AudioRuler(AudioCanvas* canvas, Frame* frame, Window* parent, String name,
                       const checked_value<unsigned int>& labelFont)
    : Window(frame, parent, std::move(name)), m_pAudioCanvas(canvas), m_labelFont(labelFont) {
  m_pUnitLabel = createText(frame, this, String("Unit Label"));
  m_pUnitLabel->setFont(labelFont);
}

AudioRuler::~AudioRuler() = default;

void AudioRuler::addValueLabel(const String& text, int position) {
  // The shadow first, so that the label is drawn over it.
  Text* shadow = createText(m_pFrame, this, String("Shadow"));
  // The shadow already exists here, since creating both inside the braces would make the caption
  // first and put the shadow on top.
  ValueLabel label{createText(m_pFrame, this, String("Label")), shadow};
  for (Text* t : {label.shadow, label.text}) {
    t->setFont(m_labelFont);
    t->setText(text);
  }
  // The shadow sits one pixel right and down: position 40 puts the caption at (0, 40) and the
  // shadow at (1, 41).
  label.text->setPosition(0, position);
  label.shadow->setPosition(1, position + 1);
  m_labels.push_back(label);
  // Runs after the push, because only labels already in the list are coloured.
  applyLabelColors();
}

// Replaces both tick lists outright, so an empty vector clears that kind of tick.
void AudioRuler::setTicks(std::vector<int> major, std::vector<int> minor) {
  m_majorTicks = std::move(major);
  m_minorTicks = std::move(minor);
  invalidate();
}

void AudioRuler::applyLabelColors() {
  for (const ValueLabel& label : m_labels) {
    label.text->setProperty<unsigned int>("Color", m_uLabelColor);
    label.shadow->setProperty<unsigned int>("Color", m_uLabelShadowColor);
    label.shadow->setVisible(m_bShadowsVisible);
  }
}

void AudioRuler::rebuild() {
  ++m_nRebuilds;
  applyLabelColors();
  invalidate();
}

void AudioRuler::onPaletteChanged() { applyLabelColors(); }

MagRuler::MagRuler(AudioCanvas* canvas, Frame* frame, Window* parent, String name, MagScale* scale,
                   bool colourStrip, int thickness, bool rightSide, bool drawBackground, bool translucent,
                   bool preRenderedLabels, const checked_value<unsigned int>& labelFont)
    : AudioRuler(canvas, frame, parent, std::move(name), labelFont),
      m_pScale(scale),
      m_bColourStrip(colourStrip),
      m_bRightSide(rightSide),
      m_bDrawBackground(drawBackground),
      m_bTranslucent(translucent),
      m_bPreRenderedLabels(preRenderedLabels) {
  // The ruler stands upright, so its thickness is its width.
  setFixedWidth(thickness);
}

void MagRuler::setRows(std::vector<float> major, std::vector<float> minor) {
  m_majorRows = std::move(major);
  m_minorRows = std::move(minor);
  invalidate();
}

}  // namespace UI
