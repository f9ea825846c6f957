#include "measure/stripes.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/plane_canvas.h"
#include "analysis/subpixel_edge.h"
#include "app/picture_fonts.h"
#include "app/value_text.h"
#include "app/view_empty.h"
#include "config/language.h"
#include "config/language_ids.h"
#include "files/image_files.h"
#include "imaging/filters.h"
#include "imaging/geometry.h"
#include "imaging/grey_planes.h"
#include "imaging/threshold.h"

namespace taviron {

namespace {

constexpr int h = StripeHalfWindow;

int roundInt(double v) {
    return int(roundEven(v));
}

void setGrey(Plane& p, int x, int y, uint8_t g) {
    p.at(x, y, 0) = g;
    p.at(x, y, 1) = g;
    p.at(x, y, 2) = g;
}

void fillPlane(Plane& p, Rgb c) {
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            p.at(x, y, 0) = c.b;
            p.at(x, y, 1) = c.g;
            p.at(x, y, 2) = c.r;
        }
}

// The window system's rectangle (0, 0)–(x1, y1): white inside, black outline, right and bottom
// exclusive.
void framePicture(Plane& p, int x1, int y1) {
    fillPlane(p, PenWhite);
    PlaneCanvas c(p);
    c.penColor = PenBlack;
    const TPoint pts[] = {{0, 0}, {x1 - 1, 0}, {x1 - 1, y1 - 1}, {0, y1 - 1}, {0, 0}};
    c.polyline(pts);
    c.plot(0, 0);
}

bool isColour(const Plane& p, int x, int y, Rgb c) {
    return p.at(x, y, 0) == c.b && p.at(x, y, 1) == c.g && p.at(x, y, 2) == c.r;
}

// Flood fill up to the border colour: every pixel connected to the seed that is not the border
// colour becomes fill.
void floodFillToBorder(Plane& p, int sx, int sy, Rgb border, Rgb fill) {
    if (sx < 0 || sy < 0 || sx >= p.width() || sy >= p.height()) return;
    if (isColour(p, sx, sy, border) || isColour(p, sx, sy, fill)) return;
    std::vector<TPoint> stack{{sx, sy}};
    auto paint = [&](int x, int y) {
        p.at(x, y, 0) = fill.b;
        p.at(x, y, 1) = fill.g;
        p.at(x, y, 2) = fill.r;
    };
    paint(sx, sy);
    while (!stack.empty()) {
        const TPoint q = stack.back();
        stack.pop_back();
        const TPoint nb[] = {{q.X + 1, q.Y}, {q.X - 1, q.Y}, {q.X, q.Y + 1}, {q.X, q.Y - 1}};
        for (const TPoint& n : nb) {
            if (n.X < 0 || n.Y < 0 || n.X >= p.width() || n.Y >= p.height()) continue;
            if (isColour(p, n.X, n.Y, border) || isColour(p, n.X, n.Y, fill)) continue;
            paint(n.X, n.Y);
            stack.push_back(n);
        }
    }
}

void vline(PlaneCanvas& c, int x, int y0, int y1) {
    c.moveTo({x, y0});
    c.lineTo({x, y1});
}

std::string measResult(const Language* lang, int offset) {
    if (lang && lang->hasSection(QString::fromLatin1(lang::MEASRESULT)))
        return lang->text(QString::fromLatin1(lang::MEASRESULT), offset).toStdString();
    return {};
}

// The numbers of the samples, red, bold, 10 pixels high, centred on a box of the sample's grey.
void drawSampleTexts(Plane& plane, const std::vector<SampleText>& texts) {
    if (texts.empty() || plane.empty()) return;
    if (!pictureFontsAvailable("the stripe numbers")) return;
    QImage img(plane.data(), plane.width(), plane.height(), int(plane.stride()),
               QImage::Format_BGR888);
    QPainter p(&img);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::red);
    p.setBackgroundMode(Qt::OpaqueMode);
    const QFontMetrics fm(f);
    for (const SampleText& t : texts) {
        const QString s = QString::fromStdString(t.text);
        p.setBackground(QColor(t.grey, t.grey, t.grey));
        p.drawText(QPoint(t.x - fm.horizontalAdvance(s) / 2, t.y + fm.ascent()), s);
    }
}

