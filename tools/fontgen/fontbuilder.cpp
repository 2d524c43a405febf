/*
 * Builds small TrueType fonts in memory and reads parts of them back. Pen strokes become closed
 * contours, MakeGlyph turns those into integer glyphs, and BasicFontTables encodes the glyphs and
 * derives from them the metrics and the other tables, apart from the name table. A recipe adds
 * that name table, puts the tables in file order and may size a filler table to reach an exact
 * total, after which AssembleSfnt writes directory, checksums and padding. Glyph order ties the
 * tables together: glyph 0 is the missing-character box, and the rest follow the sorted character
 * codes. The readers check their ranges and throw on truncated data.
 */
#include "fontbuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <numeric>
#include <stdexcept>
#include <tuple>

namespace fontgen {
namespace {

// ---- big-endian writing and reading -------------------------------------

void U8(std::string& s, std::uint32_t v) { s.push_back(static_cast<char>(v & 0xFF)); }

// Range checking happens here, so a count, length or offset that outgrows its 16-bit field throws
// instead of wrapping into a plausible wrong value.
void U16(std::string& s, long v) {
  if (v < 0 || v > 0xFFFF) throw std::out_of_range("uint16 out of range: " + std::to_string(v));
  const auto u = static_cast<std::uint32_t>(v);
  U8(s, u >> 8);
  U8(s, u);
}

// Negative values become their two's complement, so -200 is written as 65336, which is 0xFF38.
void I16(std::string& s, long v) {
  if (v < -32768 || v > 32767) throw std::out_of_range("int16 out of range: " + std::to_string(v));
  U16(s, v < 0 ? v + 0x10000 : v);
}

void U32(std::string& s, std::uint32_t v) {
  U8(s, v >> 24);
  U8(s, v >> 16);
  U8(s, v >> 8);
  U8(s, v);
}

// Overwrites four bytes in place and does not grow the string, so at + 4 must not exceed its size.
void Put32At(std::string& s, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

// The check compares by subtraction after ruling out at > size, so a huge offset can't wrap round
// and pass. Results hold 32 bits; when more than four bytes are asked for, only the last four
// survive, and the call serves as a bounds check.
std::uint32_t Get(std::string_view s, std::size_t at, std::size_t bytes) {
  if (at > s.size() || s.size() - at < bytes) throw std::runtime_error("truncated font data");
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

std::uint16_t Get16(std::string_view s, std::size_t at) { return static_cast<std::uint16_t>(Get(s, at, 2)); }

// Short tags are padded with spaces to the four bytes a directory entry needs, so "cvt" becomes
// "cvt ". Writing and lookup both go through here and therefore agree.
std::string Tag(std::string tag) {
  if (tag.size() > 4) throw std::invalid_argument("table tag longer than 4: " + tag);
  tag.resize(4, ' ');
  return tag;
}

// searchRange, entrySelector, rangeShift for n items of itemSize bytes.
void BinarySearchHeader(std::string& s, long n, long itemSize) {
  // power ends as the largest power of two not above n, and log as its exponent. Nine tables of 16
  // bytes give 128, 3 and 16.
  long power = 1, log = 0;
  while (power * 2 <= n) power *= 2, ++log;
  // With no items power would stay 1 and the last field would be negative, which U16 rejects; zero
  // makes all three fields 0.
  if (n == 0) power = 0;
  U16(s, power * itemSize);
  U16(s, log);
  U16(s, (n - power) * itemSize);
}

// ---- outlines --------------------------------------------------------------

constexpr double kPi = 3.14159265358979323846;

// A point in design units, 1000 to the em with y upwards; on is false for the control point of a
// quadratic curve.
struct Pt {
  double x, y;
  bool on;
};
using Contour = std::vector<Pt>;

// Shoelace sum over the closed polygon, with the index wrapping from the last point to the first.
// The result is positive for counter-clockwise contours and negative for clockwise ones. Control
// points count as ordinary corners, which is enough to tell the direction.
double Area(const Contour& c) {
  double a = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const Pt& p = c[i];
    const Pt& q = c[(i + 1) % c.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

// TrueType fills clockwise contours; holes run counter-clockwise.
Contour Oriented(Contour c, bool clockwise) {
  // A negative area means clockwise, so the points are reversed exactly when the present direction
  // is not the one asked for. Reversing keeps each point's on flag, so curves keep their shape.
  if ((Area(c) < 0) != clockwise) std::reverse(c.begin(), c.end());
  return c;
}

// Draws with thick strokes: every piece is its own clockwise contour, and the
// overlaps fill under the non-zero rule.
struct Pen {
  double w;  // half the stroke width
  std::vector<Contour> out;

  // Takes x, y pairs and strokes from each point to the next: six numbers make two segments. Fewer
  // than two points draw nothing.
  void Line(std::initializer_list<double> xy) {
    const std::vector<double> v(xy);
    for (std::size_t i = 0; i + 3 < v.size(); i += 2) Segment(v[i], v[i + 1], v[i + 2], v[i + 3]);
  }
  // (dx, dy) is the stroke direction scaled to w, and (-dy, dx) is its left normal; the four
  // corners combine the two. With w = 40, the line from (60, 40) to (60, 660) becomes the box from
  // (20, 0) to (100, 700), which is how centres at 40 and 660 fill the cap height. The ends must
  // differ, because their distance is a divisor.
  void Segment(double x0, double y0, double x1, double y1) {
    const double len = std::hypot(x1 - x0, y1 - y0);
    const double dx = (x1 - x0) / len * w, dy = (y1 - y0) / len * w;
    // Square caps, so that joints are covered.
    out.push_back(Oriented({{x0 - dx - dy, y0 - dy + dx, true},
                            {x1 + dx - dy, y1 + dy + dx, true},
                            {x1 + dx + dy, y1 + dy - dx, true},
                            {x0 - dx + dy, y0 - dy - dx, true}},
                           true));
  }
  // Quadratic arc from a0 to a1 degrees (counter-clockwise) at radii rx, ry,
  // off-curve points at the corners of the circumscribed polygon.
  static void ArcPoints(Contour& c, double cx, double cy, double rx, double ry, double a0, double a1,
                        bool closed) {
    // Pieces span at most 45 degrees. The small subtraction keeps an exact multiple from being
    // rounded up to an extra piece: 180 degrees give 4, while 75 degrees give 2 pieces of 37.5.
    // Only the count uses the absolute angle; step keeps its sign, so a1 below a0 walks the arc
    // backwards.
    const int n = static_cast<int>(std::ceil(std::fabs(a1 - a0) / 45.0 - 1e-9));
    const double step = (a1 - a0) / n * kPi / 180, start = a0 * kPi / 180;
    // The tangents at both ends of a piece meet at the radius divided by the cosine of half the
    // step, about 1.082 times the radius for 45 degrees. That meeting point is the control point
    // that makes the curve leave and arrive along the circle.
    const double k = 1 / std::cos(step / 2);
    for (int i = 0; i <= n; ++i) {
      // On a closed arc the last point would repeat the first, so it is left out; a full circle
      // has 8 on-curve and 8 off-curve points.
      if (i < n || !closed)
        c.push_back({cx + rx * std::cos(start + step * i), cy + ry * std::sin(start + step * i), true});
      if (i < n) {
        const double a = start + step * (i + 0.5);
        c.push_back({cx + rx * k * std::cos(a), cy + ry * k * std::sin(a), false});
      }
    }
  }
  void Arc(double cx, double cy, double rx, double ry, double a0, double a1) {
    Contour outer, inner;
    // A full turn needs two separate contours, the inner one wound the other way so that it
    // cancels the fill and leaves a hole.
    if (a1 - a0 >= 360) {
      ArcPoints(outer, cx, cy, rx + w, ry + w, 0, 360, true);
      ArcPoints(inner, cx, cy, rx - w, ry - w, 0, 360, true);
      out.push_back(Oriented(outer, true));
      out.push_back(Oriented(inner, false));
      return;
    }
    // A partial arc is one contour: along the outer edge, then back along the inner edge. Closing
    // the contour draws the straight ends, so unlike Segment there are no caps beyond a0 and a1.
    ArcPoints(outer, cx, cy, rx + w, ry + w, a0, a1, false);
    ArcPoints(outer, cx, cy, rx - w, ry - w, a1, a0, false);
    out.push_back(Oriented(outer, true));
  }
  // Here the coordinates are the outer edges, not stroke centres. The hole is inset by the full
  // stroke width, 2 * w: a 400 by 700 box with w = 40 has a hole from (80, 80) to (320, 620). The
  // hole vanishes or inverts unless both sides are longer than 4 * w.
  void Box(double x0, double y0, double x1, double y1) {
    out.push_back(Oriented({{x0, y0, true}, {x0, y1, true}, {x1, y1, true}, {x1, y0, true}}, true));
    out.push_back(Oriented({{x0 + 2 * w, y0 + 2 * w, true}, {x0 + 2 * w, y1 - 2 * w, true},
                            {x1 - 2 * w, y1 - 2 * w, true}, {x1 - 2 * w, y0 + 2 * w, true}},
                           false));
  }
};

// Capital letters on a 700-unit cap height; coordinates are stroke centres.
bool DrawLetter(char c, Pen& p) {
  // Handles A to Z only. For anything else, lower case included, it returns false and leaves the
  // pen untouched, so that the caller can draw a substitute.
  switch (c) {
    case 'A': p.Line({40, 40, 300, 660, 560, 40}); p.Line({150, 260, 450, 260}); break;
    case 'B':
      p.Line({60, 40, 60, 660}); p.Line({60, 660, 280, 660}); p.Line({60, 360, 300, 360});
      p.Line({60, 40, 300, 40}); p.Arc(280, 510, 160, 150, -90, 90); p.Arc(300, 200, 180, 160, -90, 90);
      break;
    case 'C': p.Arc(300, 350, 240, 310, 45, 315); break;
    case 'D':
      p.Line({60, 40, 60, 660}); p.Line({60, 660, 260, 660}); p.Line({60, 40, 260, 40});
      p.Arc(260, 350, 240, 310, -90, 90);
      break;
    case 'E': p.Line({500, 660, 60, 660, 60, 40, 500, 40}); p.Line({60, 350, 420, 350}); break;
    case 'F': p.Line({500, 660, 60, 660, 60, 40}); p.Line({60, 350, 420, 350}); break;
    case 'G': p.Arc(300, 350, 240, 310, 45, 330); p.Line({540, 120, 540, 320, 340, 320}); break;
    case 'H': p.Line({60, 40, 60, 660}); p.Line({500, 40, 500, 660}); p.Line({60, 350, 500, 350}); break;
    case 'I': p.Line({60, 40, 60, 660}); break;
    case 'J': p.Line({400, 660, 400, 250}); p.Arc(230, 250, 170, 210, 180, 360); break;
    case 'K': p.Line({60, 40, 60, 660}); p.Line({520, 660, 80, 330, 520, 40}); break;
    case 'L': p.Line({60, 660, 60, 40, 480, 40}); break;
    case 'M': p.Line({60, 40, 60, 660, 330, 200, 600, 660, 600, 40}); break;
    case 'N': p.Line({60, 40, 60, 660, 500, 40, 500, 660}); break;
    case 'O': p.Arc(320, 350, 260, 310, 0, 360); break;
    case 'P':
      p.Line({60, 40, 60, 660}); p.Line({60, 660, 280, 660}); p.Line({60, 330, 280, 330});
      p.Arc(280, 495, 180, 165, -90, 90);
      break;
    case 'Q': p.Arc(320, 350, 260, 310, 0, 360); p.Line({360, 160, 560, -40}); break;
    case 'R':
      p.Line({60, 40, 60, 660}); p.Line({60, 660, 280, 660}); p.Line({60, 330, 280, 330});
      p.Arc(280, 495, 180, 165, -90, 90); p.Line({260, 330, 500, 40});
      break;
    // The upper arc ends past its lowest point and the lower arc runs on past its highest, so the
    // two overlap in the middle. The end angle of 460 is 100 degrees one turn later: the sweep is
    // 260 degrees, below the 360 that would make Arc draw a closed ring.
    case 'S': p.Arc(280, 510, 200, 150, 20, 280); p.Arc(280, 190, 210, 150, 200, 460); break;
    case 'T': p.Line({40, 660, 560, 660}); p.Line({300, 660, 300, 40}); break;
    case 'U': p.Line({60, 660, 60, 250}); p.Line({500, 660, 500, 250}); p.Arc(280, 250, 220, 210, 180, 360); break;
    case 'V': p.Line({40, 660, 300, 40, 560, 660}); break;
    case 'W': p.Line({40, 660, 200, 40, 360, 500, 520, 40, 680, 660}); break;
    case 'X': p.Line({60, 660, 500, 40}); p.Line({60, 40, 500, 660}); break;
    case 'Y': p.Line({40, 660, 300, 330, 560, 660}); p.Line({300, 330, 300, 40}); break;
    case 'Z': p.Line({60, 660, 500, 660, 60, 40, 500, 40}); break;
    default: return false;
  }
  return true;
}

// A point after slanting, scaling and rounding, in whole font units.
struct IPt {
  long x, y;
  bool on;
};

// Coordinates are final and already shifted to the left bearing. A glyph without contours is a
// blank one: its box stays at 0 and only advance has meaning.
struct Glyph {
  std::vector<std::vector<IPt>> contours;
  long advance = 0, xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  std::size_t points = 0;
};

bool IsBold(Style s) { return s == Style::Bold || s == Style::BoldItalic; }
bool IsItalic(Style s) { return s == Style::Italic || s == Style::BoldItalic; }
// The italic angle in post and the caret slope in hhea are derived from this same value, so they
// stay in step with the outlines.
constexpr double kSlant = 0.2;  // italic shear, x per y

// Slants (italic), scales to the em and sets 50-unit side bearings.
Glyph MakeGlyph(const std::vector<Contour>& design, double advanceIfEmpty, const BasicFontOptions& opt) {
  // Each point is sheared before it is scaled, and the box is measured on the rounded points, so
  // the stored bounds match the encoded coordinates exactly.
  const double scale = opt.unitsPerEm / 1000.0;
  const double slant = IsItalic(opt.style) ? kSlant : 0;
  const long bearing = std::lround(50 * scale);
  Glyph g;
  for (const Contour& c : design) {
    std::vector<IPt> ic;
    for (const Pt& p : c) ic.push_back({std::lround((p.x + slant * p.y) * scale), std::lround(p.y * scale), p.on});
    g.contours.push_back(ic);
    g.points += ic.size();
  }
  // Blank glyphs have no points to measure, so they take the given width. This return also
  // protects the access to the first point below.
  if (g.contours.empty()) {
    g.advance = std::lround(advanceIfEmpty * scale);
    return g;
  }
  // The bounds cover control points as well as on-curve ones. Starting from a real point rather
  // than 0 keeps the origin from being counted as part of the glyph.
  long xMin = g.contours[0][0].x, xMax = xMin, yMin = g.contours[0][0].y, yMax = yMin;
  for (const auto& c : g.contours)
    for (const IPt& p : c)
      xMin = std::min(xMin, p.x), xMax = std::max(xMax, p.x), yMin = std::min(yMin, p.y), yMax = std::max(yMax, p.y);
  for (auto& c : g.contours)
    for (IPt& p : c) p.x += bearing - xMin;
  g.xMin = bearing, g.xMax = xMax - xMin + bearing, g.yMin = yMin, g.yMax = yMax;
  g.advance = g.xMax + bearing;
  return g;
}

// Simple glyph with packed flags and short coordinates where they fit.
std::string EncodeGlyph(const Glyph& g) {
  std::string s;
  // A blank glyph takes no bytes at all; its two neighbouring loca offsets are then equal, which
  // marks it as empty.
  if (g.contours.empty()) return s;
  I16(s, static_cast<long>(g.contours.size()));
  I16(s, g.xMin), I16(s, g.yMin), I16(s, g.xMax), I16(s, g.yMax);
  // The format stores the index of each contour's last point, counted across the whole glyph.
  // Starting at -1, two contours of four points give 3 and 7.
  long end = -1;
  for (const auto& c : g.contours) U16(s, end += static_cast<long>(c.size()));
  U16(s, 0);  // no instructions
  // Flags, x values and y values are stored as three consecutive arrays, so they are collected
  // side by side and joined at the end.
  std::vector<std::uint8_t> flags;
  std::string xs, ys;
  long px = 0, py = 0;
  for (const auto& c : g.contours)
    for (const IPt& p : c) {
      std::uint8_t f = p.on ? 0x01 : 0x00;
      // Stores the distance from the previous point in the fewest bytes. sameBit has two meanings:
      // without shortBit it says the coordinate is unchanged and has no bytes, with shortBit it
      // says the one-byte distance is positive. So -80 sets shortBit alone and writes 80, while
      // 300 sets neither bit and takes two bytes.
      auto coord = [&f](std::string& out, long d, std::uint8_t shortBit, std::uint8_t sameBit) {
        if (d == 0) {
          f = static_cast<std::uint8_t>(f | sameBit);
        } else if (d > -256 && d < 256) {
          f = static_cast<std::uint8_t>(f | shortBit | (d > 0 ? sameBit : 0));
          U8(out, static_cast<std::uint32_t>(std::labs(d)));
        } else {
          I16(out, d);
        }
      };
      coord(xs, p.x - px, 0x02, 0x10);
      coord(ys, p.y - py, 0x04, 0x20);
      // Distances are taken between rounded coordinates, so rounding errors don't add up along the
      // outline. The previous point carries over from one contour to the next.
      px = p.x, py = p.y;
      flags.push_back(f);
    }
  // Equal flags in a row are written once with the repeat bit 0x08 and a count of further copies.
  // A run stops at 256 because that count, 255, must fit in one byte.
  for (std::size_t i = 0; i < flags.size();) {
    std::size_t run = 1;
    while (i + run < flags.size() && flags[i + run] == flags[i] && run < 256) ++run;
    if (run > 1) {
      U8(s, flags[i] | 0x08u);
      U8(s, static_cast<std::uint32_t>(run - 1));
    } else {
      U8(s, flags[i]);
    }
    i += run;
  }
  s += xs + ys;
  return s;
}

// Treats each byte of the string as one character code, up to 255, then sorts and removes
// duplicates. Glyph numbers start at 1 because 0 is the missing-character glyph: "BAA" gives A = 1
// and B = 2. BasicFontTables, CmapTable and PostTable walk this list in order and depend on it.
std::vector<std::pair<std::uint32_t, std::uint16_t>> Mapping(const std::string& characters) {
  std::vector<std::uint32_t> codes;
  for (char c : characters) codes.push_back(static_cast<unsigned char>(c));
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  std::vector<std::pair<std::uint32_t, std::uint16_t>> map;
  for (std::size_t i = 0; i < codes.size(); ++i) map.emplace_back(codes[i], static_cast<std::uint16_t>(i + 1));
  return map;
}

std::string CmapTable(const std::vector<std::pair<std::uint32_t, std::uint16_t>>& map, bool unicode) {
  // Runs of consecutive codes map to consecutive glyphs, so every segment is
  // a plain idDelta one.
  struct Seg { std::uint32_t start, end; long delta; };
  std::vector<Seg> segs;
  // A segment grows while codes are adjacent; Mapping guarantees that the glyph numbers are then
  // adjacent too, so one delta fits the whole segment. Deltas work modulo 65536: for A, code 65
  // and glyph 1, it is 65472, and 65 + 65472 wraps back to 1.
  for (const auto& [code, gid] : map) {
    if (!segs.empty() && segs.back().end + 1 == code) ++segs.back().end;
    else segs.push_back({code, code, (static_cast<long>(gid) - static_cast<long>(code) + 0x10000) % 0x10000});
  }
  // Format 4 must end with a segment for 0xFFFF. Its delta of 1 wraps that code round to glyph 0.
  segs.push_back({0xFFFF, 0xFFFF, 1});
  const long n = static_cast<long>(segs.size());
  std::string sub;
  // The length is 14 header bytes, 2 bytes of padding between the end and start arrays, and four
  // 2-byte arrays with n entries each.
  U16(sub, 4), U16(sub, 16 + 8 * n), U16(sub, 0), U16(sub, 2 * n);
  BinarySearchHeader(sub, n, 2);
  for (const Seg& g : segs) U16(sub, g.end);
  U16(sub, 0);
  for (const Seg& g : segs) U16(sub, g.start);
  for (const Seg& g : segs) U16(sub, g.delta);
  // A range offset of 0 tells the reader to use the delta alone, so no glyph index array follows.
  for (std::size_t i = 0; i < segs.size(); ++i) U16(sub, 0);
  const long records = unicode ? 2 : 1;
  std::string s;
  U16(s, 0), U16(s, records);
  // The platform 0 record has to come before the platform 3 one, as encoding records are sorted.
  // Offsets count from the start of the table: 20 with two records, 12 with one.
  if (unicode) U16(s, 0), U16(s, 3), U32(s, static_cast<std::uint32_t>(4 + 8 * records));
  U16(s, 3), U16(s, 1), U32(s, static_cast<std::uint32_t>(4 + 8 * records));  // both share one subtable
  return s + sub;
}

std::string PostTable(const std::vector<std::pair<std::uint32_t, std::uint16_t>>& map, const BasicFontOptions& opt,
                      double scale) {
  std::string s;
  U32(s, opt.postNames ? 0x00020000 : 0x00030000);
  // italicAngle as 16.16, negative for a forward slant.
  const double angle = IsItalic(opt.style) ? -std::atan(kSlant) * 180 / kPi : 0;
  // The signed fixed-point value is cut to its low 32 bits, which gives the two's complement form
  // for a negative angle.
  U32(s, static_cast<std::uint32_t>(std::lround(angle * 65536) & 0xFFFFFFFFL));
  I16(s, std::lround(-75 * scale)), I16(s, std::lround(50 * scale));
  for (int i = 0; i < 5; ++i) U32(s, 0);  // isFixedPitch, memory hints
  // Version 3 carries no glyph names and ends after these 32 bytes.
  if (!opt.postNames) return s;
  U16(s, static_cast<long>(map.size() + 1));
  U16(s, 0);  // .notdef
  std::string names;
  // Indices 0 to 257 stand for the standard names, so the first name stored in this table is
  // number 258. Names must be appended in the order the numbers are given out.
  long next = 258;
  for (const auto& entry : map) {
    const std::uint32_t code = entry.first;
    if (code >= 0x20 && code <= 0x7E) {
      // Space, code 32, becomes name 3, and A, code 65, becomes name 36.
      U16(s, code - 29);  // the standard Macintosh names follow ASCII here
    } else {
      static const char hex[] = "0123456789ABCDEF";
      std::string name = "uni";
      // Writes four hex digits, highest first, so code 0xE9 is named uni00E9. The name is stored
      // after a byte holding its length, here 7.
      for (int shift = 12; shift >= 0; shift -= 4) name += hex[(code >> shift) & 0xF];
      U16(s, next++);
      U8(names, static_cast<std::uint32_t>(name.size()));
      names += name;
    }
  }
  return s + names;
}

std::string HeadTable(const BasicFontOptions& opt, long xMin, long yMin, long xMax, long yMax, bool longLoca) {
  // 2024-01-01T00:00:00Z in seconds since 1904, so builds are reproducible.
  const std::uint32_t when = 3786912000u;
  std::string s;
  // The third value is the checksum adjustment at byte 8. It stays 0 here, since it depends on the
  // finished file; AssembleSfnt fills it in.
  U32(s, 0x00010000), U32(s, 0x00010000), U32(s, 0), U32(s, 0x5F0F3CF5);
  U16(s, 0x000B);  // baseline at 0, lsb at 0, integer ppem
  U16(s, opt.unitsPerEm);
  U32(s, 0), U32(s, when), U32(s, 0), U32(s, when);
  I16(s, xMin), I16(s, yMin), I16(s, xMax), I16(s, yMax);
  // Bold and italic must agree with the selection bits in OS/2; both are derived from the same
  // style.
  U16(s, (IsBold(opt.style) ? 1 : 0) | (IsItalic(opt.style) ? 2 : 0));
  // longLoca must be the value used when writing loca, or readers would misread the glyph offsets.
  U16(s, 8), I16(s, 2), I16(s, longLoca ? 1 : 0), I16(s, 0);
  return s;
}

}  // namespace

// ---- sfnt -----------------------------------------------------------------

std::uint32_t CheckSum(std::string_view data) {
  // Adds big-endian 32-bit words modulo 2^32. Missing bytes of the last word count as zero, so
  // zero padding doesn't change the sum: the bytes 00 00 00 01 02 give 0x02000001.
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < data.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t j = 0; j < 4; ++j)
      word = word << 8 | (i + j < data.size() ? static_cast<unsigned char>(data[i + j]) : 0u);
    sum += word;
  }
  return sum;
}

// Keeps two orders apart: dirOrder for the directory entries and fileOrder for the table data.
// Both hold indices into the given vector, as do gapAfter and offsetInto, so sorting the directory
// doesn't change what those options refer to.
std::string AssembleSfnt(const std::vector<SfntTable>& directory, const AssembleOptions& opt) {
  const std::size_t n = directory.size();
  std::vector<std::string> tags;
  for (const SfntTable& t : directory) tags.push_back(Tag(t.tag));
  std::vector<std::size_t> dirOrder(n);
  std::iota(dirOrder.begin(), dirOrder.end(), std::size_t{0});
  if (opt.sortDirectory)
    std::stable_sort(dirOrder.begin(), dirOrder.end(), [&](std::size_t a, std::size_t b) { return tags[a] < tags[b]; });
  // Without an explicit order, the data follows the directory.
  std::vector<std::size_t> fileOrder = opt.fileOrder.empty() ? dirOrder : opt.fileOrder;
  std::vector<std::size_t> check = fileOrder;
  // Once sorted, a valid order must read 0, 1, 2 and so on; a missing, repeated or excessive index
  // throws before it is used.
  std::sort(check.begin(), check.end());
  for (std::size_t i = 0; i < n; ++i)
    if (check.size() != n || check[i] != i) throw std::invalid_argument("fileOrder is not a permutation of the tables");

  std::vector<std::uint32_t> offsets(n), sums(n);
  std::string body;
  // The header and directory size is a multiple of 4, so aligning the body on its own also aligns
  // it within the file.
  const std::size_t start = 12 + 16 * n;
  std::size_t headAt = 0;
  bool haveHead = false;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = fileOrder[k];
    std::string data = directory[i].data;
    if (tags[i] == "head" && data.size() >= 12 && opt.setCheckSumAdjustment) {
      Put32At(data, 8, 0);  // the adjustment counts as zero in head's own checksum
      headAt = start + body.size();
      haveHead = true;
    }
    offsets[i] = static_cast<std::uint32_t>(start + body.size());
    sums[i] = CheckSum(data);
    body += data;
    // Pads to the next multiple of 4, so a 54-byte head table gets 2 zero bytes. Padding comes
    // before a gap, and a gap whose length isn't a multiple of 4 shifts the start of the next
    // table.
    if (k + 1 < n || opt.padLast) body.append((4 - body.size() % 4) % 4, '\0');
    if (auto gap = opt.gapAfter.find(i); gap != opt.gapAfter.end()) body += gap->second;
  }
  std::vector<std::uint32_t> writtenOffsets = offsets;
  // Only the written offset changes; length and checksum remain those of the entry's own data.
  // Targets are looked up in the unchanged offsets, so redirections don't chain.
  for (const auto& [i, into] : opt.offsetInto) {
    if (i >= n || into.first >= n) throw std::invalid_argument("offsetInto names no table");
    writtenOffsets[i] = offsets[into.first] + into.second;
  }

  std::string font;
  U32(font, opt.sfntVersion);
  // An overridden count changes this field and the search values, but all n entries are still
  // written. Counts from 4096 up throw, as the search range would no longer fit in 16 bits.
  const long written = opt.numTables ? *opt.numTables : static_cast<long>(n);
  U16(font, written);
  BinarySearchHeader(font, written, 16);
  for (std::size_t i : dirOrder) {
    font += tags[i];
    U32(font, sums[i]), U32(font, writtenOffsets[i]), U32(font, static_cast<std::uint32_t>(directory[i].data.size()));
  }
  font += body;
  // This has to come last, because the sum covers the directory and every table while the field is
  // still zero. If head starts on a 4-byte boundary, the finished font then sums to 0xB1B0AFBA.
  if (haveHead) Put32At(font, headAt + 8, 0xB1B0AFBAu - CheckSum(font));
  return font;
}

std::vector<DirectoryEntry> ReadDirectory(std::string_view font) {
  const std::size_t n = Get16(font, 4);
  std::vector<DirectoryEntry> entries;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = 12 + 16 * i;
    // Checks that the whole 16-byte entry is present before any of it is copied; the value is not
    // used.
    Get(font, at, 16);
    entries.push_back({std::string(font.substr(at, 4)), Get(font, at + 4, 4), Get(font, at + 8, 4), Get(font, at + 12, 4)});
  }
  return entries;
}

// Returns a copy of the first table with this tag and throws if there is none. ReadDirectory
// doesn't compare offsets with the file size, so that is done here.
std::string TableData(std::string_view font, std::string_view tag) {
  const std::string want = Tag(std::string(tag));
  for (const DirectoryEntry& e : ReadDirectory(font))
    if (e.tag == want) {
      if (e.offset > font.size() || font.size() - e.offset < e.length)
        throw std::runtime_error("table out of range: " + want);
      return std::string(font.substr(e.offset, e.length));
    }
  throw std::runtime_error("no table " + want);
}

// ---- names ----------------------------------------------------------------

std::string NameTable(const std::vector<NameRecord>& records, const NameTableOptions& opt) {
  const std::size_t n = records.size();
  // Language tags exist only in format 1, so giving any selects that layout. The format option
  // replaces just the number written, not the layout.
  const bool format1 = opt.format1 || !opt.langTags.empty();
  const std::size_t tagBytes = format1 ? 2 + 4 * opt.langTags.size() : 0;
  std::string storage;
  std::map<std::string, std::size_t> seen;
  std::string s;
  U16(s, opt.format ? *opt.format : format1 ? 1 : 0);
  U16(s, opt.count ? *opt.count : static_cast<long>(n));
  // Strings start after the 6-byte header, 12 bytes per record, the language tag block and the
  // gap: 14 records without the last two give 174. Changing the size of any of these parts means
  // changing this sum.
  U16(s, opt.stringOffset ? *opt.stringOffset
                          : static_cast<long>(6 + 12 * n + tagBytes + opt.gapBeforeStorage));
  for (std::size_t i = 0; i < n; ++i) {
    const NameRecord& r = records[i];
    long offset;
    // A record with an overridden offset doesn't store its string, so the offset must lead to
    // bytes put there by something else, such as another record or extraStorage.
    if (auto o = opt.offsetOverride.find(i); o != opt.offsetOverride.end()) {
      offset = o->second;
    } else if (auto same = seen.find(r.bytes); opt.shareStrings && same != seen.end()) {
      offset = static_cast<long>(same->second);
    } else {
      offset = static_cast<long>(storage.size());
      // Only whole, identical byte strings are shared. emplace keeps the first position if the
      // string is already known.
      seen.emplace(r.bytes, storage.size());
      storage += r.bytes;
    }
    const auto l = opt.lengthOverride.find(i);
    U16(s, r.platform), U16(s, r.encoding), U16(s, r.language), U16(s, r.nameId);
    U16(s, l != opt.lengthOverride.end() ? l->second : static_cast<long>(r.bytes.size()));
    U16(s, offset);
  }
  if (format1) {
    U16(s, opt.langTagCount ? *opt.langTagCount : static_cast<long>(opt.langTags.size()));
    for (const std::string& tag : opt.langTags) {
      long offset;
      // Tags use the same storage and lookup as the names, so with sharing on a tag can reuse the
      // bytes of an equal name string.
      if (auto same = seen.find(tag); opt.shareStrings && same != seen.end()) {
        offset = static_cast<long>(same->second);
      } else {
        offset = static_cast<long>(storage.size());
        seen.emplace(tag, storage.size());
        storage += tag;
      }
      U16(s, static_cast<long>(tag.size()));
      U16(s, offset);
    }
  }
  // The gap is already counted in the string offset above. extraStorage goes behind all strings,
  // so it moves none of them.
  s.append(opt.gapBeforeStorage, '\0');
  return s + storage + opt.extraStorage;
}

std::vector<std::string> ReadLangTags(std::string_view t) {
  // Other formats have no tag block; what follows their records is already string storage.
  if (Get16(t, 0) != 1) return {};
  const std::size_t count = Get16(t, 2), storage = Get16(t, 4);
  const std::size_t at = 6 + 12 * count;
  std::vector<std::string> tags;
  // The tag count directly follows the name records, and each tag then has a length and an offset
  // from the start of the string storage.
  for (std::size_t i = 0, n = Get16(t, at); i < n; ++i) {
    const std::size_t length = Get16(t, at + 2 + 4 * i), offset = storage + Get16(t, at + 4 + 4 * i);
    if (offset > t.size() || t.size() - offset < length) throw std::runtime_error("language tag out of range");
    tags.emplace_back(t.substr(offset, length));
  }
  return tags;
}

std::vector<NameRecord> ReadNameTable(std::string_view t) {
  const std::size_t count = Get16(t, 2), storage = Get16(t, 4);
  std::vector<NameRecord> out;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 6 + 12 * i;
    const std::size_t length = Get16(t, at + 8), offset = storage + Get16(t, at + 10);
    if (offset > t.size() || t.size() - offset < length) throw std::runtime_error("name string out of range");
    out.push_back({Get16(t, at), Get16(t, at + 2), Get16(t, at + 4), Get16(t, at + 6),
                   std::string(t.substr(offset, length))});
  }
  return out;
}

