#pragma once

#include "TsBase/Util/CheckedValue.h"

namespace UI {

// Implemented by a frame that knows whether its plug-in processes audio.
// Views ask their frame through a cast; a frame without the interface, or
// an unset answer, means the question does not apply.
class ProcessingState {
 public:
  virtual ~ProcessingState() = default;
  // True while audio was processed recently; unset when unknown.
  virtual checked_value<bool> isProcessing() const = 0;
};

}  // namespace UI
