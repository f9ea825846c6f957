/*
 * Procedures of the calibration page: measuring a halftone target at local thresholds, deriving
 * the image scale and the edge weight from it, and writing the device and active configuration
 * files. CalTargetbtnClick runs AnalyzeCalTarget and ShowCalAlternative, then stores the class
 * with the result generation and the scale in CalibrationState. CalibbtnClick and CalEdgebtnClick
 * reach that class only through freshTarget, so they need a target measurement that is still shown
 * and was taken with the current scale. The protected steps check state.unlocked, which
 * OpenCalibration clears and UnlockCalibration sets. CreateINIClick builds the bytes of both files
 * before writing either and puts the device file back if the active file fails.
 */
#include "measure/calibration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

#include "analysis/dot_paint.h"
#include "analysis/grid.h"
#include "analysis/plane_canvas.h"
#include "analysis/subpixel_edge.h"
#include "app/value_text.h"
#include "app/view_empty.h"
#include "config/service_password.h"
#include "imaging/threshold.h"
#include "measure/mask_measure.h"

namespace taviron {

namespace {

// Section names shared by both written files: SecMain holds "BRAND" and "SERIAL", SecCal the
// calibration values.
const QString SecMain = QStringLiteral("TAVIRON");
const QString SecCal = QStringLiteral("TAVIRONCAL");

constexpr double MinPeriod = 100; // pixels: a shorter period is no calibration target
constexpr double MinRuling = 30;  // L/cm: a coarser shown ruling is no calibration target
// Upper bound in edgeWeightFor: a derived weight above 4 edge pixels is refused as not fitting the
// target.
constexpr double MaxEdgeWeight = 4;

// The class of the last target measurement, when it is still the shown result and was measured
// with the scale now in force.
const TSortedDotList* freshTarget(const Workbench& wb, const AnalysisContext& ctx,
                                  const CalibrationState& state) {
    // Any one condition makes the target stale: no target yet, a new analysis result, another
    // alternative shown, or a scale changed since measuring. CalibbtnClick updates targetScale
    // after rescaling, so the same class stays usable for CalEdgebtn.
    if (!state.targetClass || ctx.ResultGeneration != state.targetGeneration ||
        ctx.ActAlternative != state.targetClass || wb.units.PixelperInch != state.targetScale)
        return nullptr;
    return state.targetClass;
}

// Removes leading spaces only, for numbers and label text put into messages; a string of spaces
// alone gives an empty string.
std::string trimmed(std::string s) {
    const size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b);
}

const char* const StaleTarget =
    "Measure the calibration target first: no target measurement is shown, or the image, the "
    "analysis or the image scale changed since it was measured.";
const char* const Locked = "The service password has not been entered.";

// The detail reported by the failing call wins; without one the message is the action and the
// path, e.g. "Cannot read /home/x.INI".
QString fileError(const QString& what, const QString& path, const QString& detail) {
    return detail.isEmpty() ? what + u' ' + path : detail;
}

} // namespace

void OpenCalibration(Workbench& wb, CalibrationState& state, const Config& cfg,
                     const QString& SerialNo) {
    // Each edit is cut to CalibrationEditMaxLength (24) characters before conversion.
    state.SerialEdit = SerialNo.left(CalibrationEditMaxLength).toStdString();
    state.ScreenEdit = cfg.REFLCM.left(CalibrationEditMaxLength).toStdString();
    state.CalDotAreaEdit = cfg.REFDOT.left(CalibrationEditMaxLength).toStdString();
    // Opening the page always locks it, so the password is needed on every opening.
    state.unlocked = false;
    wb.labels.set("PPIValLabel", SetVal(2, wb.units.PixelperInch));
}

bool UnlockCalibration(CalibrationState& state, const std::optional<QString>& typed,
                       const Config& cfg) {
    // A cancelled prompt (nullopt) or a wrong password locks the page, even if it was unlocked
    // before.
    state.unlocked = typed && passwordMatches(*typed, cfg.CALPASSWORD);
    return state.unlocked;
}