std::string Utf16Be(std::u16string_view text) {
  std::string s;
  for (char16_t c : text) U16(s, c);
  return s;
}

// Decodes UTF-8 by hand. A byte that doesn't begin a complete sequence gives U+FFFD and is skipped
// alone, so decoding resumes at the next byte; E2 82 at the end of the text gives two
// replacements.
std::string Utf16Be(std::string_view utf8) {
  std::u16string units;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells the sequence length; 0 marks a continuation byte in the wrong place. For
    // C3 A9 the length is 2, and 3 shifted by 6 bits plus 0x29 gives U+00E9.
    const std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    std::uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1Fu) : len == 3 ? (b & 0x0Fu) : (b & 0x07u);
    bool ok = len != 0 && i + len <= utf8.size();
    for (std::size_t j = 1; ok && j < len; ++j) {
      const auto c = static_cast<unsigned char>(utf8[i + j]);
      ok = (c & 0xC0) == 0x80;
      cp = cp << 6 | (c & 0x3Fu);
    }
    if (!ok) cp = 0xFFFD;
    i += ok ? len : 1;
    // Code points beyond 16 bits become a surrogate pair: U+1F600 less 0x10000 is 0xF600, which
    // splits into D83D and DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(cp));
    }
  }
  return Utf16Be(std::u16string_view(units));
}

