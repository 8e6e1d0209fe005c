#include "engine/render/soft_raster.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::soft {
namespace {

// Each channel of p times k / 255, rounded (k in 0..255). Two channels ride
// in each 32-bit word with 16 bits of room, so this is branch-free integer
// work the compiler can vectorise.
inline std::uint32_t Scale(std::uint32_t p, std::uint32_t k) {
  std::uint32_t rb = (p & 0x00ff00ffu) * k + 0x00800080u;
  std::uint32_t ag = ((p >> 8) & 0x00ff00ffu) * k + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
  ag = ((ag + ((ag >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
  return rb | (ag << 8);
}

// Premultiplied source over the target pixel. Neither sum can carry into the
// next channel: a premultiplied channel is at most its alpha.
inline std::uint32_t Over(std::uint32_t s, std::uint32_t d) { return s + Scale(d, 255 - (s >> 24)); }

inline std::uint32_t Div255(std::uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

// Channel by channel product of two premultiplied pixels.
inline std::uint32_t Modulate(std::uint32_t p, std::uint32_t k) {
  return Div255((p & 0xff) * (k & 0xff)) | (Div255(((p >> 8) & 0xff) * ((k >> 8) & 0xff)) << 8) |
         (Div255(((p >> 16) & 0xff) * ((k >> 16) & 0xff)) << 16) | (Div255((p >> 24) * (k >> 24)) << 24);
}

#if defined(__SSE2__)
// Four pixels at a time: the same arithmetic as Scale, Over and Modulate,
// in 16-bit lanes, bit for bit equal to the scalar forms.
inline __m128i Div255x8(__m128i x) {
  x = _mm_add_epi16(x, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Four source pixels over out[0..3]. Wholly clear groups (a round sprite's
// corners) leave the target untouched, wholly opaque ones replace it
// without reading it.
inline void Blend4(__m128i s, std::uint32_t* out);

inline __m128i Over4(__m128i s, __m128i d) {
  const __m128i zero = _mm_setzero_si128();
  __m128i a = _mm_srli_epi32(s, 24);
  a = _mm_sub_epi16(_mm_set1_epi16(255), _mm_or_si128(a, _mm_slli_epi32(a, 16)));
  const __m128i lo = Div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(a, a)));
  const __m128i hi = Div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(a, a)));
  return _mm_add_epi8(s, _mm_packus_epi16(lo, hi));
}

inline void Blend4(__m128i s, std::uint32_t* out) {
  const __m128i alpha = _mm_srli_epi32(s, 24);
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xffff) return;
  auto* at = reinterpret_cast<__m128i*>(out);
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_set1_epi32(255))) == 0xffff) {
    _mm_storeu_si128(at, s);
    return;
  }
  _mm_storeu_si128(at, Over4(s, _mm_loadu_si128(at)));
}

// `k16` is one premultiplied pixel widened to 16-bit lanes, twice.
inline __m128i Modulate4(__m128i p, __m128i k16) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = Div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), k16));
  const __m128i hi = Div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), k16));
  return _mm_packus_epi16(lo, hi);
}
#endif

inline void PrefetchRow(const std::uint32_t* row, int n) {
  for (int i = 0; i < n; i += 16) __builtin_prefetch(row + i, 1);
  __builtin_prefetch(row + n - 1, 1);
}

// One row: out[i] = in[i] (times k unless plain) over out[i].
void BlendRow(const std::uint32_t* in, std::uint32_t* out, int n, bool plain, std::uint32_t k) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i k16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(k)), _mm_setzero_si128());
  for (; i + 4 <= n; i += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    if (!plain) s = Modulate4(s, k16);
    Blend4(s, out + i);
  }
#endif
  for (; i < n; ++i) out[i] = Over(plain ? in[i] : Modulate(in[i], k), out[i]);
}

// One row of a single colour over the target.
void FillRow(std::uint32_t s, std::uint32_t* out, int n) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i s4 = _mm_set1_epi32(static_cast<int>(s));
  for (; i + 4 <= n; i += 4) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Over4(s4, d));
  }