// Profile picture: the column darkness curve, filled below, the stripe centre marks and the
// stripe window.
void drawProfile(StripeResult& r) {
    int e = 99;
    auto Pat = [&](int g) -> uint32_t { return g < int(r.P.size()) ? r.P[size_t(g)] : 0; };
    while (e > 70 && Pat(e) == 0)
        --e;
    r.e = e;
    const int w = 3 * e + 2;
    Plane& img = r.StripImage;
    img.resize(w, StripImageHeight);
    framePicture(img, w - 1, StripImageHeight - 1);
    const double scale = r.K > 0 ? 120.0 / (double(r.K) * 100) : 0;
    auto curveY = [&](int g) { return roundInt(Pat(g) * scale); };
    PlaneCanvas c(img);
    c.penColor = PenBlack;
    c.moveTo({1, 147});
    for (int g = 0; g <= e; ++g)
        c.lineTo({3 * g + 1, curveY(g)});
    floodFillToBorder(img, w / 2, StripImageHeight - 3, PenBlack, Rgb{0xFF, 0xC8, 0x96});
    c.penColor = Rgb{0xC0, 0xC0, 0xC0};
    for (int k = 0; k <= 20; ++k) {
        const int left = r.c - 2 * k, right = r.c + 2 * k;
        if (left >= 0 && left <= e) vline(c, 3 * r.c + 1 - 6 * k, 120, curveY(left));
        if (right >= 0 && right <= e) vline(c, 3 * r.c + 1 + 6 * k, 120, curveY(right));
    }
    c.penColor = Rgb{0x80, 0x80, 0x80};
    vline(c, 3 * r.li + 1, 120, 0);
    vline(c, 3 * r.ri + 1, 120, 0);
}

void drawStripeHist(StripeResult& r) {
    Plane& img = r.PlateStructHist;
    img.resize(105, 147);
    framePicture(img, 104, 146);
    const int32_t top = r.H[size_t(r.V)];
    if (top <= 0) return;
    PlaneCanvas c(img);
    c.penColor = PenBlack;
    for (int i = 0; i < StripeHistBins; ++i)
        vline(c, i + 1, 130, 130 - roundInt(r.H[size_t(i)] * 128.0 / top));
}

} // namespace

int sampleGrey(int v) {
    return std::clamp(roundInt(v * 255.0 / 1000), 0, 255);
}

int sampleDarkness(int v) {
    return 100 - roundInt(sampleGrey(v) * 100.0 / 255);
}

