#pragma once

#include <functional>
#include <iterator>
#include <map>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/Trackable.h"
#include "app/clips/ClipController.h"

namespace UI {

// One connection per track to the signal that tells a track has gone (it is
// closed when the project removes it or a resampled copy replaces it). A
// track destroyed with its signal frees its place, so a later track at the
// same address is watched again.
class TrackWatch {
 public:
  void watch(Controller::ClipController* track, const Trackable* receiver, std::function<void()> onRemoved) {
    for (auto it = m_connections.begin(); it != m_connections.end();)
      it = it->second.connected() ? std::next(it) : m_connections.erase(it);
    if (!track || m_connections.count(track)) return;
    m_connections[track] = track->closedSignal.connect(receiver, std::move(onRemoved));
  }
  size_t size() const { return m_connections.size(); }

 private:
  std::map<const Controller::ClipController*, SignalConnection> m_connections;
};

}  // namespace UI
