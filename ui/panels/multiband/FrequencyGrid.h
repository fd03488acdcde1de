#pragma once

// Marks a fixed set of frequencies across a frequency axis: a faint vertical
// line, or the grid image, at each frequency's pixel on a frequency scale.
#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

namespace UI {

class DIBits;
class FreqScale;

class FrequencyGrid : public Window {
 public:
  FrequencyGrid(Frame* frame, Window* parent, String name);
  ~FrequencyGrid() override;

  // Stores the scale (not owned; it must outlive the grid), repaints the
  // grid whenever its range or law changes, and repaints now. A later call
  // replaces the earlier scale and its connection.
  void SetFrequencyScale(FreqScale* scale);
  // Does not repaint.
  void setFrequencies(std::vector<float> frequencies);

  void draw(DrawContext& dc) override;

  FreqScale* getFrequencyScale() const { return m_scale; }
  const std::vector<float>& getFrequencies() const { return m_frequencies; }
  const std::shared_ptr<DIBits>& getGridImage() const { return m_gridImage; }

 private:
  void onGridImageChanged();

  FreqScale* m_scale = nullptr;
  std::vector<float> m_frequencies;
  std::shared_ptr<DIBits> m_gridImage;
  ScopedConnection m_scaleConnection;
};

}  // namespace UI
