#include "app/config_apply.h"

#include <QtGlobal>

#include <cmath>

#include "app/value_text.h"

namespace taviron {

void LoadCal(const Profile& inifile, Units& units, ProgramValues& values) {
    // Each key read with its range applied (out of range: the default, and a log line).
    double ppi = 0;
    if (!IsVal(readRangedText(inifile, u"PIXELPERINCH").toStdString(), ppi)) ppi = 0;
    // A negative or endless scale would turn every length and ruling into nonsense.
    units.PixelperInch = (ppi > 0 && std::isfinite(ppi)) ? ppi : DefaultPixelperInch;

    int gain = 0;
    if (!textToInt(readRangedText(inifile, u"GAIN").toStdString(), gain)) gain = 0;
    values.GGain = gain < 10 ? 10 : gain;

    double edge = 0;
    values.ADDEDGE = IsVal(readRangedText(inifile, u"SEDGE").toStdString(), edge) ? edge : 0;
    values.ADDEDGEK = IsVal(readRangedText(inifile, u"KEDGE").toStdString(), edge) ? edge : 0;

    // An unknown edge model keeps the whole-pixel sizes every stored figure was made with; the
    // log says so once for each configuration that is applied.
    const QString model =
        inifile.readString(QStringLiteral("TAVIRONCAL"), u"EDGEMODEL", QStringLiteral("WEIGHT"));
    values.edgeModel = EdgeModel::Weight;
    if (!parseEdgeModel(model.toStdString(), values.edgeModel))
        qWarning("TAVIRONCAL EDGEMODEL \"%s\" is neither WEIGHT nor SUBPIXEL; WEIGHT is used",
                 qPrintable(model));
}

void applyConfig(const Config& cfg, Units& units, ProgramValues& values) {
    const Config d;
    units.Digits = (cfg.DIGITS >= 1 && cfg.DIGITS <= 3) ? cfg.DIGITS : d.DIGITS;
    values.Gravurewidth = cfg.MULTIBEAM > 0 ? cfg.MULTIBEAM : d.MULTIBEAM;
    int mode = 0;
    if (!textToInt(cfg.UNITS_mm.toStdString(), mode)) mode = 0;
    units.applyMode(mode);
    values.ShowSharp = cfg.SHOWSHARP == 1;
    values.Imgseq = cfg.IMGSEQ;
    CheckImgSeq(values.Imgseq);
    values.WaitImg = cfg.WAITIMG >= 0 ? cfg.WAITIMG : d.WAITIMG;
}

} // namespace taviron
