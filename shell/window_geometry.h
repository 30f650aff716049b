// Places and sizes of the windows are designed in twips (1,440 to the inch)
// and shown at the screen's logical resolution.
#pragma once

#include <optional>

namespace quarro {

inline constexpr int kTwipsPerInch = 1440;

class Twips {
 public:
  explicit Twips(double dotsPerInch) : dpi_(dotsPerInch > 0 ? dotsPerInch : 96.0) {}
  int Px(int twips) const;   // nearest whole pixel
  int FromPx(int px) const;  // nearest whole twip
  double Dpi() const { return dpi_; }

 private:
  double dpi_;
};

struct TwipSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const TwipSize&, const TwipSize&) = default;
};

// The preview list follows the window's outer size: its height becomes
// H - 2505 when that is above 650, its width W - 600 when that is above 100;
// otherwise it keeps the size it had.
TwipSize PreviewSizeForWindow(TwipSize outer, TwipSize current);

}  // namespace quarro