void sampleLightShares(const Plane& grey, const TIntImage& thresholds, double J, int x0,
                       StripeResult& res, ProgressSink& sink) {
    const int W = std::min(grey.width(), TIntImage::Cols);
    const int Ht = std::min(grey.height(), TIntImage::Rows);
    if (!(J >= 1)) J = 1; // a scale below one pixel per 10 µm samples every pixel
    // Integral image of (byte 0 > threshold): S[y][x] counts the light pixels above and left.
    std::vector<int32_t> S(size_t(W + 1) * (Ht + 1), 0);
    for (int y = 0; y < Ht; ++y) {
        const uint8_t* row = grey.row(y);
        const uint16_t* th = thresholds.rowPtr(y);
        int32_t run = 0;
        int32_t* out = &S[size_t(y + 1) * (W + 1) + 1];
        const int32_t* above = &S[size_t(y) * (W + 1) + 1];
        for (int x = 0; x < W; ++x) {
            run += row[3 * x] > th[x];
            out[x] = above[x] + run;
        }
    }
    auto sum = [&](int xa, int ya, int xb, int yb) { // inclusive, clipped
        xa = std::max(xa, 0);
        ya = std::max(ya, 0);
        xb = std::min(xb, W - 1);
        yb = std::min(yb, Ht - 1);
        if (xa > xb || ya > yb) return std::pair<int64_t, int64_t>{0, 0};
        const size_t s = size_t(W + 1);
        const int64_t m = int64_t(S[size_t(yb + 1) * s + xb + 1]) - S[size_t(ya) * s + xb + 1] -
                          S[size_t(yb + 1) * s + xa] + S[size_t(ya) * s + xa];
        return std::pair<int64_t, int64_t>{m, int64_t(xb - xa + 1) * (yb - ya + 1)};
    };

    std::vector<int> xs, ys;
    for (int g = 0;; ++g) {
        const int x = x0 + roundInt(g * J);
        if (x >= grey.width() - h) break;
        xs.push_back(x);
    }
    for (int k = 0;; ++k) {
        const int y = h + roundInt(k * J);
        if (y >= grey.height() - h) break;
        ys.push_back(y);
    }
    res.G = int(xs.size());
    res.K = int(ys.size());
    res.samples.assign(size_t(res.G) * res.K, {});
    const int span = std::max(1, grey.height() - 2 * h);
    for (int k = 0; k < res.K; ++k) {
        const int y = ys[size_t(k)];
        sink.progress(roundInt(100.0 * y / span));
        for (int g = 0; g < res.G; ++g) {
            const int x = xs[size_t(g)];
            const auto [m, n] = sum(x - h, y - h, x + h, y + h);
            const int v = n > 0 ? roundInt(1000.0 * double(m) / double(n)) : 0;
            res.samples[size_t(g) + size_t(k) * res.G] = {v, x, y + 10};
        }
    }
}

int stripeCentre(const std::vector<uint32_t>& P, int G, int halfWidth) {
    int c = G / 2;
    for (int pass = 0; pass < 21; ++pass) {
        const int c2 = roundInt(getSchwerpunkt(P, c - halfWidth, c + halfWidth));
        if (c2 == c) break;
        c = c2;
    }
    return c;
}

bool stripeEdges(const std::vector<uint32_t>& P, int G, int K, int c, double& left, double& right) {
    if (G < 3 || K < 1 || c < 0 || c >= G) return false;
    auto p = [&](int g) { return double(P[size_t(g)]) / K; };
    double in = p(c), out = p(0);
    for (int g = std::max(0, c - 1); g <= std::min(G - 1, c + 1); ++g)
        in = std::max(in, p(g));
    for (int g = 0; g < G; ++g)
        out = std::min(out, p(g));
    // A stripe is darker than the surface around it by more than the pattern's own spread.
    if (in - out < 3) return false;
    const double mid = (in + out) / 2;
    int a = c;
    while (a > 0 && p(a - 1) >= mid)
        --a;
    int b = c;
    while (b + 1 < G && p(b + 1) >= mid)
        ++b;
    if (a == 0 || b == G - 1) return false;
    left = a - (p(a) - mid) / (p(a) - p(a - 1));
    right = b + (p(b) - mid) / (p(b) - p(b + 1));
    return true;
}

double stripeDarkness(const std::vector<int32_t>& H, int V) {
    const double top = H[size_t(V)];
    double S0 = 0, S1 = 0;
    for (int i = 0; i < int(H.size()); ++i) {
        const double n = H[size_t(i)];
        if (n > top / 3) {
            S0 += n * n;
            S1 += (i + 1) * n * n;
        }
    }
    return S0 > 0 ? S1 / S0 - 1 : 0;
}

