#pragma once
// Small hand-made planes for the dot tests: text pictures ('#' dark, '.' light) or drawn shapes,
// segmented against a flat threshold of 128.

#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/dots.h"
#include "analysis/segmentation.h"
#include "imaging/plane.h"

namespace taviron::testing {

constexpr uint8_t Dark = 20;
constexpr uint8_t Light = 230;

struct DotScene {
    std::unique_ptr<AnalysisContext> ctx = std::make_unique<AnalysisContext>();
    Plane src;
    Plane overlay;

    DotScene(int w, int h, uint8_t fill = Light) : src(w, h), overlay(w, h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                src.setGrey(x, y, fill);
    }
    // Draws the picture with its top-left corner at (ox, oy); other characters leave pixels.
    void draw(const std::vector<std::string>& rows, int ox, int oy) {
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c) {
                if (rows[r][c] == '#') src.setGrey(ox + int(c), oy + int(r), Dark);
                if (rows[r][c] == '.') src.setGrey(ox + int(c), oy + int(r), Light);
            }
    }
    void disc(double cx, double cy, double radius, uint8_t v) {
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
                    src.setGrey(x, y, v);
    }
    // ClearResult, flat threshold, GetDots over the rectangle (whole bitmap by default).
    PDot segment(TRect r = TRect{0, 0, 1 << 20, 1 << 20}) {
        ClearResult(*ctx);
        ctx->ThImage.fill(128);
        ctx->GDotList = GetDots(*ctx, src, overlay, ctx->GResult, ctx->ThImage, 0, r);
        return ctx->GDotList;
    }
    uint16_t word(int x, int y) const { return ctx->GResult.at(x, y); }
    uint16_t id(int x, int y) const { return word(x, y) & IDMask; }
    PDot dotAt(int x, int y) const { return GetDot(ctx->GDotList, id(x, y)); }
    std::vector<PDot> chain() const {
        std::vector<PDot> v;
        for (PDot d = ctx->GDotList; d; d = d->next)
            v.push_back(d);
        return v;
    }
};

} // namespace taviron::testing