// Windows records hold UTF-16BE text, here for US English. MacName below stores the bytes of the
// text unchanged.
NameRecord MsName(std::uint16_t nameId, std::string_view text) { return {3, 1, 0x0409, nameId, Utf16Be(text)}; }
NameRecord MacName(std::uint16_t nameId, std::string_view text) { return {1, 0, 0, nameId, std::string(text)}; }

// The order the name table format requires. Records with equal keys keep their relative order.
void SortNames(std::vector<NameRecord>& records) {
  std::stable_sort(records.begin(), records.end(), [](const NameRecord& a, const NameRecord& b) {
    return std::tie(a.platform, a.encoding, a.language, a.nameId) < std::tie(b.platform, b.encoding, b.language, b.nameId);
  });
}

std::string StyleName(Style style) {
  switch (style) {
    case Style::Bold: return "Bold";
    case Style::Italic: return "Italic";
    case Style::BoldItalic: return "Bold Italic";
    case Style::Regular: break;
  }
  return "Regular";
}

std::string FullName(std::string_view family, std::string_view style) {
  return style == "Regular" ? std::string(family) : std::string(family) + " " + std::string(style);
}

// Drops spaces, control characters, non-ASCII bytes and the delimiters of PostScript syntax, so
// "My Font" and "Bold Italic" become "MyFont-BoldItalic". The hyphen and style are added for
// Regular too.
std::string PostScriptName(std::string_view family, std::string_view style) {
  auto clean = [](std::string_view in) {
    std::string out;
    for (char c : in)
      if (c > ' ' && c < 127 && std::string_view("[](){}<>/%").find(c) == std::string_view::npos) out += c;
    return out;
  };
  return clean(family) + "-" + clean(style);
}

