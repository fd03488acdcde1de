#include "dsp/blocks/Enveloper.h"

#include <cmath>
#include <cstring>

#include "math/Simd.h"

namespace DSP {

namespace {
struct alignas(16) Lanes {
  float v[4];
};

struct Stage {
  Lanes c, y1, y2, x1, x2;
};

const float kPathA[4] = {0.479400903f, 0.876218498f, 0.976597548f, 0.997499228f};
const float kPathB[4] = {0.161758497f, 0.733028889f, 0.945349634f, 0.990599155f};
}  // namespace

struct alignas(16) Enveloper::Impl {
  Stage stage[4];
  float prev;

  Impl() {
    std::memset(this, 0, sizeof *this);
    for (int s = 0; s < 4; ++s) {
      stage[s].c.v[0] = kPathA[s];
      stage[s].c.v[2] = kPathB[s];
    }
  }
  void CopyState(const Impl& o) {
    for (int s = 0; s < 4; ++s) {
      stage[s].y1 = o.stage[s].y1;
      stage[s].y2 = o.stage[s].y2;
      stage[s].x1 = o.stage[s].x1;
      stage[s].x2 = o.stage[s].x2;
    }
    prev = o.prev;
  }
};

Enveloper::Enveloper() : impl_(std::make_shared<Impl>()) {}

Enveloper::Enveloper(const Enveloper& other) : impl_(std::make_shared<Impl>(*other.impl_)) {}

Enveloper& Enveloper::operator=(const Enveloper& other) {
  if (this == &other || impl_ == other.impl_) return *this;
  if (!impl_) impl_ = std::make_shared<Impl>();
  impl_->CopyState(*other.impl_);
  return *this;
}

void Enveloper::Reset() {
  for (Stage& s : impl_->stage) {
    s.y1 = s.y2 = s.x1 = s.x2 = Lanes{};
  }
  impl_->prev = 0;
}

void Enveloper::ProcessBlock(unsigned count, const float* in, float* out) {
  for (unsigned i = 0; i < count; ++i) out[i] = Process(in[i]);
}

namespace {

typedef float Float4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));

// One sample through a channel's four stages.
TAVRO_SIMD_INLINE float Step(Enveloper::Impl& m, float x) {
  Lanes v{{m.prev, 0, x, 0}};
  for (int s = 3; s >= 0; --s) {
    Stage& st = m.stage[s];
    Lanes y;
    for (int l = 0; l < 4; ++l) y.v[l] = st.c.v[l] * (v.v[l] + st.y2.v[l]) - st.x2.v[l];
    st.y2 = st.y1;
    st.y1 = y;
    st.x2 = st.x1;
    st.x1 = v;
    v = y;
  }
  m.prev = x;
  return std::sqrt(v.v[0] * v.v[0] + v.v[2] * v.v[2]);
}

