/*
 * Blends one colour into one four-byte pixel in place, with 255 standing for 1.0. compositePixel
 * hands the two straight-alpha modes to their own helpers and works out the others on a
 * premultiplied source, treating the stored colours as premultiplied too. Coverage enters in
 * different ways: many modes shrink the source by it up front, while modes that would change the
 * pixel even under a transparent source mix their full result with the old pixel. Colour formulas
 * depend on the old destination alpha, so alpha is written after the colours. No state is kept
 * between calls.
 */
#include "ui/graphics/CompositingOps.h"

#include <algorithm>
#include <cmath>

namespace UI {

namespace {

constexpr int B = 0, G = 1, R = 2, A = 3;

inline uint8_t clamp8(long long v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
// Adding 255 before the shift makes 255 an exact identity and 0 an exact zero: mul8(255, 200) =
// (51000 + 255) >> 8 = 200. Plain truncation would darken a pixel a little on each pass, even at
// full weight.
inline long long mul8(long long x, long long y) { return (x * y + 255) >> 8; }
// nearbyint follows the current rounding mode; under the default one ties go to the even number,
// so 2.5 becomes 2.
inline unsigned roundEven(float v) { return static_cast<unsigned>(std::nearbyint(v)); }

// Separable blend modes of the form f(sc, dc, sa, da) >> 8 on every colour
// channel and sa + da - sa * da on alpha; the source is already scaled by
// the coverage.
template <typename F>
void separable(uint8_t* p, long long s[3], long long sa, F f) {
  // Taken before the loop and passed to f, since p[A] is replaced at the end. The idx order R, G,
  // B matches the order of s.
  const long long da = p[A];
  const int idx[3] = {R, G, B};
  for (int i = 0; i < 3; ++i) p[idx[i]] = clamp8(f(s[i], static_cast<long long>(p[idx[i]]), sa, da));
  p[A] = clamp8(sa + da - mul8(sa, da));
}

// Source-over on unpremultiplied colours. The two weights are rescaled to add up to about 255,
// because the stored colour must not be darkened by its own alpha. With h = 128 over d = 128, l is
// 64, so the colour weights are 170 and 85 and the new alpha is 192.
void straightOver(uint8_t* p, unsigned r, unsigned g, unsigned b, unsigned a, unsigned cover) {
  const float inv255 = 1.0f / 255.0f;
  const unsigned h = roundEven(static_cast<float>(a * cover) * inv255);
  const unsigned d = p[A];
  // A transparent destination has no colour worth mixing, so the source replaces it. This test
  // precedes the h == 0 exit, so a transparent pixel takes the colour even at weight 0.
  if (d == 0 || h == 255) {
    p[R] = static_cast<uint8_t>(r);
    p[G] = static_cast<uint8_t>(g);
    p[B] = static_cast<uint8_t>(b);
    p[A] = static_cast<uint8_t>(h);
    return;
  }
  if (h == 0) return;
  const unsigned l = roundEven(static_cast<float>(d * (255 - h)) * inv255) & 0xFF;
  // h is at least 1 here, so the divisor cannot be zero.
  const float m = 255.0f / static_cast<float>(h + l);
  const unsigned ws = roundEven(static_cast<float>(h) * m) & 0xFF;
  const unsigned wd = roundEven(static_cast<float>(l) * m) & 0xFF;
  p[R] = clamp8((r * ws + p[R] * wd + 128) >> 8);
  p[G] = clamp8((g * ws + p[G] * wd + 128) >> 8);
  p[B] = clamp8((b * ws + p[B] * wd + 128) >> 8);
  p[A] = clamp8(roundEven(255.0f - static_cast<float>((255 - d) * (255 - h)) * inv255));
}

// Keeps the larger of the two alphas instead of accumulating them, so overlapping draws of one
// shape do not build up opacity.
void maxAlpha(uint8_t* p, unsigned r, unsigned g, unsigned b, unsigned a, unsigned cover) {
  const float inv255 = 1.0f / 255.0f;
  const unsigned gv = roundEven(static_cast<float>(a * cover) * inv255);
  if (gv == 0) return;
  const unsigned d = p[A];
  if (d == 0) {
    p[R] = static_cast<uint8_t>(r);
    p[G] = static_cast<uint8_t>(g);
    p[B] = static_cast<uint8_t>(b);
    p[A] = static_cast<uint8_t>(gv);
    return;
  }
  // The colour weight grows as the source outweighs the destination, within gv and 255. For gv =
  // 100, d = 200 gives 100, d = 100 gives 200, and d = 40 gives 260, clamped to 255, which is a
  // near-complete colour replacement.
  int l = 3 * static_cast<int>(gv) - static_cast<int>(d);
  l = std::clamp(l, static_cast<int>(gv), 255);
  const unsigned ul = static_cast<unsigned>(l);
  p[R] = clamp8((p[R] * (255 - ul) + r * ul + 128) >> 8);
  p[G] = clamp8((p[G] * (255 - ul) + g * ul + 128) >> 8);
  p[B] = clamp8((p[B] * (255 - ul) + b * ul + 128) >> 8);
  p[A] = static_cast<uint8_t>(std::max(d, gv));
}

}  // namespace

void compositePixel(int op, uint8_t* p, unsigned r, unsigned g, unsigned b, unsigned a, unsigned cover) {
  // These two modes need the straight colour and lie above the range check below, so they must be
  // dispatched first.
  if (op == CompOpStraightOver) return straightOver(p, r, g, b, a, cover);
  if (op == CompOpMaxAlpha) return maxAlpha(p, r, g, b, a, cover);
  if (op < 0 || op > CompOpContrast) return;

  // Premultiplied source, rounded up so that an opaque colour stays exact.
  long long s[3] = {(r * a + 255) >> 8, (g * a + 255) >> 8, (b * a + 255) >> 8};
  long long sa = a;
  const long long c = cover;
  // Only for modes where a weaker source means a weaker effect. It must run before any value is
  // derived from sa, such as 255 - sa.
  auto scaleByCover = [&]() {
    if (c < 255) {
      for (auto& v : s) v = mul8(v, c);
      sa = mul8(sa, c);
    }
  };
  const int idx[3] = {R, G, B};

  switch (op) {
    case CompOpClear:
      if (c < 255) {
        // Coverage 128 turns 200 into mul8(200, 127) = 100.
        for (int i = 0; i < 4; ++i) p[i] = clamp8(mul8(p[i], 255 - c));
      } else {
        p[0] = p[1] = p[2] = p[3] = 0;
      }
      return;
    case CompOpSrc:
      // Scaling the source alone would still erase the destination at partial coverage, so old and
      // new values are mixed by weight.
      if (c < 255) {
        const long long ia = 255 - c;
        for (int i = 0; i < 3; ++i) p[idx[i]] = clamp8(mul8(p[idx[i]], ia) + mul8(s[i], c));
        p[A] = clamp8(mul8(p[A], ia) + mul8(sa, c));
      } else {
        for (int i = 0; i < 3; ++i) p[idx[i]] = clamp8(s[i]);
        p[A] = clamp8(sa);
      }
      return;
    case CompOpDst:
      return;
    case CompOpSrcOver: {
      scaleByCover();
      const long long s1a = 255 - sa;
      for (int i = 0; i < 3; ++i) p[idx[i]] = clamp8(s[i] + mul8(p[idx[i]], s1a));
      p[A] = clamp8(sa + p[A] - mul8(sa, p[A]));
      return;
    }
    case CompOpDstOver: {
      scaleByCover();
      // The source shows only through what the destination leaves uncovered; an opaque pixel gives
      // d1a = 0 and stays as it is.
      const long long d1a = 255 - p[A];
      for (int i = 0; i < 3; ++i) p[idx[i]] = clamp8(p[idx[i]] + mul8(s[i], d1a));
      p[A] = clamp8(sa + p[A] - mul8(sa, p[A]));
      return;
    }
    case CompOpSrcIn:
    case CompOpSrcOut: {
      // SrcIn keeps the source where the destination is present, SrcOut where it is absent; the
      // rest of the computation is shared.
      const long long da = op == CompOpSrcIn ? p[A] : 255 - p[A];
      if (c < 255) {
        const long long ia = 255 - c;
        for (int i = 0; i < 3; ++i) p[idx[i]] = clamp8(mul8(p[idx[i]], ia) + mul8(mul8(s[i], da), c));
        p[A] = clamp8(mul8(p[A], ia) + mul8(mul8(sa, da), c));
      } else {
        for (int i = 0; i < 3; ++i) p[idx[i]] = clamp8(mul8(s[i], da));
        p[A] = clamp8(mul8(sa, da));
      }
      return;
    }
    case CompOpDstIn: {
      // Coverage moves the factor from 255 (no change) towards sa. With c = 128 and sa = 0 the
      // factor is 255 - 128 = 127, so about half the pixel remains.
      if (c < 255) sa = 255 - mul8(c, 255 - sa);
      for (int i = 0; i < 4; ++i) p[i] = clamp8(mul8(p[i], sa));
      return;
    }
    case CompOpDstOut: {
      if (c < 255) sa = mul8(sa, c);
      // Complemented after the coverage scaling, so that zero coverage gives the factor 255 and
      // leaves the pixel unchanged.
      sa = 255 - sa;
      for (int i = 0; i < 4; ++i) p[i] = clamp8(mul8(p[i], sa));
      return;
    }
    case CompOpSrcAtop: {
      scaleByCover();
      // Alpha is not written: the source recolours the existing shape without extending it.
      const long long da = p[A], s1a = 255 - sa;
      for (int i = 0; i < 3; ++i) p[idx[i]] = clamp8((s[i] * da + p[idx[i]] * s1a + 255) >> 8);
      return;
    }
    case CompOpDstAtop: {
      // The result takes the source's alpha, so even a transparent source changes the pixel. That
      // is why sa stays unscaled and coverage mixes the finished result instead.
      const long long d1a = 255 - p[A];
      if (c < 255) {
        const long long ia = 255 - c;
        for (int i = 0; i < 3; ++i) {
          const long long v = (p[idx[i]] * sa + s[i] * d1a + 255) >> 8;
          p[idx[i]] = clamp8(mul8(p[idx[i]], ia) + mul8(v, c));
        }
        p[A] = clamp8(mul8(p[A], ia) + mul8(sa, c));
      } else {
        for (int i = 0; i < 3; ++i) p[idx[i]] = clamp8((p[idx[i]] * sa + s[i] * d1a + 255) >> 8);
        p[A] = clamp8(sa);
      }
      return;
    }
    case CompOpXor: {
      scaleByCover();
      const long long s1a = 255 - sa, d1a = 255 - p[A];
      for (int i = 0; i < 3; ++i) p[idx[i]] = clamp8((p[idx[i]] * s1a + s[i] * d1a + 255) >> 8);
      // Shifting by 7 rather than 8 subtracts the product twice, once for each side's overlap.
      p[A] = clamp8(sa + p[A] - ((sa * p[A] + 128) >> 7));
      return;
    }
    case CompOpPlus: {
      scaleByCover();
      for (int i = 0; i < 3; ++i) p[idx[i]] = clamp8(p[idx[i]] + s[i]);
      p[A] = clamp8(p[A] + sa);
      return;
    }
    case CompOpMinus: {
      scaleByCover();
      // Goes below zero when the source is brighter and is clamped to 0, while alpha still grows
      // as in source-over.
      for (int i = 0; i < 3; ++i) p[idx[i]] = clamp8(p[idx[i]] - s[i]);
      p[A] = clamp8(sa + p[A] - mul8(sa, p[A]));
      return;
    }
    case CompOpMultiply:
      scaleByCover();
      separable(p, s, sa, [](long long sc, long long dc, long long sa_, long long da) {
        // The last two products carry each colour through where the other side is transparent: for
        // dc = da = 0 the result is exactly sc. The other blend formulas below use the same pair
        // of terms.
        return (sc * dc + sc * (255 - da) + dc * (255 - sa_) + 255) >> 8;
      });
      return;
    case CompOpScreen:
      scaleByCover();
      separable(p, s, sa, [](long long sc, long long dc, long long, long long) { return sc + dc - mul8(sc, dc); });
      return;
    case CompOpOverlay:
    case CompOpHardLight: {
      scaleByCover();
      const bool hard = op == CompOpHardLight;
      separable(p, s, sa, [hard](long long sc, long long dc, long long sa_, long long da) {
        const long long rest = sc * (255 - da) + dc * (255 - sa_);
        // The two modes differ only in which side picks the branch. For opaque sc = 64 and dc =
        // 200, hard light multiplies and gives 100, while overlay screens and gives 172.
        const bool low = hard ? 2 * sc < sa_ : 2 * dc < da;
        const long long v = low ? 2 * sc * dc : sa_ * da - 2 * (da - dc) * (sa_ - sc);
        return (v + rest + 255) >> 8;
      });
      return;
    }
    case CompOpDarken:
    case CompOpLighten: {
      scaleByCover();
      const bool dark = op == CompOpDarken;
      separable(p, s, sa, [dark](long long sc, long long dc, long long sa_, long long da) {
        // Multiplying each colour by the other side's alpha compares the unpremultiplied colours
        // without a division.
        const long long x = sc * da, y = dc * sa_;
        return ((dark ? std::min(x, y) : std::max(x, y)) + sc * (255 - da) + dc * (255 - sa_) + 255) >> 8;
      });
      return;
    }
    case CompOpColorDodge:
      scaleByCover();
      separable(p, s, sa, [](long long sc, long long dc, long long sa_, long long da) -> long long {
        const long long drsa = dc * sa_, sada = sa_ * da, srda = sc * da;
        const long long rest = sc * (255 - da) + dc * (255 - sa_);
        const long long denom = sa_ > 0 ? 255 - (sc << 8) / sa_ : 0;
        // Saturated case, which also catches sc == sa, where denom is -1, and so keeps the
        // division below valid. Opaque sc = 128 and dc = 64 pass it with denom = 127 and give
        // 16320 / 127 = 128.
        if (srda + drsa >= sada || denom <= 0) return (sada + rest + 255) >> 8;
        return drsa / denom + ((rest + 255) >> 8);
      });
      return;
    case CompOpColorBurn:
      scaleByCover();
      separable(p, s, sa, [](long long sc, long long dc, long long sa_, long long da) -> long long {
        const long long drsa = dc * sa_, sada = sa_ * da, srda = sc * da;
        const long long rest = sc * (255 - da) + dc * (255 - sa_);
        // Besides the fully burnt case this keeps sc == 0 away from the division. Opaque sc = 128
        // and dc = 200 go on to the formula and give 145.
        if (srda + drsa <= sada || sc == 0) return (rest + 255) >> 8;
        return (sa_ * (srda + drsa - sada) / sc + rest + 255) >> 8;
      });
      return;
    case CompOpSoftLight: {
      scaleByCover();
      if (sa == 0) return;
      const double fsa = sa / 255.0, fda = p[A] / 255.0;
      for (int i = 0; i < 3; ++i) {
        const double sc = s[i] / 255.0;
        double dc = p[idx[i]] / 255.0;
        // The unpremultiplied destination colour; a transparent destination uses 0 rather than
        // dividing by zero.
        const double ratio = fda > 0 ? dc / fda : 0.0;
        if (2 * sc < fsa)
          dc = dc * (fsa + (1 - ratio) * (2 * sc - fsa)) + sc * (1 - fda) + dc * (1 - fsa);
        else if (8 * dc <= fda)
          dc = dc * (fsa + (1 - ratio) * (2 * sc - fsa) * (3 - 8 * ratio)) + sc * (1 - fda) + dc * (1 - fsa);
        else
          dc = (dc * fsa + (std::sqrt(std::max(ratio, 0.0)) * fda - dc) * (2 * sc - fsa)) + sc * (1 - fda) +
               dc * (1 - fsa);
        p[idx[i]] = clamp8(std::lround(dc * 255.0));
      }
      p[A] = clamp8(sa + p[A] - mul8(sa, p[A]));
      return;
    }
    case CompOpDifference:
      scaleByCover();
      separable(p, s, sa, [](long long sc, long long dc, long long sa_, long long da) {
        // Twice the smaller value comes off the sum, leaving the absolute difference: opaque 200
        // and 50 give 250 - 100 = 150.
        return sc + dc - ((2 * std::min(sc * da, dc * sa_) + 255) >> 8);
      });
      return;
    case CompOpExclusion:
      scaleByCover();
      separable(p, s, sa, [](long long sc, long long dc, long long sa_, long long da) {
        return (sc * da + dc * sa_ - 2 * sc * dc + sc * (255 - da) + dc * (255 - sa_) + 255) >> 8;
      });
      return;
    case CompOpContrast: {
      scaleByCover();
      const long long da = p[A], d2a = da >> 1, s2a = sa >> 1;
      for (int i = 0; i < 3; ++i) {
        const long long dc = p[idx[i]];
        // Stretches the destination's distance from mid-level by a factor that the source sets.
        // For opaque dc = 200, a source of 127 gives 199 and a source of 255 gives 272, which the
        // clamp cuts to 255.
        long long v = (((dc - d2a) * ((s[i] - s2a) * 2 + 255)) >> 8) + d2a;
        // The upper limit is the alpha, not 255, so the colour stays a valid premultiplied value.
        v = std::clamp(v, 0LL, da);
        p[idx[i]] = static_cast<uint8_t>(v);
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace UI
