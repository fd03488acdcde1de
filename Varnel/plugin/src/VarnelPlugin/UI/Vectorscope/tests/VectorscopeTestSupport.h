/*
 * Builds the elements a vectorscope reads, hands out views on them and feeds those views hand-made
 * records through a direct call, with no streamer involved. A test sets parameters, makes a view
 * with scope(), lays it out, delivers records and looks at the cells they lit. Views keep using
 * the fixture's elements and services, so a view must be gone before those are replaced or
 * destroyed.
 */
#pragma once

// A vectorscope on a headless frame with its root and phase elements at
// 44100 Hz, and records made from given samples.

#include <memory>
#include <utility>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/PhaseMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Varnel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Vectorscope/Vectorscope.h"
#include "tests/support/TestElementHost.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace vectorscope_test {

// Tests write these fields after a view is made, and the view sees the new values the next time it
// asks.
struct Services : UI::Varnel::VectorscopeHost {
  float sampleRate() override { return rate; }
  int transportState() override { return transport; }
  bool isProcessing() override { return processing; }
  float rate = 44100.0f;
  int transport = 0;
  bool processing = true;
};

class ScopeFixture : public widget_test::WidgetFixture {
 protected:
  typedef UI::Varnel::Vectorscope Vectorscope;
  typedef DSP::Varnel::Varnel Root;

  ScopeFixture() { makeRoot(2); }
  ~ScopeFixture() override {
    // The views go before the elements they watch.
    while (root->getChildCount()) delete root->getChild(0);
  }

  // Replaces both elements, so the views on the old ones are deleted first and pointers from
  // earlier scope() calls become invalid. Parameters set before the call are lost with the old
  // root element.
  void makeRoot(unsigned channels) {
    while (root->getChildCount()) delete root->getChild(0);
    const DSP::ChannelConfig config = DSP::ChannelConfigForChannelCount(channels);
    global.reset(new Root(&host, config, 44100.0f));
    phase.reset(new Ormelin::DSP::Meter::Phase::Phase(&host, config, String("Phase"), 44100.0f));
    this->channels = channels;
  }
  Vectorscope* scope() {
    return new Vectorscope(frame, root, "Vectorscope", services, nullptr, global.get(), phase.get());
  }
  void setMode(unsigned mode) { global->SetEnumParam(DSP::kUIThread, Root::kVectorscopeMode, mode); }
  void setHistory(bool on) { global->SetBoolParam(DSP::kUIThread, Root::kVectorscopeHistory, on); }
  void setAutoNormalize(bool on) { global->SetBoolParam(DSP::kUIThread, Root::kVectorscopeAutoNormalize, on); }
  void setDetection(unsigned method) {
    global->SetEnumParam(DSP::kUIThread, Root::kVectorscopeDetectionMethod, method);
  }

  // A record of `frames` frames: the samples given, then the last pair
  // repeated.
  Vectorscope::StreamerResult* record(std::vector<float> l, std::vector<float> r, unsigned frames = 512) {
    auto* result = new Vectorscope::StreamerResult;
    result->frames = int32_t(frames);
    // An empty list becomes silence, and a list longer than `frames` is cut. One pair {0.5}, {0.5}
    // becomes 512 equal pairs, which all land on the same cell.
    l.resize(frames, l.empty() ? 0.0f : l.back());
    r.resize(frames, r.empty() ? 0.0f : r.back());
    result->channels = {std::move(l), std::move(r)};
    // The fixture owns the record, so the returned pointer stays valid until the test ends.
    records.emplace_back(result);
    return result;
  }
  Vectorscope::StreamerResult* monoRecord(std::vector<float> l, unsigned frames = 512) {
    auto* result = new Vectorscope::StreamerResult;
    result->frames = int32_t(frames);
    l.resize(frames, l.empty() ? 0.0f : l.back());
    result->channels = {std::move(l)};
    records.emplace_back(result);
    return result;
  }
  void deliver(Vectorscope* v, std::vector<Vectorscope::StreamerResult*> batch) { v->onResults(nullptr, batch); }

  // The lit cells (row, column), row by row.
  static std::vector<std::pair<int, int>> litCells(const Vectorscope* v) {
    std::vector<std::pair<int, int>> lit;
    for (int row = 0; row < v->intensityRows(); ++row)
      for (int column = 0; column < v->intensityColumns(); ++column)
        if (v->cell(row, column) != 0.0f) lit.emplace_back(row, column);
    return lit;
  }

  // Declared before the elements built on it, so it is destroyed after them.
  TestSupport::TestElementHost host{String("Vectorscope test"), 4096};
  std::unique_ptr<Root> global;
  std::unique_ptr<Ormelin::DSP::Meter::Phase::Phase> phase;
  unsigned channels = 2;
  Services services;
  std::vector<std::unique_ptr<Vectorscope::StreamerResult>> records;
};

}  // namespace vectorscope_test
