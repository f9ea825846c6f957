/*
 * Shared fixture of the report tests: app() starts one offscreen QGuiApplication on first use,
 * FakePage answers the report's label and panel lookups from two tables, and lamsDotPage with
 * lamsReport produce the filled LAMS dot report that most tests draw. A report made by lamsReport
 * reads its labels through lambdas that point at the given page, so the page must outlive the
 * report and must not be moved after attach.
 */
#pragma once
// Shared set-up of the report tests: one offscreen QGuiApplication (fonts), a page of labels as
// a table, and a filled measurement report.

#include <QGuiApplication>

#include <map>
#include <set>
#include <string>

#include "reports/measurement_report.h"

namespace taviron::testing_reports {

inline void app() {
    // argc and argv are static because QGuiApplication keeps references to them for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "test_reports";
    static char* argv[] = {name, nullptr};
    // The static is initialised once on the first call, so later calls reuse the same application;
    // it is never deleted.
    static QGuiApplication* a = [] {
        // An offscreen platform is chosen only when none is set, so a platform given in the
        // environment wins.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv); // lives for the whole test program
    }();
    (void)a;
}

// A page: label texts by name and the shown panels.
struct FakePage {
    // std::less<> allows find with a std::string_view without building a std::string first.
    std::map<std::string, QString, std::less<>> labels;
    std::set<std::string, std::less<>> panels;

    void attach(MeasurementReport& r) const {
        // Captures this, not a copy: a copy of the page made after attach leaves the report
        // reading the original page.
        r.label = [this](std::string_view n) {
            auto it = labels.find(n);
            // A missing label gives an empty QString.
            return it == labels.end() ? QString() : it->second;
        };
        r.panelShown = [this](std::string_view n) { return panels.find(n) != panels.end(); };
    }
};

// A picture that is clearly not white.
inline QImage testPicture() {
    QImage img(1280, 1024, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb((x / 40) % 2 ? 30 : 90, 60, (y / 40) % 2 ? 40 : 120));
    return img;
}

// The LAMS page after a dot measurement.
inline FakePage lamsDotPage() {
    FakePage p;
    p.labels = {{"DotAreaCapMask", "Dot Area"},
                {"MaskDotAreaRes", "23.45%"},
                {"LCMlabelMask", "L/cm"},
                {"LCMResult", "60.00"},
                {"AlphaCapMask", "Alpha"},
                {"AlphaRes", "45.00°"},
                {"EdgefaktorTitle", "Edge Factor"},
                {"LAMSEdgeFaktorRes", "1.23"},
                {"CountCapMask", "Count"},
                {"DotDiameterCapMask", "Dot Diameter"},
                {"DotSizeCapMask", "Dot Size"},
                {"AvgCapMask", "Average"},
                {"DotAreammG", "> + Tol"},
                {"DotAreammK", "< - Tol"},
                {"StdDevCapMask", "Standard Dev."},
                {"DotTolCapMask", "Dot Size Tolerance:"},
                {"CountValue", "120"},
                {"CountValueG", "7"},
                {"CountValueK", "5"},
                {"DotDiameterValue", "81.2"},
                {"DotDiameterValueG", "90.1"},
                {"DotDiameterValueK", "70.3"},
                {"DotSizeValue", "5200"},
                {"DotSizeValueG", "6100"},
                {"DotSizeValueK", "4100"},
                {"StdDevRes", "3.1"},
                {"DotSizeStdDev", "210"}};
    // LAMSSRPanel brings the ruling and angle rows; the other two give dot area, edge factor and
    // the class box values.
    p.panels = {"LAMSDotAreaPanel", "LAMSSRPanel", "LAMSDotDetailspanel"};
    return p;
}

inline MeasurementReport lamsReport(const FakePage& page) {
    MeasurementReport r;
    r.Index = RI_LAMS;
    r.picture = testPicture();
    r.MESSTYPE = MT_LAMSDOT;
    // true draws the class box with counts, diameters and sizes; tolerance 10 is shown as 10%.
    r.maskValues = true;
    r.tolerance = QStringLiteral("10");
    r.productName = QStringLiteral("TAVIRON");
    r.serialNo = QStringLiteral("4711");
    r.jobIdCaption = QStringLiteral("Job ID");
    r.plateCaption = QStringLiteral("Plate");
    r.operatorCaption = QStringLiteral("Operator");
    r.job = {QStringLiteral("J-100"), QStringLiteral("P-7"), QStringLiteral("Anna"),
             QStringLiteral("first proof")};
    page.attach(r);
    return r;
}

} // namespace taviron::testing_reports