PSortedDotList AnalyzeCalTarget(Workbench& wb, AnalysisContext& ctx, ProgressSink& sink) {
    BusyScope busy(sink);
    // Local thresholds on byte 0 of dbmp with limit 200, grey limit 170, fallback to a global
    // threshold allowed, HMax 256 and dim 4, i.e. 5 × 5 tiles; the dots are measured with edge
    // weight 0.0.
    const PSortedDotList cls = MaskDotClass(
        wb, ctx, [&wb](AnalysisContext& c) { GetLocalTH(c, wb.dbmp, 200, 0, 170, false, 256, 4); },
        0.0, sink);
    sink.progress(100);
    return cls;
}

void ShowCalAlternative(Workbench& wb, const AnalysisContext& ctx, const TSortedDotList* cls,
                        const Language* lang) {
    // 1. Fresh overlay and labels.
    wb.rbmp = wb.dbmp;
    ShowEmpty(wb, lang);
    // Clearing MyMess keeps values of an earlier measurement out of the shown result when the
    // class has no period.
    wb.MyMess.clear();
    // A target without a period shows no values rather than those of an earlier target.
    wb.labels.set("CalDotArea", "---%");
    wb.labels.set("CalLCMREs", "---");
    // The negated comparison also rejects a NaN distance.
    if (!cls || !(cls->distance > 0)) return;

    // 2. Dark share and ruling.
    const double d = cls->distance;
    // Dot area over the cell area d², e.g. area 950 px² and d = 100 give 9.5 %; for a class of
    // light dots the complement is the dark share.
    double A = cls->area / (d * d) * 100;
    if (!cls->isBlack) A = 100 - A;
    wb.MyMess.DotArea = A;
    wb.labels.set("CalDotArea", SetVal(2, A) + "%");
    // Lines per cm from pixels per inch: 1270 ppi with d = 10 gives 50 L/cm; the label below
    // computes the same value as ppi·10 / (d·25.4).
    wb.MyMess.LCM = wb.units.PixelperInch / (d * 2.54);
    wb.labels.set("CalLCMREs", SetVal(2, wb.units.PixelperInch * 10 / (d * 25.4)));

    // 3. Overlay: dark dots yellow with their centred cell, light dots cyan with the corner cell.
    PlaneCanvas canvas(wb.rbmp);
    canvas.penColor = PenRed;
    // Cell drawn with a side of d·√2/2, e.g. 70.7 pixels for d = 100.
    const double cell = std::sqrt(2.0) / 2 * d;
    for (PDotList n = cls->dots; n; n = n->next) {
        const PDot p = n->dots;
        // Entries without a dot are skipped.
        if (!p) continue;
        if (p->isblack) {
            DrawPlateDot(wb.rbmp, p, ctx.GResult, 255, 255, 0, false);
            DrawCell(canvas, p->swp, cell, cls->alpha);
        } else {
            DrawPlateDot(wb.rbmp, p, ctx.GResult, 0, 255, 255, false);
            DrawICell(canvas, p->swp, cell, cls->alpha);
        }
    }
}

CalOutcome CalTargetbtnClick(Workbench& wb, AnalysisContext& ctx, CalibrationState& state,
                             bool ImgCaptured, const Language* lang, ProgressSink& sink) {
    if (!ImgCaptured)
        return CalOutcome::refused("There is no image to measure.", CalRefusal::NoImage);
    BusyScope busy(sink);
    const PSortedDotList cls = AnalyzeCalTarget(wb, ctx, sink);
    // Class, generation and scale are stored together; freshTarget compares all three later.
    state.targetClass = cls;
    state.targetGeneration = ctx.ResultGeneration;
    state.targetScale = wb.units.PixelperInch;
    // A new target drops the edge weight derived from the previous one, so CreateINIClick writes
    // no "SEDGE" until CalEdgebtn runs again.
    state.EdgeWeight.reset();
    wb.labels.set("CalEdgeLabel", "---");
    ShowCalAlternative(wb, ctx, cls, lang);
    // ShowEmpty cleared the type; the shown measurement is the calibration.
    wb.MESSTYPE = MT_CALDOT;
    wb.MyMess.aType = MT_CALDOT;
    sink.progress(100);
    return CalOutcome::success();
}