std::vector<NameRecord> StandardNames(std::string_view family, std::string_view style) {
  const std::string ps = PostScriptName(family, style);
  // The position in this array is the name ID, 0 to 6, so entries can't be reordered. Writing the
  // platform 1 records before the platform 3 ones leaves the list already sorted.
  const std::string texts[] = {"Made for the glyphtag tests", std::string(family), std::string(style),
                               "1.000;NONE;" + ps, FullName(family, style), "Version 1.000", ps};
  std::vector<NameRecord> records;
  for (std::uint16_t id = 0; id < 7; ++id) records.push_back(MacName(id, texts[id]));
  for (std::uint16_t id = 0; id < 7; ++id) records.push_back(MsName(id, texts[id]));
  return records;
}

// ---- the font tables --------------------------------------------------------

std::string FillerBytes(std::size_t size) {
  std::string s(size, '\0');
  // A fixed, nonzero xorshift seed: the same size gives the same bytes each time, and a longer
  // filler starts with the shorter one. Setting the lowest bit keeps every byte from being zero.
  std::uint32_t x = 0x2545F491u;
  for (char& c : s) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>((x & 0xFF) | 1);
  }
  return s;
}

std::vector<SfntTable> BasicFontTables(const BasicFontOptions& opt) {
  if (opt.unitsPerEm < 16 || opt.unitsPerEm > 16384) throw std::invalid_argument("unitsPerEm out of range");
  const double scale = opt.unitsPerEm / 1000.0;
  const bool bold = IsBold(opt.style), italic = IsItalic(opt.style);
  const auto map = Mapping(opt.characters);

  std::vector<Glyph> glyphs;
  Pen notdef{bold ? 65.0 : 40.0, {}};
  notdef.Box(0, 0, 400, 700);
  // The missing-character box must be pushed first to become glyph 0. The loop then adds one glyph
  // per mapping entry, which keeps positions equal to the glyph numbers.
  glyphs.push_back(MakeGlyph(notdef.out, 0, opt));
  for (const auto& entry : map) {
    Pen pen{bold ? 65.0 : 40.0, {}};
    const auto c = static_cast<char>(entry.first);
    // Space stays without an outline and gets a width of 250 design units; other characters
    // without a drawing get the box.
    if (c != ' ' && !DrawLetter(c, pen)) pen.Box(0, 0, 400, 700);
    glyphs.push_back(MakeGlyph(pen.out, 250, opt));
  }

  std::string glyf;
  std::vector<std::size_t> loca;
  for (const Glyph& g : glyphs) {
    loca.push_back(glyf.size());
    glyf += EncodeGlyph(g);
    // Alignment keeps every offset even, which the short loca format needs because it stores half
    // the offset.
    glyf.append((4 - glyf.size() % 4) % 4, '\0');
  }
  // One more offset than there are glyphs: a glyph's length is the difference between its offset
  // and the next.
  loca.push_back(glyf.size());
  // Half of 0x20000 is 0x10000, which no longer fits in 16 bits, so from that size on the long
  // format is used even if not asked for.
  const bool longLoca = opt.longLoca || glyf.size() >= 0x20000;
  std::string locaData;
  for (std::size_t o : loca) {
    if (longLoca) U32(locaData, static_cast<std::uint32_t>(o));
    else U16(locaData, static_cast<long>(o / 2));
  }

  // Metrics over the glyphs that have outlines.
  long xMin = 0, yMin = 0, xMax = 0, yMax = 0, minLsb = 0, minRsb = 0, maxExtent = 0, maxAdvance = 0;
  long maxPoints = 0, maxContours = 0, widthSum = 0, widthCount = 0;
  bool first = true;
  for (const Glyph& g : glyphs) {
    maxAdvance = std::max(maxAdvance, g.advance);
    // Blank glyphs count towards the average and maximum width, but are skipped for the bounds and
    // bearings below, where their zero box would distort the minimum.
    if (g.advance > 0) widthSum += g.advance, ++widthCount;
    if (g.contours.empty()) continue;
    const long extent = g.xMax, rsb = g.advance - g.xMax;  // lsb is xMin
    if (first) xMin = g.xMin, yMin = g.yMin, xMax = g.xMax, yMax = g.yMax, minLsb = g.xMin, minRsb = rsb, maxExtent = extent;
    first = false;
    xMin = std::min(xMin, g.xMin), yMin = std::min(yMin, g.yMin), xMax = std::max(xMax, g.xMax), yMax = std::max(yMax, g.yMax);
    minLsb = std::min(minLsb, g.xMin), minRsb = std::min(minRsb, rsb), maxExtent = std::max(maxExtent, extent);
    maxPoints = std::max(maxPoints, static_cast<long>(g.points));
    maxContours = std::max(maxContours, static_cast<long>(g.contours.size()));
  }
  const long numGlyphs = static_cast<long>(glyphs.size());
  long numHMetrics = numGlyphs;
  // Trailing glyphs with the same advance share the last full entry. Advances 500, 600, 600, 600
  // leave 2 full entries, and the other two glyphs store just their left bearing in hmtx.
  while (numHMetrics > 1 && glyphs[static_cast<std::size_t>(numHMetrics - 1)].advance ==
                                glyphs[static_cast<std::size_t>(numHMetrics - 2)].advance)
    --numHMetrics;
  const auto em = [scale](double v) { return std::lround(v * scale); };
  const long ascender = em(800), descender = em(-200), lineGap = em(200);

  std::string hhea;
  U32(hhea, 0x00010000);
  I16(hhea, ascender), I16(hhea, descender), I16(hhea, lineGap);
  U16(hhea, maxAdvance), I16(hhea, minLsb), I16(hhea, minRsb), I16(hhea, maxExtent);
  I16(hhea, italic ? 1000 : 1), I16(hhea, italic ? std::lround(1000 * kSlant) : 0), I16(hhea, 0);  // caret slope
  for (int i = 0; i < 5; ++i) I16(hhea, 0);  // reserved, metricDataFormat
  U16(hhea, numHMetrics);

  std::string hmtx;
  for (long i = 0; i < numGlyphs; ++i) {
    const Glyph& g = glyphs[static_cast<std::size_t>(i)];
    if (i < numHMetrics) U16(hmtx, g.advance);
    I16(hmtx, g.xMin);
  }

  std::string maxp;
  U32(maxp, 0x00010000);
  U16(maxp, numGlyphs), U16(maxp, maxPoints), U16(maxp, maxContours);
  U16(maxp, 0), U16(maxp, 0), U16(maxp, 2);  // no composites; zones
  for (int i = 0; i < 8; ++i) U16(maxp, 0);  // no hinting program

  std::uint32_t firstChar = 0xFFFF, lastChar = 0, range1 = 0;
  for (const auto& entry : map) {
    firstChar = std::min(firstChar, entry.first), lastChar = std::max(lastChar, entry.first);
    range1 |= entry.first < 0x80 ? 1u : entry.first >= 0xA0 ? 2u : 0u;  // Basic Latin, Latin-1 Supplement
  }
  // Without characters the starting values would claim a range from 0xFFFF down to 0.
  if (map.empty()) firstChar = lastChar = 0;
  std::string os2;
  U16(os2, 4);
  // Adding half the count first rounds the average to the nearest unit; a count of zero gives 0
  // instead of a division by zero.
  I16(os2, widthCount ? (widthSum + widthCount / 2) / widthCount : 0);
  U16(os2, bold ? 700 : 400), U16(os2, 5), U16(os2, 0);  // weight, normal width, installable
  for (double v : {650, 600, 0, 75, 650, 600, 0, 350, 50, 300}) I16(os2, em(v));  // sub/superscript, strikeout
  I16(os2, 0);
  for (int v : {2, 11, bold ? 8 : 5, 3, 2, 2, 2, italic ? 9 : 2, 2, 4}) U8(os2, static_cast<std::uint32_t>(v));  // PANOSE
  U32(os2, range1), U32(os2, 0), U32(os2, 0), U32(os2, 0);
  os2 += "NONE";
  U16(os2, (italic ? 0x01 : 0) | (bold ? 0x20 : 0) | (!italic && !bold ? 0x40 : 0));
  U16(os2, firstChar), U16(os2, lastChar);
  I16(os2, ascender), I16(os2, descender), I16(os2, lineGap);
  // These are unsigned distances from the baseline, so the lower one is negated. Taking the
  // maximum lets the limits grow when an outline goes beyond the nominal ascender or descender.
  U16(os2, std::max(ascender, yMax)), U16(os2, std::max(-descender, -yMin));
  U32(os2, 1), U32(os2, 0);  // Latin 1 code page
  I16(os2, em(500)), I16(os2, em(700)), U16(os2, 0), U16(os2, 32), U16(os2, 0);

  // OrderedTables puts the name table at position 6, after cmap, and so relies on the first six
  // entries here.
  std::vector<SfntTable> tables = {
      {"head", HeadTable(opt, xMin, yMin, xMax, yMax, longLoca)},
      {"hhea", hhea},
      {"maxp", maxp},
      {"OS/2", os2},
      {"hmtx", hmtx},
      {"cmap", CmapTable(map, opt.unicodeCmap)},
      {"loca", locaData},
      {"glyf", glyf},
      {"post", PostTable(map, opt, scale)},
  };
  if (opt.fillerBytes) tables.push_back({opt.fillerTag, FillerBytes(opt.fillerBytes)});
  return tables;
}

