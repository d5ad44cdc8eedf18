#pragma once
// Reading regions of composed pictures: the mean straight colour of a rectangle of pixels and
// its mean saturation, so that screenshot tests look at what a region shows, never at whole
// golden images; how far two pictures of one scene look apart; and a comparison of colours within a
// tolerance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "platform/coregraphics/CGImage.h"

// The columns [x0, x1) and rows [y0, y1) of `rect` (in pixels) that lie in the picture: none
// for a rectangle wholly outside it.
struct PixelSpan {
    std::size_t x0, y0, x1, y1;
};
inline PixelSpan pixelsWithin(const CGImageRef& image, CGRect rect) {
    auto within = [](double at, std::size_t size) { return static_cast<std::size_t>(std::clamp<double>(at, 0, size)); };
    const std::size_t width = CGImageGetWidth(image), height = CGImageGetHeight(image);
    return {within(rect.origin.x, width), within(rect.origin.y, height), within(CGRectGetMaxX(rect), width),
            within(CGRectGetMaxY(rect), height)};
}

// Mean of the pixels of `rect` (in pixels, clipped to the picture), colour weighted by alpha.
inline CGColor meanColor(const CGImageRef& image, CGRect rect) {
    const auto [x0, y0, x1, y1] = pixelsWithin(image, rect);
    double r = 0, g = 0, b = 0, a = 0, n = 0;
    for (std::size_t y = y0; y < y1; ++y)
        for (std::size_t x = x0; x < x1; ++x) {
            const CGColor c = CGImageGetPixel(image, x, y);
            r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a, n += 1;
        }
    if (n == 0) return {};
    if (a == 0) return {0, 0, 0, 0};
    return {r / a, g / a, b / a, a / n};
}

// The same for a rectangle in points of a picture at `scale` pixels a point.
inline CGColor meanColorInPoints(const CGImageRef& image, CGRect points, double scale) {
    return meanColor(image, {{points.origin.x * scale, points.origin.y * scale},
                             {points.size.width * scale, points.size.height * scale}});
}

// The HSL saturation of a colour with components from 0 to 1: 0 for a grey, 1 for a pure hue.
inline double hslSaturation(double r, double g, double b) {
    const double high = std::max({r, g, b}), low = std::min({r, g, b});
    const double lightness = (high + low) / 2;
    const double spread = 1 - std::abs(2 * lightness - 1);
    return spread <= 1e-9 ? 0 : (high - low) / spread;
}

// The mean HSL saturation of the pixels of `rect` (in pixels, clipped to the picture): how
// colourful a region looks, whatever its colours are.
inline double meanSaturation(const CGImageRef& image, CGRect rect) {
    const auto [x0, y0, x1, y1] = pixelsWithin(image, rect);
    double sum = 0, n = 0;
    for (std::size_t y = y0; y < y1; ++y)
        for (std::size_t x = x0; x < x1; ++x) {
            const CGColor c = CGImageGetPixel(image, x, y);
            sum += hslSaturation(c.r, c.g, c.b), n += 1;
        }
    return n == 0 ? 0 : sum / n;
}

// How far two pictures of one scene look apart, whatever sizes they are shown at: each
// rectangle cut into a grid of `cells` x `cells`, the mean absolute difference (0 to 1, over the
// three channels) between the mean colours of matching cells. `meanA` and `meanB` give the mean
// colour of a rectangle of their picture, in the units the rectangles are given in.
template <typename MeanA, typename MeanB>
double lookDifference(MeanA meanA, CGRect inA, MeanB meanB, CGRect inB, int cells = 8) {
    auto cell = [cells](CGRect r, int i, int j) {
        const CGFloat w = r.size.width / cells, h = r.size.height / cells;
        return CGRectMake(r.origin.x + i * w, r.origin.y + j * h, w, h);
    };
    double sum = 0;
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            const CGColor p = meanA(cell(inA, i, j)), q = meanB(cell(inB, i, j));
            sum += (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b)) / 3;
        }
    return sum / (cells * cells);
}
// The same for two composed pictures, the rectangles in pixels.
inline double lookDifference(const CGImageRef& a, CGRect inA, const CGImageRef& b, CGRect inB, int cells = 8) {
    return lookDifference([&a](CGRect r) { return meanColor(a, r); }, inA, [&b](CGRect r) { return meanColor(b, r); },
                          inB, cells);
}

inline void expectColor(CGColor actual, CGColor expected, const std::string& what, double tolerance = 0.03) {
    EXPECT_NEAR(actual.r, expected.r, tolerance) << what;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << what;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << what;
    EXPECT_NEAR(actual.a, expected.a, tolerance) << what;
}
