#pragma once

#include "TsBase/Util/Signal.h"
#include "ui/widgets/sliders/ScrubText.h"

namespace UI {

class Font;
class Text;

// The styled look's numeric readout: the framework scrub text drawn in
// palette colours, with an optional caption beside it (in its parent), a
// units text after the number, values of a thousand and more optionally
// abbreviated with "k", and a size that follows its content.
class SaffronScrubText : public ScrubText {
 public:
  SaffronScrubText(Frame* frame, Window* parent, String name, Controller::FloatParam* param);
  SaffronScrubText(Frame* frame, Window* parent, String name, const String& keyPath);
  ~SaffronScrubText() override;

  // Width: the readout and units texts and the units gap; height: the
  // readout font's line. Position kept.
  virtual void sizeToContent();

  Text* getLabel() const { return m_pLabel; }
  Text* getUnitsLabel() const { return m_pUnitsLabel; }
  unsigned int getTextColor() const { return m_uTextColor; }

  void OnLayoutLoaded() override;
  void draw(DrawContext& dc) override;
  void onEnabledChanged(bool enabled) override;
  void layoutChildren() override;
  void onPaletteChanged() override;
  void updateReadout() override;

 protected:
  // The readout as shown, with "k" after abbreviated thousands: an editor
  // opened on it and accepted unchanged keeps the thousands.
  String inlineEditText() const;
  // The text shown for a value of a thousand or more while abbreviating
  // ("1.23", "12.3", whole thousands from six digits on).
  static String abbreviatedText(float value);
  Font* readoutFont() const;

  unsigned int m_uTextColor = 0;
  Text* m_pLabel = nullptr;
  Text* m_pUnitsLabel = nullptr;
  int m_nUnitsXOffset = 0;
  int m_nUnitsYOffset = 0;
  int m_nLabelXOffset = 0;
  int m_nLabelYOffset = 0;
  bool m_bPaletteColorForUnits = true;
  bool m_bAbbreviateThousands = false;
  bool m_bShowsThousands = false;

 private:
  void init();
  Text* makeText(Window* parent, const char* suffix, Text** slot);
};

}  // namespace UI