Plane sobelPicture(const Plane& structImg) {
    Plane B = structImg, C = structImg;
    Smooth(B, C);
    Smooth(C, B);
    for (int y = 0; y < B.height(); ++y)
        for (int g = 0; g + 1 < B.width(); ++g) {
            const int d = std::clamp(2 * (B.at(g + 1, y, 0) - B.at(g, y, 0)) + 128, 0, 255);
            setGrey(B, g, y, uint8_t(d));
        }
    return B;
}

StripeResult LocalDensbtnClick(Workbench& wb, AnalysisContext& ctx, int Gravurewidth,
                               const std::filesystem::path& homeDir, const Language* lang,
                               ProgressSink& sink) {
    BusyScope busy(sink);
    StripeResult r;
    TMessung& Msg = wb.MyMess;
    ResultLabels& L = wb.labels;

    // 1. Fresh labels and record.
    ShowEmpty(wb, lang);
    Msg.clear();
    Plane A = wb.dbmp;

    // 2. Threshold between the global threshold and the dark population.
    THist hist;
    GetHistogram(A, hist, TRect{20, 20, ImWidth - 1, ImHeight - 1}, 255, 0);
    int32_t prozent = 0, l = 0, rr = 0, kont = 0;
    const int TH = GetICPThreshold(hist, 255, prozent, l, rr, kont);
    r.threshold = (TH + l) / 2;
    FillLocalTh(ctx, r.threshold);

    // 3. + 4. Sample grid every 10 µm, starting at the first column whose window lies inside.
    const double J = wb.units.PixelperInch * 10 / 25400;
    sampleLightShares(A, ctx.ThImage, J, h, r, sink);

    // 5. Mean light share.
    int64_t total = 0;
    for (const StripeSample& s : r.samples)
        total += s.v;
    if (!r.samples.empty()) {
        r.M = roundInt(double(total) / double(r.samples.size()));
        char buf[32];
        std::snprintf(buf, sizeof buf, "%5.1f", r.M / 10.0);
        L.set("SDotAreaRes", buf);
    }
    if (std::string cap = measResult(lang, lang::measresult::StripeStructure); !cap.empty())
        L.set("DotCapStruct", cap);

    // 6. Sample picture, darkness histogram and profile, the grid picture.
    r.P.assign(size_t(std::max(r.G, StripeHistBins)), 0);
    r.H.assign(StripeHistBins, 0);
    r.structImg.resize(std::max(r.G, 1), std::max(r.K, 1));
    for (int k = 0; k < r.K; ++k)
        for (int g = 0; g < r.G; ++g) {
            const StripeSample& s = r.samples[size_t(g) + size_t(k) * r.G];
            const int sg = sampleGrey(s.v);
            const int X = sampleDarkness(s.v);
            ++r.H[size_t(X)];
            r.P[size_t(g)] += uint32_t(X);
            r.texts.push_back({s.x, s.y - 5, std::to_string(X), uint8_t(sg)});
            setGrey(r.structImg, g, k, uint8_t(sg));
        }
    drawSampleTexts(A, r.texts);

    // 7. The grid picture and its gradient into the program folder; the sample picture shown.
    r.sobel = sobelPicture(r.structImg);
    if (r.G > 0 && r.K > 0) {
        IoResult w1 = SaveBmpFile(r.structImg, homeDir / "STRUCTIMG.bmp");
        IoResult w2 = w1.ok ? SaveBmpFile(r.sobel, homeDir / "SOBEL.bmp") : IoResult::success();
        if (!w1.ok)
            r.fileError = w1.message;
        else if (!w2.ok)
            r.fileError = w2.message;
    }
    wb.rbmp = std::move(A);

    // 8. Stripe centre and window, the profile picture.
    r.c = stripeCentre(r.P, r.G, Gravurewidth / 20);
    r.li = std::max(r.c - Gravurewidth / 10, 0);
    r.ri = std::min(r.c + Gravurewidth / 10, std::max(r.G - 1, 0));
    const bool edges = stripeEdges(r.P, r.G, r.K, r.c, r.left, r.right);
    if (edges) {
        // The window marks the stripe as found.
        r.li = std::clamp(int(std::ceil(r.left)), 0, std::max(r.G - 1, 0));
        r.ri = std::clamp(int(std::floor(r.right)), r.li, std::max(r.G - 1, 0));
    }
    drawProfile(r);
    L.set("StructResLabel", measResult(lang, lang::measresult::StripeWidth) + " " +
                                std::to_string(2 * Gravurewidth) + "µm");

    // 9. Darkness of the stripe. The sample windows are wider than a narrow stripe, so the
    // samples of the profile mix in the surface beside it: the stripe's edges are taken from the
    // profile (its half-way crossings keep the stripe's width whatever the window), and the
    // darkness is sampled anew over the pixel columns between them, less a margin for the blur,
    // in windows of the samples' height. The width setting only seeds the search.
    // The grey plane itself: the sample picture (A) carries the numbers drawn on it.
    const Plane& G = wb.dbmp;
    std::fill(r.H.begin(), r.H.end(), 0);
    r.V = 0;
    std::vector<double> X;
    if (edges) {
        constexpr int Margin = 6; // pixels: blur and the uncertainty of the edges
        r.widthUm = (r.right - r.left) * 10;
        r.bandX0 = std::max(0, int(std::ceil(h + r.left * J)) + Margin);
        r.bandX1 = std::min(G.width() - 1, int(std::floor(h + r.right * J)) - Margin);
        if (r.bandX1 - r.bandX0 + 1 < J) {
            r.message = "The stripe is too narrow to sample inside its edges.";
            r.bandX1 = r.bandX0 - 1;
        }
    } else {
        r.message = "No stripe darker than the surface around it was found.";
    }
    if (r.bandX1 >= r.bandX0) {
        LevelMap levels;
        const bool sub = wb.values.edgeModel == EdgeModel::Subpixel;
        if (sub) levels.build(G, 0, r.threshold);
        for (int k = 0; k < r.K; ++k) {
            const int y = h + roundInt(k * J);
            double dark = 0;
            int64_t n = 0;
            for (int yy = std::max(0, y - h); yy <= std::min(G.height() - 1, y + h); ++yy) {
                const uint8_t* row = G.row(yy);
                for (int x = r.bandX0; x <= r.bandX1; ++x, ++n) {
                    if (sub && levels.valid())
                        dark += levels.coverage(row[3 * x], x, yy, true);
                    else
                        dark += row[3 * x] > r.threshold ? 0 : 1;
                }
            }
            if (n == 0) continue;
            X.push_back(100.0 * dark / double(n));
            const int bin = std::clamp(roundInt(X.back()), 0, StripeHistBins - 1);
            if (++r.H[size_t(bin)] > r.H[size_t(r.V)]) r.V = bin;
        }
    }

    // 10. Histogram picture and the dominant darkness of the stripe: the mean of the samples in
    // the bins above a third of the mode's count.
    drawStripeHist(r);
    if (!X.empty() && r.H[size_t(r.V)] > 0) {
        double s = 0;
        int n = 0;
        for (double x : X) {
            const int bin = std::clamp(roundInt(x), 0, StripeHistBins - 1);
            if (r.H[size_t(bin)] > r.H[size_t(r.V)] / 3.0) s += x, ++n;
        }
        r.R = n > 0 ? s / n : stripeDarkness(r.H, r.V);
        r.hasR = true;
        Msg.DotArea = r.R;
        L.set("SDotAreaRes", MFTStr(ffFixed, 5, 1, r.R) + "%");
    }

    // 11. Type of the record; the stripe darkness replaces the structure area.
    wb.panels.hide("PlateStructAreaPanel");
    wb.panels.show({"PlateStructPanel"});
    wb.MESSTYPE = MT_PLATEWSI;
    Msg.aType = MT_PLATEWSI;
    sink.progress(100);
    return r;
}

} // namespace taviron
