// Draws the Corvane icon at 256, 48, 32 and 16 pixels and writes
// icon-<size>.png and corvane.ico (the four PNGs in one icon file) into the
// folder given as the only argument.
//
// The artwork: a dark rounded square on transparent, a white landscape
// rounded-rectangle outline in its middle and a red dot at the centre. Every
// size is laid out for its own pixel grid (straight edges and stroke widths on
// whole pixels, so 16 x 16 stays crisp) and anti-aliased by supersampling.
// The output is deterministic: the same program writes the same bytes, which
// the committed images are checked against.

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct colour {
  double r, g, b;
};

constexpr colour darkFill{0x15, 0x17, 0x1C};
constexpr colour white{0xFF, 0xFF, 0xFF};
constexpr colour red{0xE8, 0x45, 0x3C};

// Axis-aligned rounded rectangle in pixel coordinates (edges at x0..x1, y0..y1).
struct roundedRect {
  double x0, y0, x1, y1, radius;
};

struct layout {
  roundedRect square;        // the dark background
  roundedRect outlineOuter;  // outer edge of the white outline
  roundedRect outlineInner;  // inner edge of the white outline
  roundedRect dot;           // the red dot: a circle, or a full-pixel square at 16
};

bool insideRoundedRect(const roundedRect& rect, double x, double y) {
  if (x < rect.x0 || x > rect.x1 || y < rect.y0 || y > rect.y1) return false;
  // Only the corner squares need the distance to the corner circle's centre.
  double cx = std::clamp(x, rect.x0 + rect.radius, rect.x1 - rect.radius);
  double cy = std::clamp(y, rect.y0 + rect.radius, rect.y1 - rect.radius);
  double dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= rect.radius * rect.radius;
}

// A whole even number near `length`, so a shape centred on an even-sized
// icon has both edges on pixel boundaries.
int evenPixels(double length) { return std::max(2, 2 * static_cast<int>(std::lround(length / 2))); }

layout layoutFor(int size) {
  double s = size;
  layout l{};
  double margin = std::floor(s / 32);  // 8 at 256, none at 16 where every pixel counts
  l.square = {margin, margin, s - margin, s - margin, 0.19 * s};

  int stroke = std::max(1, static_cast<int>(std::lround(0.055 * s)));
  int width = evenPixels(0.5 * s);
  int height = evenPixels(0.4 * s);
  double left = (size - width) / 2, top = (size - height) / 2;
  double outerRadius = std::max(1.5 * stroke, 0.07 * s);
  l.outlineOuter = {left, top, left + width, top + height, outerRadius};
  l.outlineInner = {left + stroke, top + stroke, left + width - stroke, top + height - stroke,
                    std::max(0.0, outerRadius - stroke)};

  // At 16 pixels the dot is two by two pixels; drawn round it would be a
  // muddy dark red, so it is a square there.
  double dotRadius = evenPixels(s / 8) / 2.0;
  double centre = s / 2;
  l.dot = {centre - dotRadius, centre - dotRadius, centre + dotRadius, centre + dotRadius,
           size <= 16 ? 0.0 : dotRadius};
  return l;
}

// The topmost shape under one sample point; alpha 0 where nothing is.
struct sample {
  colour c;
  double alpha;
};

sample sampleAt(const layout& l, double x, double y) {
  if (insideRoundedRect(l.dot, x, y)) return {red, 1};
  if (insideRoundedRect(l.outlineOuter, x, y) && !insideRoundedRect(l.outlineInner, x, y))
    return {white, 1};
  if (insideRoundedRect(l.square, x, y)) return {darkFill, 1};
  return {{0, 0, 0}, 0};
}

// Straight (not premultiplied) 8-bit RGBA, rows top to bottom.
std::vector<uint8_t> drawIcon(int size) {
  constexpr int grid = 16;  // 16 x 16 samples a pixel: 256 coverage levels
  layout l = layoutFor(size);
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      double r = 0, g = 0, b = 0, a = 0;  // premultiplied sums
      for (int sy = 0; sy < grid; ++sy) {
        for (int sx = 0; sx < grid; ++sx) {
          sample s = sampleAt(l, px + (sx + 0.5) / grid, py + (sy + 0.5) / grid);
          r += s.c.r * s.alpha;
          g += s.c.g * s.alpha;
          b += s.c.b * s.alpha;
          a += s.alpha;
        }
      }
      uint8_t* out = &rgba[(static_cast<size_t>(py) * size + px) * 4];
      // Fully transparent pixels stay 0,0,0,0, which also compresses best.
      if (a > 0) {
        out[0] = static_cast<uint8_t>(std::lround(r / a));
        out[1] = static_cast<uint8_t>(std::lround(g / a));
        out[2] = static_cast<uint8_t>(std::lround(b / a));
        out[3] = static_cast<uint8_t>(std::lround(255 * a / (grid * grid)));
      }
    }
  }
  return rgba;
}

