// Places and sizes of windows, controls and print positions are designed in
// twips, 1,440 to the inch; a device's resolution turns them into pixels.
#pragma once

#include <cmath>

namespace quarro {

inline constexpr int kTwipsPerInch = 1440;

class Twips {
 public:
  explicit Twips(double dotsPerInch) : dpi_(dotsPerInch > 0 ? dotsPerInch : 96.0) {}
  // The nearest whole pixel of a length in twips, and back.
  int Px(int twips) const { return static_cast<int>(std::lround(twips * dpi_ / kTwipsPerInch)); }
  int FromPx(int px) const { return static_cast<int>(std::lround(px * kTwipsPerInch / dpi_)); }

 private:
  double dpi_;
};

struct TwipSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const TwipSize&, const TwipSize&) = default;
};

}  // namespace quarro