CalOutcome CalibbtnClick(Workbench& wb, const AnalysisContext& ctx, CalibrationState& state) {
    if (!state.unlocked) return CalOutcome::refused(Locked, CalRefusal::Locked);
    const TSortedDotList* cls = freshTarget(wb, ctx, state);
    if (!cls) return CalOutcome::refused(StaleTarget, CalRefusal::StaleTarget);
    double r = 0;
    // Non-numeric, infinite, NaN, zero or negative rulings are refused with kind Other, since the
    // message carries the typed text.
    if (!IsVal(state.ScreenEdit, r) || !std::isfinite(r) || r <= 0)
        return CalOutcome::refused("The target ruling \"" + state.ScreenEdit +
                                   "\" is no positive number of lines per cm.");
    if (!(cls->distance > 0))
        return CalOutcome::refused("No screen was found on the target (no grid period).",
                                   CalRefusal::NoGrid);
    if (!(cls->distance > MinPeriod))
        return CalOutcome::refused("The screen period of the target is " +
                                   trimmed(SetVal(1, cls->distance)) +
                                   " pixels; a calibration target needs more than 100 pixels.");
    // The ruling is read back from the label ShowCalAlternative set, so it is the value as shown
    // with two decimals, not recomputed from the class.
    const double a = GetVal(wb.labels.text("CalLCMREs"));
    if (!(a > MinRuling))
        return CalOutcome::refused("The measured ruling is " +
                                   trimmed(wb.labels.text("CalLCMREs")) +
                                   " L/cm; a calibration target needs more than 30 L/cm.");
    // Example: ppi 30480 and d = 250 show a = 48 L/cm; with r = 50 the new scale is 50 · 30480 /
    // 48 = 31750.
    const double ppi = r * wb.units.PixelperInch / a;
    if (!std::isfinite(ppi) || ppi <= 0)
        return CalOutcome::refused("The new image scale would be no valid number.");
    wb.units.PixelperInch = ppi;
    // Keeps the target fresh under the new scale so CalEdgebtn can still use it.
    state.targetScale = ppi;
    wb.labels.set("PPIValLabel", SetVal(2, ppi));
    // With the example numbers, 31750·10 / (250·25.4) shows 50.00, the target ruling.
    wb.labels.set("CalLCMREs", SetVal(2, ppi * 10 / (cls->distance * 25.4)));
    return CalOutcome::success();
}

std::optional<double> edgeWeightFor(double area, double edgelen, double distance, double share) {
    // Guards the division by edgelen and by d and a non-finite area.
    if (!(edgelen > 0) || !(distance > 0) || !std::isfinite(area)) return std::nullopt;
    // Example: share 0.095 and d = 200 give 3800 px² of colour; with area 3500 and edgelen 300, w
    // = 1.0.
    const double w = (share * distance * distance - area) / edgelen;
    if (!std::isfinite(w) || w < 0 || w > MaxEdgeWeight) return std::nullopt;
    return w;
}

CalOutcome CalEdgebtnClick(Workbench& wb, const AnalysisContext& ctx, CalibrationState& state) {
    if (!state.unlocked) return CalOutcome::refused(Locked, CalRefusal::Locked);
    const TSortedDotList* cls = freshTarget(wb, ctx, state);
    if (!cls) return CalOutcome::refused(StaleTarget, CalRefusal::StaleTarget);
    double nominal = 0;
    if (!IsVal(state.CalDotAreaEdit, nominal) || !std::isfinite(nominal) || nominal <= 0 ||
        nominal >= 100)
        return CalOutcome::refused("The nominal dot area \"" + state.CalDotAreaEdit +
                                   "\" is no percentage between 0 and 100.");
    if (!(cls->distance > 0) || cls->Count <= 0)
        return CalOutcome::refused("The target has no screen period.", CalRefusal::NoPeriod);
    // The class holds the dark dots or the light ones; its share follows from the dark share.
    const double share = (cls->isBlack ? nominal : 100 - nominal) / 100;
    // Residuals of both models on the target, in points of the dark share.
    auto darkShare = [&](double area) {
        const double a = area / (cls->distance * cls->distance) * 100;
        return cls->isBlack ? a : 100 - a;
    };
    // Uses the ADDEDGE in force before this click; it is overwritten only when the new weight is
    // accepted.
    state.WeightResidual = darkShare(cls->area + wb.values.ADDEDGE * cls->edgelen) - nominal;
    // Reset so a failed sub-pixel measurement shows "---" instead of an older residual.
    state.SubpixelResidual.reset();
    {
        LevelMap levels;
        levels.build(wb.dbmp, 0, ctx.ThImage);
        const double a = SubpixelClassArea(*cls, wb.dbmp, 0, ctx.GResult, levels, ctx.GDotList);
        // A negative area means the sub-pixel measurement gave no result.
        if (a >= 0) state.SubpixelResidual = darkShare(a) - nominal;
    }
    // Shown before the edge and weight checks, so a refused click still displays both residuals.
    wb.labels.set("CalModelRes", edgeModelResiduals(state));
    if (!(cls->edgelen > 0))
        return CalOutcome::refused("The target dots have no edge pixels.", CalRefusal::NoEdges);
    const std::optional<double> w = edgeWeightFor(cls->area, cls->edgelen, cls->distance, share);
    if (!w) {
        // Recomputed only for the message; it may be negative or above 4.
        const double raw = (share * cls->distance * cls->distance - cls->area) / cls->edgelen;
        return CalOutcome::refused("The edge weight would be " + trimmed(SetVal(3, raw)) +
                                   ", outside 0 ... 4: the nominal dot area does not fit the "
                                   "measured target.");
    }
    state.EdgeWeight = *w;
    wb.values.ADDEDGE = *w;
    wb.labels.set("CalEdgeLabel", SetVal(3, *w));
    return CalOutcome::success();
}