#endif
  for (; i < n; ++i) out[i] = Over(s, out[i]);
}

// One row of a picture under a constant tint, sampled at the nearest texel:
// (u, v) in texels at the first pixel, stepping by (du, dv) a pixel. The
// stepping is fixed point (16 fraction bits), clamped to the picture.
void TexturedRow(const Picture& picture, float u, float v, float du, float dv, std::uint32_t* out, int n,
                 bool tinted, std::uint32_t k) {
  constexpr float kOne = 65536.0f, kLimit = 1u << 30;
  auto fixed = [&](float x) { return static_cast<std::int64_t>(std::clamp(x * kOne, -kLimit, kLimit)); };
  std::int64_t fu = fixed(u), fv = fixed(v);
  const std::int64_t su = fixed(du), sv = fixed(dv);
  const std::int64_t maxU = picture.width - 1, maxV = picture.height - 1;
  auto next = [&] {
    const std::int64_t tx = std::clamp<std::int64_t>(fu >> 16, 0, maxU);
    const std::int64_t ty = std::clamp<std::int64_t>(fv >> 16, 0, maxV);
    fu += su, fv += sv;
    return picture.pixels[ty * picture.width + tx];
  };
  int i = 0;
#if defined(__SSE2__)
  const __m128i k16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(k)), _mm_setzero_si128());
  for (; i + 4 <= n; i += 4) {
    alignas(16) std::uint32_t texels[4];
    for (std::uint32_t& t : texels) t = next();
    __m128i s = _mm_load_si128(reinterpret_cast<const __m128i*>(texels));
    if (tinted) s = Modulate4(s, k16);
    Blend4(s, out + i);
  }
#endif
  for (; i < n; ++i) {
    const std::uint32_t s = next();
    out[i] = Over(tinted ? Modulate(s, k) : s, out[i]);
  }
}

