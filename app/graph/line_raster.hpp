// Straight antialiased lines of one translucent colour, laid one over another (so they darken
// where they cross). Source-over of a single colour, line after line, leaves (1 − T) of that
// colour in a pixel, where T is the product of (1 − alpha × coverage) over the lines that touch
// it; so each line only multiplies T, and the colour is put in once. The lines are kept until
// the image is written, then drawn band by band of rows so the band being drawn stays in the
// processor's cache, on one thread (a second one cost more processor time than it saved).
// Cairo's general stroker takes tens of milliseconds for the thousands of links of a large
// graph; this takes a few, and only for the pixels that something opaque does not hide.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "graph/frame_cover.hpp"
#include "graph/pixels.hpp"

namespace wren::app {

class LineLayer {
 public:
  // Forgets the lines and sizes the layer to `width` × `height` pixels.
  void reset(int width, int height);
  // Butt-capped line from (x0, y0) to (x1, y1), `width` pixels thick, at `alpha` (0 to 1).
  void addLine(double x0, double y0, double x1, double y1, double width, double alpha);
  // The lines drawn over `image` (premultiplied ARGB32, of the layer's size): the colour (red,
  // green, blue, each 0 to 1) at the opacity the lines built up, composed with source-over. The
  // pixels `hidden` covers are left as they are: something opaque will be drawn over them.
  // `beforeBand(firstRow, endRow)` runs before the lines of those rows are composed and
  // `afterBand` once they are, so what goes under and over the lines can be laid band by band
  // too, while those rows are in the cache.
  using BandDone = std::function<void(int firstRow, int endRow)>;
  void drawOnto(const PixelImage& image, double red, double green, double blue, const FrameCover* hidden = nullptr,
                const BandDone& beforeBand = {}, const BandDone& afterBand = {});

 private:
  // A line along its major axis: `steep` lines run along y, and their x and y are swapped here.
  struct Line {
    double x0, y0, x1, y1;  // x0 <= x1
    double slope, inverseSlope, half;
    double alpha;
    bool steep;
    int firstBand, lastBand;  // the bands of rows it reaches
  };
  struct Scratch {
    std::vector<float> light;     // T per pixel of the band being drawn
    std::vector<uint8_t> hidden;  // 1 per pixel of it that needs no drawing
    std::vector<PixelRun> shownColumns;  // runs of the band's columns with a pixel to draw
    std::vector<uint8_t> rowShown;       // 1 per row of the band with a pixel to draw
    std::vector<uint64_t> columnHidden;  // per column of it, bit k: `hidden` at its row k
  };
  // Works out what `hidden` leaves open and gives each band the lines that can show in it.
  void sortIntoBands(const FrameCover* hidden);
  // Whether `line` can touch a column of `band` that has a pixel left to draw.
  bool reachesShown(const Line& line, int band) const;
  // Fills `scratch`'s marks of what in rows [firstRow, endRow) is left to draw.
  void markShown(int firstRow, int endRow, Scratch& scratch) const;
  // Sets the light of every pixel of the band that its lines can touch back to 1.
  void clearLight(Scratch& scratch) const;
  void drawBand(const Line& line, int firstRow, int endRow, Scratch& scratch) const;
  // The bands drawn with `scratch` and composed onto `image`.
  void drawBands(const PixelImage& image, double red, double green, double blue, const BandDone& beforeBand,
                 const BandDone& afterBand, Scratch& scratch) const;

  int width_ = 0;
  int height_ = 0;
  std::vector<Line> lines_;
  // Filled for each drawing: per row, its uncovered stretches; per band of rows, how many of its
  // columns before each have a pixel left to draw, and the lines that can show in it.
  std::vector<std::vector<PixelRun>> visibleRows_;
  std::vector<std::vector<int>> shownBefore_;
  std::vector<std::vector<int>> bands_;
  Scratch scratch_;
};

}  // namespace wren::app
