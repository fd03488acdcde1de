#pragma once

#include <memory>

#include "ui/core/Window.h"

namespace UI {

class DIBits;

// Shows over a spectrum which channel of a pair the panel edits: "Mid" or
// "Side" in mid/side mode, "Left" or "Right" in left/right mode, nothing in
// stereo mode. Takes the size of the picture it shows; the owner places it
// after each call. The pictures come from the "... Label Image" properties.
class DynamicMidSideLabel : public Window {
 public:
  DynamicMidSideLabel(Frame* frame, Window* parent, String name);
  ~DynamicMidSideLabel() override;

  // 0 stereo (hidden), 1 mid/side, 2 left/right; other values are stored
  // and change nothing else.
  void setProcessingMode(unsigned int mode);
  void showFirstChannel();
  void showSecondChannel();

  unsigned int getProcessingMode() const { return m_processingMode; }
  bool isFirstChannelSelected() const { return m_firstChannelSelected; }
  const std::shared_ptr<DIBits>& getShownPicture() const { return m_shown; }

  void draw(DrawContext& dc) override;

 private:
  void loadPicture(const char* property, std::shared_ptr<DIBits>& slot);

  std::shared_ptr<DIBits> m_mid;
  std::shared_ptr<DIBits> m_side;
  std::shared_ptr<DIBits> m_right;
  std::shared_ptr<DIBits> m_left;
  std::shared_ptr<DIBits> m_shown;
  unsigned int m_processingMode = 0;
  bool m_firstChannelSelected = false;
};

}  // namespace UI