void appendBigEndian32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void appendLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void appendChunk(std::string& png, const char* type, const std::string& data) {
  appendBigEndian32(png, static_cast<uint32_t>(data.size()));
  std::string typed = std::string(type, 4) + data;
  png += typed;
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size());
  appendBigEndian32(png, static_cast<uint32_t>(crc));
}

uint8_t paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Filters one row with each of the five PNG filters and keeps the one with
// the smallest sum of absolute values, the usual heuristic.
std::string filterRow(const uint8_t* row, const uint8_t* above, size_t length) {
  std::string best;
  long bestScore = -1;
  for (int filter = 0; filter <= 4; ++filter) {
    std::string line(1, static_cast<char>(filter));
    long score = 0;
    for (size_t i = 0; i < length; ++i) {
      int a = i >= 4 ? row[i - 4] : 0;
      int b = above ? above[i] : 0;
      int c = (i >= 4 && above) ? above[i - 4] : 0;
      int predicted = 0;
      if (filter == 1) predicted = a;
      if (filter == 2) predicted = b;
      if (filter == 3) predicted = (a + b) / 2;
      if (filter == 4) predicted = paeth(a, b, c);
      auto value = static_cast<uint8_t>(row[i] - predicted);
      line += static_cast<char>(value);
      score += value < 128 ? value : 256 - value;
    }
    if (bestScore < 0 || score < bestScore) {
      bestScore = score;
      best = line;
    }
  }
  return best;
}

// zlib with fixed settings: the same input always gives the same stream.
bool deflateBytes(const std::string& input, std::string& output) {
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  output.resize(deflateBound(&stream, input.size()));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = reinterpret_cast<Bytef*>(output.data());
  stream.avail_out = static_cast<uInt>(output.size());
  int result = deflate(&stream, Z_FINISH);
  output.resize(stream.total_out);
  deflateEnd(&stream);
  return result == Z_STREAM_END;
}

// PNG with exactly IHDR, IDAT and IEND: 8-bit RGBA, not interlaced.
bool encodePng(int size, const std::vector<uint8_t>& rgba, std::string& png) {
  size_t stride = static_cast<size_t>(size) * 4;
  std::string filtered;
  for (int y = 0; y < size; ++y) {
    const uint8_t* row = &rgba[y * stride];
    filtered += filterRow(row, y > 0 ? row - stride : nullptr, stride);
  }
  std::string compressed;
  if (!deflateBytes(filtered, compressed)) return false;

  std::string header;
  appendBigEndian32(header, size);
  appendBigEndian32(header, size);
  header +=
      std::string("\x08\x06\x00\x00\x00", 5);  // depth 8, RGBA, deflate, filters, no interlace
  png = "\x89PNG\r\n\x1a\n";
  appendChunk(png, "IHDR", header);
  appendChunk(png, "IDAT", compressed);
  appendChunk(png, "IEND", "");
  return true;
}

// An icon file holding the PNGs as they are, in the given order. Planes and
// bit count are filled in because the resource compiler copies them into the
// icon group entries.
std::string iconFile(const std::vector<int>& sizes, const std::vector<std::string>& pngs) {
  std::string ico;
  appendLittleEndian(ico, 0, 2);  // reserved
  appendLittleEndian(ico, 1, 2);  // type: icon
  appendLittleEndian(ico, static_cast<uint32_t>(pngs.size()), 2);
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(pngs.size());
  for (size_t i = 0; i < pngs.size(); ++i) {
    int dimension = sizes[i] >= 256 ? 0 : sizes[i];  // 0 stands for 256
    appendLittleEndian(ico, dimension, 1);
    appendLittleEndian(ico, dimension, 1);
    appendLittleEndian(ico, 0, 1);   // colour count
    appendLittleEndian(ico, 0, 1);   // reserved
    appendLittleEndian(ico, 1, 2);   // planes
    appendLittleEndian(ico, 32, 2);  // bits per pixel
    appendLittleEndian(ico, static_cast<uint32_t>(pngs[i].size()), 4);
    appendLittleEndian(ico, offset, 4);
    offset += static_cast<uint32_t>(pngs[i].size());
  }
  for (const std::string& png : pngs) ico += png;
  return ico;
}

bool writeFile(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: icon_generator <output folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::vector<int> sizes = {256, 48, 32, 16};  // the order of the icon group
  std::vector<std::string> pngs;
  for (int size : sizes) {
    std::string png;
    if (!encodePng(size, drawIcon(size), png)) {
      std::fprintf(stderr, "icon_generator: compressing the %d pixel image failed\n", size);
      return 1;
    }
    std::string path = folder + "/icon-" + std::to_string(size) + ".png";
    if (!writeFile(path, png)) {
      std::fprintf(stderr, "icon_generator: cannot write %s\n", path.c_str());
      return 1;
    }
    pngs.push_back(png);
  }
  std::string icoPath = folder + "/corvane.ico";
  if (!writeFile(icoPath, iconFile(sizes, pngs))) {
    std::fprintf(stderr, "icon_generator: cannot write %s\n", icoPath.c_str());
    return 1;
  }
  return 0;
}
