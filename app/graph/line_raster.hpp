// Straight antialiased lines of one translucent colour, laid one over another (so they darken
// where they cross). Source-over of a single colour, line after line, leaves (1 − T) of that
// colour in a pixel, where T is the product of (1 − alpha × coverage) over the lines that touch
// it; so each line only multiplies T, and the colour is put in once. The lines are kept until
// the image is written, then drawn band by band of rows so the band being drawn stays in the
// processor's cache, on two threads when there are many. Cairo's general stroker takes tens of milliseconds for the thousands of
// links of a large graph; this takes a few.
#pragma once

#include <cstdint>
#include <vector>

namespace wren::app {

struct PixelImage {
  uint32_t* pixels;
  int width;
  int height;
  int stride;  // in pixels
};

class LineLayer {
 public:
  // Forgets the lines and sizes the layer to `width` × `height` pixels.
  void reset(int width, int height);
  // Butt-capped line from (x0, y0) to (x1, y1), `width` pixels thick, at `alpha` (0 to 1).
  void addLine(double x0, double y0, double x1, double y1, double width, double alpha);
  // The lines in premultiplied ARGB32 (`image` is of the layer's size): the colour (red, green,
  // blue, each 0 to 1) at the opacity the lines built up, transparent where no line passed.
  void writeTo(const PixelImage& image, double red, double green, double blue);

 private:
  // A line along its major axis: `steep` lines run along y, and their x and y are swapped here.
  struct Line {
    double x0, y0, x1, y1;  // x0 <= x1
    double slope, inverseSlope, half;
    double alpha;
    bool steep;
  };
  void drawBand(const Line& line, int firstRow, int endRow, float* light) const;
  // Bands firstBand, firstBand + step, ... drawn with `light` as their scratch and written out.
  void writeBands(const PixelImage& image, double red, double green, double blue, int firstBand, int step,
                  std::vector<float>& light) const;

  int width_ = 0;
  int height_ = 0;
  std::vector<Line> lines_;
  std::vector<std::vector<int>> bands_;  // per band of rows, the lines that reach into it
  std::vector<float> light_;             // T per pixel of the band being drawn
  std::vector<float> helperLight_;       // the same for the second thread
};

}  // namespace wren::app
