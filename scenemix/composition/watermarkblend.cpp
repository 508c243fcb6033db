/*
 * Sizes the watermark for a canvas and blends it into the canvas's top-left corner, row by row and
 * in place.
 */
#include "watermarkblend.h"

#include "scenemixtuning.h"

#include <algorithm>
#include <cmath>

namespace watermarkblend {

// A mark of 200 x 50 on a canvas 720 lines high is scaled by 2/3 and gives 133 x 33.
QSize scaledSize(const QSize& watermark, int canvasHeight)
{
    const double factor = canvasHeight / scenemix::tuning::kWatermarkReferenceHeight;
    return QSize(static_cast<int>(std::trunc(watermark.width() * factor)),
                 static_cast<int>(std::trunc(watermark.height() * factor)));
}

void blendInto(uint8_t* canvas, int bytesPerLine, int canvasWidth, int canvasHeight, const QImage& mark)
{
    // A null QImage has an invalid format, so a missing watermark also ends here.
    if (!canvas || mark.format() != QImage::Format_ARGB32)
        return;
    const int width = std::min(mark.width(), canvasWidth);
    const int height = std::min(mark.height(), canvasHeight);
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = mark.constScanLine(y);
        // The row offset is widened before the multiplication, so it cannot overflow an int.
        uint8_t* target = canvas + static_cast<ptrdiff_t>(y) * bytesPerLine;
        for (int x = 0; x < width; ++x, source += 4, target += 4) {
            // Memory order blue, green, red, alpha. A transparent pixel (half
            // of the picture's) leaves the colour as it is: (d * 255) / 255.
            const unsigned alpha = source[3];
            if (alpha != 0) {
                // For example, s 200, a 128 and d 100 give (25600 - 12750 + 25500) / 255, which is
                // 150.
                target[0] = blendByte(source[0], alpha, target[0]);
                target[1] = blendByte(source[1], alpha, target[1]);
                target[2] = blendByte(source[2], alpha, target[2]);
            }
            target[3] = 255;
        }
    }
}

} // namespace watermarkblend