CalOutcome CalEdgeModelChange(Workbench& wb, CalibrationState& state, EdgeModel model) {
    if (!state.unlocked) return CalOutcome::refused(Locked, CalRefusal::Locked);
    // Set in both places: in force for measuring at once and remembered for "EDGEMODEL" in the
    // file.
    state.EdgeModelChoice = model;
    wb.values.edgeModel = model;
    return CalOutcome::success();
}

std::string edgeModelResiduals(const CalibrationState& state) {
    auto text = [](const std::optional<double>& r) {
        // A missing or non-finite residual shows "---"; zero and positive values get a leading
        // "+".
        if (!r || !std::isfinite(*r)) return std::string("---");
        return (*r >= 0 ? "+" : "") + trimmed(SetVal(2, *r));
    };
    return std::string(edgeModelName(EdgeModel::Weight)) + " " + text(state.WeightResidual) +
           " / " + edgeModelName(EdgeModel::Subpixel) + " " + text(state.SubpixelResidual);
}

CalOutcome CreateINIClick(const QString& homeDir, Profile& cf, const Workbench& wb,
                          const CalibrationState& state, QString& SerialNo,
                          const std::function<bool(const QString& path)>& beforeCommit) {
    if (!state.unlocked) return CalOutcome::refused(Locked, CalRefusal::Locked);
    // The serial becomes a file name and is read back from "SERIAL" (24 characters).
    const QString s = padSerial(QString::fromStdString(state.SerialEdit));
    if (!isValidSerial(s))
        return CalOutcome::refused(
            "The serial number \"" + s.toStdString() +
            "\" may hold at most 24 characters: letters, digits, \"-\" and \"_\". Nothing was "
            "written.");

    const QString folder = homeDir + QStringLiteral("/CALReports");
    // mkpath's result is not enough alone; the path must also be a directory.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return CalOutcome::refused(("Cannot create the folder " + folder).toStdString());
    const QString file = folder + u'/' + s + QStringLiteral("_TAVIRON.INI");

    // The same scale text goes into both files.
    const QString ppiText = QString::fromStdString(realToProfileText(wb.units.PixelperInch));
    std::vector<Profile::Entry> dev{
        {SecMain, QStringLiteral("BRAND"), QString::number(state.BrandGrp)},
        {SecMain, QStringLiteral("SERIAL"), s},
        {SecCal, QStringLiteral("PIXELPERINCH"), ppiText}};
    std::vector<Profile::Entry> act{
        {SecCal, QStringLiteral("PIXELPERINCH"), ppiText},
        {SecCal, QStringLiteral("REFLCM"), QString::fromStdString(state.ScreenEdit)},
        {SecCal, QStringLiteral("REFDOT"), QString::fromStdString(state.CalDotAreaEdit)}};
    // "SEDGE" and "EDGEMODEL" are written only once derived or chosen; otherwise both files keep
    // whatever values they had.
    if (state.EdgeWeight) {
        const QString w = QString::fromStdString(realToProfileText(*state.EdgeWeight));
        dev.push_back({SecCal, QStringLiteral("SEDGE"), w});
        act.push_back({SecCal, QStringLiteral("SEDGE"), w});
    }
    if (state.EdgeModelChoice) {
        const QString m = QString::fromLatin1(edgeModelName(*state.EdgeModelChoice));
        dev.push_back({SecCal, QStringLiteral("EDGEMODEL"), m});
        act.push_back({SecCal, QStringLiteral("EDGEMODEL"), m});
    }

    // Template + keys make the new file; a missing template leaves only the keys.
    const QString templ = defaultConfigTemplate(homeDir);
    const QFileInfo ti(templ);
    // An existing template that is not a file is refused; a missing template passes an empty path,
    // so the device file holds only the keys.
    if (ti.exists() && !ti.isFile())
        return CalOutcome::refused(("Cannot read the template " + templ).toStdString());
    QString err;
    const std::optional<QByteArray> devBytes =
        profileBytesWith(ti.exists() ? templ : QString(), dev, &err);
    if (!devBytes) return CalOutcome::refused(fileError("Cannot read", templ, err).toStdString());
    // Both files' contents are complete before the first write, so any read failure leaves both
    // files untouched.
    if (cf.path().isEmpty())
        return CalOutcome::refused("There is no active configuration file.", CalRefusal::NoConfig);
    const QFileInfo ai(cf.path());
    if (ai.exists() && !ai.isFile())
        return CalOutcome::refused(("Cannot read " + cf.path()).toStdString());
    const std::optional<QByteArray> actBytes = profileBytesWith(cf.path(), act, &err);
    if (!actBytes)
        return CalOutcome::refused(fileError("Cannot read", cf.path(), err).toStdString());

    // The previous device file, put back should the active file fail.
    std::optional<QByteArray> oldDev;
    // The existing device file's bytes are kept for restoring if the second write fails.
    if (QFileInfo(file).isFile()) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return CalOutcome::refused(("Cannot read " + file).toStdString());
        oldDev = f.readAll();
    }

    // Binds beforeCommit to one path; without beforeCommit the hook is an empty function.
    auto hook = [&](const QString& path) -> std::function<bool()> {
        if (!beforeCommit) return {};
        return [&beforeCommit, path] { return beforeCommit(path); };
    };
    if (!saveFileAtomic(file, *devBytes, &err, hook(file)))
        return CalOutcome::refused(fileError("Cannot write", file, err).toStdString());
    // On failure of the active file the device file gets its old bytes back, or is removed when it
    // did not exist before.
    if (!saveFileAtomic(cf.path(), *actBytes, &err, hook(cf.path()))) {
        if (oldDev)
            saveFileAtomic(file, *oldDev);
        else
            QFile::remove(file);
        return CalOutcome::refused(fileError("Cannot write", cf.path(), err).toStdString());
    }
    // SerialNo changes only after both files were written.
    SerialNo = s;
    return CalOutcome::success();
}

