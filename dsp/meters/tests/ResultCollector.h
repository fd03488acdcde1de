/*
 * Ties the subscription and the signal connection to one lifetime, so results gather in delivery
 * order until the collector is destroyed.
 */
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "dsp/meters/MeterResultTransport.h"

namespace MeterTest {

// A subscribed view that copies every delivered result of one delegate.
template <typename R>
struct ResultCollector {
  explicit ResultCollector(DSP::Meter::MeterResultDelegate<R>* d) : sentry(new DSP::Meter::MeterSubscriberSentry(d)) {
    // The handler captures this, so the collector must stay at one address while connected.
    connection = d->GetResultsSignal().connect([this](DSP::Meter::MeterDSPHolder*, const std::vector<R*>& rs) {
      for (R* r : rs) results.push_back(*r);
    });
  }
  const R& Last() const { return results.back(); }

  std::unique_ptr<DSP::Meter::MeterSubscriberSentry> sentry;
  ScopedConnection connection;
  std::vector<R> results;
};

}  // namespace MeterTest