// Two channels, two samples at a time. A stage's output depends on its own
// output two samples back, so samples n and n + 1 of a stage are independent
// and run side by side. A vector holds one stage's values of both channels'
// two paths at those two samples: lanes 0-3 the first path (first channel
// at n, n + 1, second channel at n, n + 1), lanes 4-7 the second path. Its
// state is its last two outputs and inputs in the same layout. The stages
// are skewed by a pair: a step runs stage 3 on pair k, stage 2 on pair
// k - 1, stage 1 on k - 2 and stage 0 on k - 3, each taking as input the
// next stage's output of the step before, so the four recursions carry
// nothing from one another within a step. Every lane runs the operations of
// the one-channel step in their order (the file is compiled without
// contraction).
TAVRO_SIMD_KERNEL void ProcessPair(Enveloper::Impl& a, Enveloper::Impl& b, unsigned count, const float* inA,
                                   const float* inB, float* outA, float* outB) {
  const unsigned pairs = count / 2;
  if (pairs > 0) {
    Float8 c[4], y[4], x[4];
    // Lanes of a path's values (0 or 2 of the one-channel lanes) at n - 2 and n - 1.
    const auto path = [&a, &b](Lanes Stage::*older, Lanes Stage::*newer, int s, int l) {
      return Float4{(a.stage[s].*older).v[l], (a.stage[s].*newer).v[l], (b.stage[s].*older).v[l],
                    (b.stage[s].*newer).v[l]};
    };
    const auto join = [](Float8& v, const Float4& lo, const Float4& hi) {
      v = __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
    };
    for (int s = 0; s < 4; ++s) {
      join(c[s], Float4{} + a.stage[s].c.v[0], Float4{} + a.stage[s].c.v[2]);
      join(y[s], path(&Stage::y2, &Stage::y1, s, 0), path(&Stage::y2, &Stage::y1, s, 2));
      join(x[s], path(&Stage::x2, &Stage::x1, s, 0), path(&Stage::x2, &Stage::x1, s, 2));
    }
    const float prevA = a.prev, prevB = b.prev;
    const float lastA = inA[2 * pairs - 1], lastB = inB[2 * pairs - 1];
    // The first stage's input of pair k: the first path takes the sample
    // before, the second the sample itself.
    const auto input = [inA, inB, prevA, prevB](unsigned k, Float8& v) {
      const unsigned n = 2 * k;
      const float a0 = n == 0 ? prevA : inA[n - 1], b0 = n == 0 ? prevB : inB[n - 1];
      v = Float8{a0, inA[n], b0, inB[n], inA[n], inA[n + 1], inB[n], inB[n + 1]};
    };
    // Pair k's input from four samples from n - 1 of each channel on.
    const auto inputAt = [inA, inB](unsigned k, Float8& v) {
      typedef float Float4U __attribute__((vector_size(16), aligned(4), may_alias));
      const Float4 p = *reinterpret_cast<const Float4U*>(inA + 2 * k - 1);
      const Float4 q = *reinterpret_cast<const Float4U*>(inB + 2 * k - 1);
      v = __builtin_shufflevector(p, q, 0, 1, 4, 5, 1, 2, 5, 6);
    };
    // The squared magnitudes of pair j; the roots follow over the block.
    const auto emit = [outA, outB](unsigned j, const Float8& v) {
      const Float8 t = v * v;
      const Float4 m = __builtin_shufflevector(t, t, 0, 1, 2, 3) + __builtin_shufflevector(t, t, 4, 5, 6, 7);
      outA[2 * j] = m[0];
      outA[2 * j + 1] = m[1];
      outB[2 * j] = m[2];
      outB[2 * j + 1] = m[3];
    };
    const auto run = [&c, &y, &x](int s, const Float8& v) {
      const Float8 r = c[s] * (v + y[s]) - x[s];
      x[s] = v;
      y[s] = r;
    };
    // Stages in rising order, so that each reads the next one's output of
    // the step before.
    const auto edgeStep = [&](unsigned k) {
      for (int s = 0; s < 4; ++s) {
        const unsigned lag = 3u - unsigned(s);
        if (k < lag || k - lag >= pairs) continue;
        Float8 v;
        if (s == 3)
          input(k, v);
        else
          v = y[s + 1];
        run(s, v);
        if (s == 0) emit(k - lag, y[0]);
      }
    };
    unsigned k = 0;
    for (; k < 3; ++k) edgeStep(k);
    for (; k + 1 < pairs; ++k) {
      run(0, y[1]);
      emit(k - 3, y[0]);
      run(1, y[2]);
      run(2, y[3]);
      Float8 v;
      inputAt(k, v);
      run(3, v);
    }
    for (; k < pairs + 3; ++k) edgeStep(k);
    for (unsigned i = 0; i < 2 * pairs; ++i) outA[i] = std::sqrt(outA[i]);
    for (unsigned i = 0; i < 2 * pairs; ++i) outB[i] = std::sqrt(outB[i]);
    const auto unpack = [&a, &b](const Float8& v, Lanes Stage::*older, Lanes Stage::*newer, int s) {
      (a.stage[s].*older).v[0] = v[0];
      (a.stage[s].*newer).v[0] = v[1];
      (b.stage[s].*older).v[0] = v[2];
      (b.stage[s].*newer).v[0] = v[3];
      (a.stage[s].*older).v[2] = v[4];
      (a.stage[s].*newer).v[2] = v[5];
      (b.stage[s].*older).v[2] = v[6];
      (b.stage[s].*newer).v[2] = v[7];
    };
    for (int s = 0; s < 4; ++s) {
      unpack(y[s], &Stage::y2, &Stage::y1, s);
      unpack(x[s], &Stage::x2, &Stage::x1, s);
    }
    a.prev = lastA;
    b.prev = lastB;
  }
  if (count % 2) {
    outA[count - 1] = Step(a, inA[count - 1]);
    outB[count - 1] = Step(b, inB[count - 1]);
  }
}

}  // namespace

float Enveloper::Process(float x) { return Step(*impl_, x); }

void Enveloper::ProcessChannels(Enveloper* const* e, unsigned channels, unsigned count, const float* const* in,
                                float* const* out) {
  unsigned c = 0;
  for (; c + 2 <= channels; c += 2) ProcessPair(*e[c]->impl_, *e[c + 1]->impl_, count, in[c], in[c + 1], out[c], out[c + 1]);
  if (c < channels) e[c]->ProcessBlock(count, in[c], out[c]);
}

EnveloperGroup::EnveloperGroup(unsigned channels)
    : N_(channels), invN_(1.0f / static_cast<float>(channels)), envelopers_(channels) {}

float EnveloperGroup::ProcessFrame(const float* frame) {
  float sum = 0;
  for (unsigned c = 0; c < N_; ++c) {
    const float e = envelopers_[c].Process(frame[c]);
    sum += e * e;
  }
  return std::sqrt(invN_ * sum);
}

void EnveloperGroup::Process(unsigned frames, float** in, float* out) {
  for (unsigned i = 0; i < frames; ++i) {
    float sum = 0;
    for (unsigned c = 0; c < N_; ++c) {
      const float e = envelopers_[c].Process(in[c][i]);
      sum += e * e;
    }
    out[i] = std::sqrt(invN_ * sum);
  }
}

void EnveloperGroup::Reset() {
  for (Enveloper& e : envelopers_) e.Reset();
}

}  // namespace DSP