// ---- recipes ----------------------------------------------------------------

namespace {

std::vector<SfntTable> OrderedTables(const FontRecipe& r, const std::string& name, const SfntTable* filler) {
  BasicFontOptions font = r.font;
  font.style = r.style;
  std::vector<SfntTable> tables = BasicFontTables(font);
  tables.insert(tables.end(), r.extraTables.begin(), r.extraTables.end());
  const SfntTable nameTable{"name", name};
  // The filler goes behind all other tables, except when the name table has to be last. A null
  // filler adds nothing, while an empty one still takes a directory entry.
  if (filler && r.namePlace != NamePlace::Last) tables.push_back(*filler);
  switch (r.namePlace) {
    case NamePlace::First: tables.insert(tables.begin(), nameTable); break;
    case NamePlace::Middle: tables.insert(tables.begin() + 6, nameTable); break;  // after cmap
    case NamePlace::Last:
      if (filler) tables.push_back(*filler);
      tables.push_back(nameTable);
      break;
  }
  return tables;
}

std::string RecipeNameTable(const FontRecipe& r) {
  const std::string style = r.styleName.empty() ? StyleName(r.style) : r.styleName;
  const std::string full = r.fullName.empty() ? FullName(r.family, style) : r.fullName;
  std::vector<NameRecord> records;
  if (r.standardNames) {
    records = StandardNames(r.family, style);
    // The given full name replaces name ID 4 on both platforms, each in its own encoding. The
    // PostScript name and unique ID still come from family and style.
    for (NameRecord& rec : records)
      if (rec.nameId == 4) rec.bytes = rec.platform == 3 ? Utf16Be(full) : full;
  } else {
    records = {MsName(1, r.family), MsName(2, style), MsName(4, full)};
  }
  for (const NameRecord& extra : r.extraNames) {
    // An extra record replaces the first one with the same platform, encoding, language and name
    // ID, and is appended if there is none.
    auto same = std::find_if(records.begin(), records.end(), [&](const NameRecord& x) {
      return std::tie(x.platform, x.encoding, x.language, x.nameId) ==
             std::tie(extra.platform, extra.encoding, extra.language, extra.nameId);
    });
    if (same != records.end()) *same = extra;
    else records.push_back(extra);
  }
  // Sorting comes before the table is built, so the per-record overrides in nameOptions count
  // positions in the sorted list.
  if (r.sortNames) SortNames(records);
  return NameTable(records, r.nameOptions);
}

AssembleOptions RecipeAssembleOptions(const FontRecipe& r, std::size_t count) {
  AssembleOptions opt = r.assemble;
  // Data is laid out in vector order, whatever the directory order and whatever fileOrder the
  // recipe had. This is what makes namePlace take effect.
  opt.fileOrder.resize(count);
  std::iota(opt.fileOrder.begin(), opt.fileOrder.end(), std::size_t{0});
  // Padding the last table would round the size up to a multiple of 4, so such a total needs the
  // padding off.
  if (r.totalSize % 4 != 0) opt.padLast = false;
  return opt;
}

}  // namespace