inline std::uint32_t Byte(float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

inline std::uint32_t PackPremultiplied(float r, float g, float b, float a) {
  a = std::clamp(a, 0.0f, 1.0f);
  return Byte(r * a) | (Byte(g * a) << 8) | (Byte(b * a) << 16) | (Byte(a) << 24);
}

// One edge of a triangle: e(x, y) = a x + b y + c, computed from the two
// corners in a fixed order so that the neighbour sharing the edge computes
// exactly the same numbers; `sign` makes the triangle's side positive.
struct Edge {
  double a = 0, b = 0, c = 0;
  double sign = 1;
  // Whether a centre exactly on the edge counts: the positive side of the
  // fixed order owns it, so of two triangles sharing it exactly one does.
  bool Covers(double e) const { return e * sign > 0 || (e == 0 && sign > 0); }
};

Edge MakeEdge(const Point& p, const Point& q, const Point& opposite) {
  const bool pFirst = p.x < q.x || (p.x == q.x && p.y < q.y);
  const Point& lo = pFirst ? p : q;
  const Point& hi = pFirst ? q : p;
  Edge e;
  e.a = static_cast<double>(lo.y) - hi.y;
  e.b = static_cast<double>(hi.x) - lo.x;
  e.c = static_cast<double>(lo.x) * hi.y - static_cast<double>(hi.x) * lo.y;
  e.sign = e.a * opposite.x + e.b * opposite.y + e.c >= 0 ? 1 : -1;
  return e;
}

// floor for values already clamped to the int range; without SSE4.1 the
// library's floor is a call, and this runs twice for every row of every triangle.
inline int FloorInt(double x) {
  const int i = static_cast<int>(x);
  return x < i ? i - 1 : i;
}

constexpr int kAttributes = 6;  // r, g, b, a, u, v

void FillTriangle(const Target& t, const Point& p0, const Point& p1, const Point& p2, const Picture* picture) {
  for (const Point* p : {&p0, &p1, &p2}) {
    if (!std::isfinite(p->x) || !std::isfinite(p->y)) return;
  }
  const float minX = std::min({p0.x, p1.x, p2.x}), maxX = std::max({p0.x, p1.x, p2.x});
  const float minY = std::min({p0.y, p1.y, p2.y}), maxY = std::max({p0.y, p1.y, p2.y});
  if (maxX < static_cast<float>(t.x0) || minX >= static_cast<float>(t.x1) || maxY < static_cast<float>(t.y0) ||
      minY >= static_cast<float>(t.y1)) {
    return;
  }
  const int bx0 = std::max(t.x0, static_cast<int>(std::floor(minX)));
  const int bx1 = std::min(t.x1 - 1, static_cast<int>(std::ceil(maxX)));
  const int by0 = std::max(t.y0, static_cast<int>(std::floor(minY)));
  const int by1 = std::min(t.y1 - 1, static_cast<int>(std::ceil(maxY)));

  // Edge i lies opposite corner i.
  const Edge edges[3] = {MakeEdge(p1, p2, p0), MakeEdge(p2, p0, p1), MakeEdge(p0, p1, p2)};
  const Point* corners[3] = {&p0, &p1, &p2};
  double weight[3][3];  // corner i's barycentric weight = weight[i] . (x, y, 1)
  for (int i = 0; i < 3; ++i) {
    const Edge& e = edges[i];
    const double at = (e.a * corners[i]->x + e.b * corners[i]->y + e.c);
    if (std::abs(at) < 1e-9) return;  // no area
    weight[i][0] = e.a / at, weight[i][1] = e.b / at, weight[i][2] = e.c / at;
  }

  const bool flat = p0.r == p1.r && p0.r == p2.r && p0.g == p1.g && p0.g == p2.g && p0.b == p1.b &&
                    p0.b == p2.b && p0.a == p1.a && p0.a == p2.a;
  const std::uint32_t flatColor = PackPremultiplied(p0.r, p0.g, p0.b, p0.a);
  if (flat && (flatColor >> 24) == 0) return;
  const bool tinted = flatColor != 0xffffffffu;
  // Attribute planes: value = gx x + gy y + g0.
  float gx[kAttributes] = {}, gy[kAttributes] = {}, g0[kAttributes] = {};
  for (int i = 0; i < 3; ++i) {
    const Point& c = *corners[i];
    const float values[kAttributes] = {c.r, c.g, c.b, c.a, c.u, c.v};
    for (int k = 0; k < kAttributes; ++k) {
      gx[k] += static_cast<float>(weight[i][0]) * values[k];
      gy[k] += static_cast<float>(weight[i][1]) * values[k];
      g0[k] += static_cast<float>(weight[i][2]) * values[k];
    }
  }
  const float texW = picture != nullptr ? static_cast<float>(picture->width) : 0;
  const float texH = picture != nullptr ? static_cast<float>(picture->height) : 0;
  // Where each edge crosses a row, as x = slope * y + offset: a lower bound
  // of the span when the inside lies to its right, an upper one otherwise.
  double slope[3] = {}, offset[3] = {};
  int bound[3] = {};  // +1 lower, -1 upper, 0 parallel to the rows
  for (int i = 0; i < 3; ++i) {
    const Edge& e = edges[i];
    const double sa = e.a * e.sign;
    if (sa == 0) continue;
    bound[i] = sa > 0 ? 1 : -1;
    slope[i] = -e.b / e.a, offset[i] = -e.c / e.a;
  }

  for (int y = by0; y <= by1; ++y) {
    const double yc = y + 0.5;
    // Each edge bounds the span where it crosses the row. Both triangles of
    // a shared edge compute that crossing from the same numbers and settle a
    // centre exactly on it the same way, so they split the row without
    // overlap or gap.
    int x0 = bx0, x1 = bx1;
    bool empty = false;
    for (int i = 0; i < 3 && !empty; ++i) {
      const Edge& e = edges[i];
      if (bound[i] == 0) {
        empty = !e.Covers(e.b * yc + e.c);
        continue;
      }
      const double cross = std::clamp(slope[i] * yc + offset[i], bx0 - 1.0, bx1 + 2.0);
      if (bound[i] > 0) {
        int first = -FloorInt(0.5 - cross);  // ceil(cross - 0.5)
        if (first + 0.5 == cross && !(e.sign > 0)) ++first;
        x0 = std::max(x0, first);
      } else {
        int last = FloorInt(cross - 0.5);
        if (last + 0.5 == cross && !(e.sign > 0)) --last;
        x1 = std::min(x1, last);
      }
    }
    if (empty || x0 > x1) continue;

    std::uint32_t* out = t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch;
    const int n = x1 - x0 + 1;
    if (y + 2 <= by1) PrefetchRow(out + 2 * static_cast<std::ptrdiff_t>(t.pitch) + x0, n);
    if (picture == nullptr && flat) {
      FillRow(flatColor, out + x0, n);
      continue;
    }
    const float fx = static_cast<float>(x0) + 0.5f, fy = static_cast<float>(yc);
    float value[kAttributes];
    for (int a = 0; a < kAttributes; ++a) value[a] = gx[a] * fx + gy[a] * fy + g0[a];
    if (picture == nullptr) {
      for (int i = 0; i < n; ++i) {
        out[x0 + i] = Over(PackPremultiplied(value[0], value[1], value[2], value[3]), out[x0 + i]);
        for (int a = 0; a < 4; ++a) value[a] += gx[a];
      }
      continue;
    }
    const std::uint32_t* texels = picture->pixels;
    if (flat) {
      TexturedRow(*picture, value[4] * texW, value[5] * texH, gx[4] * texW, gx[5] * texH, out + x0, n, tinted,
                  flatColor);
      continue;
    }
    for (int i = 0; i < n; ++i) {
      const int tx = static_cast<int>(std::clamp(value[4] * texW, 0.0f, texW - 1));
      const int ty = static_cast<int>(std::clamp(value[5] * texH, 0.0f, texH - 1));
      const std::uint32_t s = Modulate(texels[static_cast<std::ptrdiff_t>(ty) * picture->width + tx],
                                       PackPremultiplied(value[0], value[1], value[2], value[3]));
      for (int a = 0; a < 4; ++a) value[a] += gx[a];
      out[x0 + i] = Over(s, out[x0 + i]);
      value[4] += gx[4], value[5] += gx[5];
    }
  }
}

}  // namespace