CalibrationSheet calibrationSheet(const Workbench& wb, const CalibrationState& state,
                                  const CalibrationCaptions& captions) {
    CalibrationSheet c;
    c.ScreenEdit = state.ScreenEdit;
    c.CalDotAreaEdit = state.CalDotAreaEdit;
    c.SerialEdit = state.SerialEdit;
    // Same padding and check as CreateINIClick, so the certificate shows whether the serial would
    // be accepted.
    const QString padded = padSerial(QString::fromStdString(state.SerialEdit));
    c.paddedSerial = padded.toStdString();
    c.serialValid = isValidSerial(padded);
    c.BrandGrp = state.BrandGrp;
    // The brand panel is visible only while the page is unlocked.
    c.BrandPanelVisible = state.unlocked;
    c.captions = captions;
    c.PPIValLabel = wb.labels.text("PPIValLabel");
    c.CalLCMREs = wb.labels.text("CalLCMREs");
    c.CalDotArea = wb.labels.text("CalDotArea");
    c.Sharplabel = wb.labels.text("Sharplabel");
    c.BRLabel = wb.labels.text("BRLabel");
    c.PixelperInch = wb.units.PixelperInch;
    c.Maxsharp = wb.Maxsharp;
    c.ActSharp = wb.ActSharp;
    return c;
}

} // namespace taviron