std::vector<SfntTable> RecipeTables(const FontRecipe& r) {
  if (r.totalSize && r.font.fillerBytes) throw std::invalid_argument("use totalSize or font.fillerBytes, not both");
  const std::string name = RecipeNameTable(r);
  if (r.totalSize == 0) return OrderedTables(r, name, nullptr);
  SfntTable filler{r.font.fillerTag, ""};
  // The first pass includes the empty filler, so that its 16-byte directory entry is part of the
  // measured size. Only the missing bytes then go into its data.
  const std::vector<SfntTable> bare = OrderedTables(r, name, &filler);
  const std::size_t without = AssembleSfnt(bare, RecipeAssembleOptions(r, bare.size())).size();
  if (r.totalSize < without) throw std::invalid_argument("totalSize is below the font's own size " + std::to_string(without));
  filler.data = FillerBytes(r.totalSize - without);
  std::vector<SfntTable> tables = OrderedTables(r, name, &filler);
  // Padding can still miss the target. If the name table is last, the bare font has 1000 bytes and
  // 1006 are wanted, the 6 filler bytes are padded to 8 and the result is 1008, which throws. With
  // the filler itself last and unpadded, 1006 is reached.
  if (AssembleSfnt(tables, RecipeAssembleOptions(r, tables.size())).size() != r.totalSize)
    throw std::invalid_argument("totalSize " + std::to_string(r.totalSize) +
                                " can't be reached with this layout (the last table's length fixes size mod 4)");
  return tables;
}

std::string BuildFont(const FontRecipe& r) {
  const std::vector<SfntTable> tables = RecipeTables(r);
  // Uses the same options as the size check in RecipeTables, so the font has the size that was
  // checked there.
  return AssembleSfnt(tables, RecipeAssembleOptions(r, tables.size()));
}

// An empty fullName lets RecipeNameTable derive it from family and style.
std::string StandardFont(const std::string& family, Style style, NamePlace place,
                         const std::string& fullName) {
  FontRecipe r;
  r.family = family;
  r.style = style;
  r.fullName = fullName;
  r.standardNames = true;
  r.namePlace = place;
  return BuildFont(r);
}

}  // namespace fontgen