std::uint32_t Premultiply(std::uint32_t straight) { return Scale(straight | 0xff000000u, straight >> 24); }

void FillTriangles(const Target& target, std::span<const Point> points, std::span<const int> indices,
                   const Picture* picture) {
  if (picture != nullptr && (picture->pixels == nullptr || picture->width < 1 || picture->height < 1)) return;
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    FillTriangle(target, points[static_cast<std::size_t>(indices[i])], points[static_cast<std::size_t>(indices[i + 1])],
                 points[static_cast<std::size_t>(indices[i + 2])], picture);
  }
}

void Blit(const Target& target, const Picture& picture, int sx, int sy, int dx, int dy, int w, int h,
          std::uint32_t tint) {
  // Keep the block inside the picture, then inside the clip.
  if (sx < 0) w += sx, dx -= sx, sx = 0;
  if (sy < 0) h += sy, dy -= sy, sy = 0;
  w = std::min(w, picture.width - sx);
  h = std::min(h, picture.height - sy);
  const int x0 = std::max(dx, target.x0), x1 = std::min(dx + w, target.x1);
  const int y0 = std::max(dy, target.y0), y1 = std::min(dy + h, target.y1);
  if (x0 >= x1 || y0 >= y1) return;
  const std::uint32_t k = Premultiply(tint);
  const int n = x1 - x0;
  for (int y = y0; y < y1; ++y) {
    const std::uint32_t* in =
        picture.pixels + static_cast<std::ptrdiff_t>(sy + y - dy) * picture.width + (sx + x0 - dx);
    std::uint32_t* out = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch + x0;
    // A sprite's rows lie a whole image row apart, which no hardware
    // prefetcher follows; without this every row waits on memory.
    if (y + 2 < y1) PrefetchRow(out + 2 * static_cast<std::ptrdiff_t>(target.pitch), n);
    BlendRow(in, out, n, tint == 0xffffffffu, k);
  }
}

}  // namespace engine::soft
