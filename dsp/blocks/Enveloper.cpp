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

float Enveloper::Process(float x) {
  Impl& m = *impl_;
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

void Enveloper::ProcessBlock(unsigned count, const float* in, float* out) {
  for (unsigned i = 0; i < count; ++i) out[i] = Process(in[i]);
}

namespace {

typedef float Float4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));

// Two channels' used lanes (0 and 2 of each) side by side: lanes 0, 1 for
// the first channel's two paths, 2, 3 for the second's; the same operations
// per lane as Process (the file is compiled without contraction).
TAVRO_SIMD_KERNEL void ProcessPair(Enveloper::Impl& a, Enveloper::Impl& b, unsigned count, const float* inA, const float* inB,
                 float* outA, float* outB) {
  Float4 c[4], y1[4], y2[4], x1[4], x2[4];
  const auto pack = [](const Lanes& p, const Lanes& q) { return Float4{p.v[0], p.v[2], q.v[0], q.v[2]}; };
  for (int s = 0; s < 4; ++s) {
    c[s] = pack(a.stage[s].c, b.stage[s].c);
    y1[s] = pack(a.stage[s].y1, b.stage[s].y1);
    y2[s] = pack(a.stage[s].y2, b.stage[s].y2);
    x1[s] = pack(a.stage[s].x1, b.stage[s].x1);
    x2[s] = pack(a.stage[s].x2, b.stage[s].x2);
  }
  // One stage's step on its input v.
  const auto step = [&c, &y1, &y2, &x1, &x2](int s, const Float4& v) {
    const Float4 y = c[s] * (v + y2[s]) - x2[s];
    y2[s] = y1[s];
    y1[s] = y;
    x2[s] = x1[s];
    x1[s] = v;
    return y;
  };
  const auto emit = [outA, outB](unsigned i, const Float4& v) {
    outA[i] = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    outB[i] = std::sqrt(v[2] * v[2] + v[3] * v[3]);
  };
  float prevA = a.prev, prevB = b.prev;
  if (count < 3) {
    for (unsigned i = 0; i < count; ++i) {
      const float xa = inA[i], xb = inB[i];
      Float4 v = {prevA, xa, prevB, xb};
      for (int s = 3; s >= 0; --s) v = step(s, v);
      prevA = xa;
      prevB = xb;
      emit(i, v);
    }
  } else {
    // The stages skewed by a sample each: a step runs stage 3 on sample i,
    // stage 2 on i - 1, stage 1 on i - 2 and stage 0 on i - 3, four
    // recursions independent of each other; each stage still takes its
    // samples in order, so every value is the one the sample-by-sample chain
    // gives.
    const auto input = [inA, inB, prevA, prevB](unsigned i) {
      return i == 0 ? Float4{prevA, inA[0], prevB, inB[0]} : Float4{inA[i - 1], inA[i], inB[i - 1], inB[i]};
    };
    Float4 o3 = step(3, input(0));
    Float4 o2 = step(2, o3);
    o3 = step(3, input(1));
    Float4 o1 = step(1, o2);
    o2 = step(2, o3);
    o3 = step(3, input(2));
    if (count > 3) {
      // Two stages to a vector of eight: stages 3 and 2 in one, 1 and 0 in
      // the other, each half running its stage's operations.
      const Float8 cP = __builtin_shufflevector(c[3], c[2], 0, 1, 2, 3, 4, 5, 6, 7);
      Float8 y1P = __builtin_shufflevector(y1[3], y1[2], 0, 1, 2, 3, 4, 5, 6, 7);
      Float8 y2P = __builtin_shufflevector(y2[3], y2[2], 0, 1, 2, 3, 4, 5, 6, 7);
      Float8 x1P = __builtin_shufflevector(x1[3], x1[2], 0, 1, 2, 3, 4, 5, 6, 7);
      Float8 x2P = __builtin_shufflevector(x2[3], x2[2], 0, 1, 2, 3, 4, 5, 6, 7);
      const Float8 cQ = __builtin_shufflevector(c[1], c[0], 0, 1, 2, 3, 4, 5, 6, 7);
      Float8 y1Q = __builtin_shufflevector(y1[1], y1[0], 0, 1, 2, 3, 4, 5, 6, 7);
      Float8 y2Q = __builtin_shufflevector(y2[1], y2[0], 0, 1, 2, 3, 4, 5, 6, 7);
      Float8 x1Q = __builtin_shufflevector(x1[1], x1[0], 0, 1, 2, 3, 4, 5, 6, 7);
      Float8 x2Q = __builtin_shufflevector(x2[1], x2[0], 0, 1, 2, 3, 4, 5, 6, 7);
      Float8 oP = __builtin_shufflevector(o3, o2, 0, 1, 2, 3, 4, 5, 6, 7);
      Float8 oQ = __builtin_shufflevector(o1, o1, 0, 1, 2, 3, 4, 5, 6, 7);
      for (unsigned i = 3; i < count; ++i) {
        const Float8 fresh = {inA[i - 1], inA[i], inB[i - 1], inB[i], 0.0f, 0.0f, 0.0f, 0.0f};
        const Float8 vP = __builtin_shufflevector(fresh, oP, 0, 1, 2, 3, 8, 9, 10, 11);
        const Float8 vQ = __builtin_shufflevector(oP, oQ, 4, 5, 6, 7, 8, 9, 10, 11);
        const Float8 yP = cP * (vP + y2P) - x2P;
        const Float8 yQ = cQ * (vQ + y2Q) - x2Q;
        y2P = y1P;
        y1P = yP;
        x2P = x1P;
        x1P = vP;
        y2Q = y1Q;
        y1Q = yQ;
        x2Q = x1Q;
        x1Q = vQ;
        outA[i - 3] = std::sqrt(yQ[4] * yQ[4] + yQ[5] * yQ[5]);
        outB[i - 3] = std::sqrt(yQ[6] * yQ[6] + yQ[7] * yQ[7]);
        oP = yP;
        oQ = yQ;
      }
      const auto split = [](const Float8& v, Float4& lo, Float4& hi) {
        lo = __builtin_shufflevector(v, v, 0, 1, 2, 3);
        hi = __builtin_shufflevector(v, v, 4, 5, 6, 7);
      };
      split(y1P, y1[3], y1[2]);
      split(y2P, y2[3], y2[2]);
      split(x1P, x1[3], x1[2]);
      split(x2P, x2[3], x2[2]);
      split(y1Q, y1[1], y1[0]);
      split(y2Q, y2[1], y2[0]);
      split(x1Q, x1[1], x1[0]);
      split(x2Q, x2[1], x2[0]);
      Float4 unused;
      split(oP, o3, o2);
      split(oQ, o1, unused);
    }
    emit(count - 3, step(0, o1));
    o1 = step(1, o2);
    o2 = step(2, o3);
    emit(count - 2, step(0, o1));
    o1 = step(1, o2);
    emit(count - 1, step(0, o1));
    prevA = inA[count - 1];
    prevB = inB[count - 1];
  }
  const auto unpack = [](const Float4& f, Lanes& p, Lanes& q) {
    p.v[0] = f[0];
    p.v[2] = f[1];
    q.v[0] = f[2];
    q.v[2] = f[3];
  };
  for (int s = 0; s < 4; ++s) {
    unpack(y1[s], a.stage[s].y1, b.stage[s].y1);
    unpack(y2[s], a.stage[s].y2, b.stage[s].y2);
    unpack(x1[s], a.stage[s].x1, b.stage[s].x1);
    unpack(x2[s], a.stage[s].x2, b.stage[s].x2);
  }
  a.prev = prevA;
  b.prev = prevB;
}

}  // namespace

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
