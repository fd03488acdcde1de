#pragma once

namespace UI {

// The main window's view of the engine's transport, read by the track area.
struct TransportState {
  bool playing = false;
};

}  // namespace UI
