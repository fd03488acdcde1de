#pragma once

namespace UI {

// Counts the draws under way in any frame, and the passes that make them
// (UI thread): a draw is not started from inside another.
class DrawingScope {
 public:
  DrawingScope() { ++s_nDepth; }
  ~DrawingScope() { --s_nDepth; }
  DrawingScope(const DrawingScope&) = delete;
  DrawingScope& operator=(const DrawingScope&) = delete;
  static bool active() { return s_nDepth > 0; }

 private:
  inline static int s_nDepth = 0;
};

}  // namespace UI
