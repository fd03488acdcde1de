#pragma once

// One crossover of the crossover editor: a one-pixel vertical line under a
// round dot, with the frequency as a small text field at its top (or
// bottom). It takes no mouse input; its owner places, drags and feeds it,
// and turns the text committed in the field into a new cutoff.
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

namespace UI {

class SaffronEditBox;

class CrossoverDivider : public Window {
 public:
  static constexpr int kWidth = 45;
  static constexpr int kFieldHeight = 12;

  CrossoverDivider(Frame* frame, Window* parent, const String& name);
  ~CrossoverDivider() override;

  // Stores the frequency (Hz) and writes its readout into the field.
  void setFrequency(float hz);
  float getFrequency() const { return frequency; }
  // The frequency at the press that began a drag; kept for the owner.
  void setDragStartFrequency(float hz) { dragStartFrequency = hz; }
  float getDragStartFrequency() const { return dragStartFrequency; }

  // The readout of a frequency: the whole number below 1000 Hz, else three
  // digits with a "k" ("1.23k", "12.3k"); the pattern follows the rounded value.
  static String readoutText(float hz);

  SaffronEditBox* getFrequencyField() const { return frequencyField; }
  unsigned int getLineColor() const { return lineColor; }
  bool isTextOnTop() const { return textOnTop; }
  int getTextMargin() const { return textMargin; }

  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  // F2 and the keypad's Enter open the field's editor.
  bool onKeyDown(unsigned key, unsigned modifiers, bool isRepeat) override;

  // The text committed in the field, as typed.
  Signal<String> frequencyTextEntered;

 private:
  unsigned int lineColor = 0;
  SaffronEditBox* frequencyField = nullptr;
  int textMargin = 0;
  bool textOnTop = true;
  float frequency = 0.0f;
  float dragStartFrequency = 0.0f;
};

}  // namespace UI
