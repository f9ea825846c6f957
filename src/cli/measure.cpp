/*
 * Measures image files without a window as the window would. loadMeasureShared reads, once per
 * command, the general zero image, the configuration, the calibration and the language into
 * MeasureShared; for each file startWorkbench sets a workbench up from them, and loadAndMeasure
 * loads the file as the Load command does, runs the page's display pipeline and then the named
 * MeasureRun. measureWith adds the overlay PNG, the output text and the record to store.
 * runMeasure parses the options, lets threads that each reuse one MeasureWorker take the files,
 * stores records in file order through a queue, prints results in argument order and writes the
 * statistics.
 */
#include "cli/measure.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <memory>
#include <sstream>
#include <thread>

#include "analysis/analysis_context.h"
#include "app/config_apply.h"
#include "app/result_labels.h"
#include "app/result_range.h"
#include "app/statistics.h"
#include "app/value_text.h"
#include "app/view_empty.h"
#include "app/view_model.h"
#include "app/view_pipeline.h"
#include "app/view_pipeline_memo.h"
#include "app/workbench_io.h"
#include "app/workbench_reuse.h"
#include "app/zero_images.h"
#include "cli/font_application.h"
#include "cli/info_command.h"
#include "cli/measure_runs.h"
#include "cli/measure_runs_calibration.h"
#include "cli/measure_runs_film.h"
#include "cli/measure_runs_plate.h"
#include "config/config.h"
#include "config/language.h"
#include "files/image_files.h"
#include "files/nbr_zero.h"

namespace taviron::cli {

namespace {

using Shared = MeasureShared;

bool parseInt(const std::string& s, int& v) {
    return textToInt(s, v);
}

bool parsePage(const std::string& s, int& page) {
    // The index of the matching name is stored as the page itself, so this order has to stay the
    // order of the page numbers that pageName maps.
    static const char* const names[] = {"LAMS", "Plate", "Structure", "Film"};
    // Case is ignored for every name: "calibration" and "plate" match too.
    if (QString::fromStdString(s).compare(QStringLiteral("Calibration"), Qt::CaseInsensitive) ==
        0) {
        page = PG_CALIBRATION;
        return true;
    }
    for (int i = 0; i < 4; ++i) {
        if (QString::fromStdString(s).compare(QString::fromLatin1(names[i]), Qt::CaseInsensitive) ==
            0) {
            page = i;
            return true;
        }
    }
    // An unknown name leaves page unchanged; the caller reports the error.
    return false;
}


// Display settings of a page as the window's bars hold them after SetDisplayBarPosition.
DisplaySettings displaySettings(const Config& c, int page) {
    // The Calibration page and any other page keep a default-constructed DisplaySettings.
    DisplaySettings s;
    switch (page) {
    case PG_LAMS:
        s = {c.BRDLAMS, c.GAMMALAMS, c.SHARPLAMS, 1.0};
        break;
    case PG_PLATE:
        s = {c.BRDPLATE, c.GAMMAPLATE, c.SHARPPLATE, 1.0};
        break;
    case PG_STRUCTURE:
        s = {c.BRDSTRUCT, c.GAMMASTRUCT, c.SHARPSTRUCT, 1.0};
        break;
    case PG_FILM:
        s = {c.BRDFILM, c.GAMMAFILM, c.SHARPFILM, 1.0};
        break;
    default:
        break;
    }
    return s;
}

// A number as JSON: shortest form that reads back the same; null for NaN and infinities.
std::string jsonNumber(double v) {
    // JSON has no literal for NaN or infinity, so those become null.
    if (!std::isfinite(v)) return "null";
    char buf[64];
    // std::to_chars without a format gives the shortest text that reads back as the same double,
    // e.g. 0.1 gives "0.1"; 64 characters hold any double.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

} // namespace

const char* pageName(int page) {
    switch (page) {
    case PG_LAMS:
        return "LAMS";
    case PG_PLATE:
        return "Plate";
    case PG_STRUCTURE:
        return "Structure";
    case PG_FILM:
        return "Film";
    case PG_CALIBRATION:
        return "Calibration";
    default:
        return "none";
    }
}

void loadMeasureShared(const std::filesystem::path& home, Shared& s, std::string& langError) {
    const QString homeDir = QString::fromStdString(home.string());
    // The zero image of the program folder, read once for all files.
    Plane zero;
    // s.zero stays null when no zero image is found or its load fails; startWorkbench then tries
    // again for each file.
    if (const ZeroImageLoad z = LoadZeroImage(home, PG_NONE, zero); z.found && z.result.ok)
        s.zero = std::make_shared<const Plane>(std::move(zero));
    const Profile ini(mainConfigFile(homeDir));
    // A configuration file that is a FIFO or a device would read as defaults: say so instead.
    if (const QString why = ini.problem(); !why.isEmpty()) {
        // Returning here leaves the configuration at its defaults and haveLang false; runMeasure
        // treats a non-empty langError as fatal.
        langError = why.toStdString();
        return;
    }
    // Order matters: the configuration is read, applied to units and values, and only then does
    // the calibration of the same file go over them.
    s.cfg.load(ini);
    applyConfig(s.cfg, s.units, s.values);
    LoadCal(ini, s.units, s.values);
    // As at start-up: English first, then the configured language over it.
    LanguageLoadResult r = s.lang.LoadLanguage(homeDir, QStringLiteral("English"));
    if (!r.ok) {
        langError = r.message.toStdString();
        return;
    }
    s.haveLang = true;
    // A configured language other than English is loaded over English; its failure is ignored, so
    // English texts remain.
    if (s.cfg.Language.compare(QStringLiteral("English"), Qt::CaseInsensitive) != 0)
        s.lang.LoadLanguage(homeDir, s.cfg.Language); // a failed load keeps English
}

namespace {
// The workbench as the window has it after start-up.
void startWorkbench(const Shared& sh, const MeasureOptions& opt,
                    const std::filesystem::path& homeDir, Workbench& wb) {
    // Units and values are copied into the workbench, so the option overrides below never touch
    // the shared state the other workers read.
    wb.units = sh.units;
    wb.values = sh.values;
    if (opt.edgeModel) wb.values.edgeModel = *opt.edgeModel;
    if (opt.units) wb.units.applyMode(*opt.units);
    if (opt.digits) wb.units.Digits = *opt.digits;
    applyUnitLabels(wb.units, wb.labels);
    // With a shared zero image each file gets a copy of that one read; otherwise the image is
    // looked for again from the program folder.
    if (sh.zero)
        wb.bgimg.assign(*sh.zero);
    else
        LoadZeroImage(homeDir, PG_NONE, wb.bgimg); // a plain loadMeasureShared found none
    // LAMS unless --page is given; loadImageFile may choose the page the file holds, and
    // loadAndMeasure applies --page again after loading.
    wb.page = opt.page.value_or(PG_LAMS);
}
} // namespace

Workbench& MeasureWorker::next(const MeasureShared& sh) {
    // The first call makes the workbench and the analysis context; later calls recycle the same
    // ones for the next file of this thread.
    if (!wb) {
        wb = std::make_unique<Workbench>();
        ctx = std::make_unique<AnalysisContext>();
    } else {
        RecycleWorkbench(*wb);
        // Without a shared zero image the recycled zero plane is sized as in a new workbench
        // before startWorkbench loads it again.
        if (!sh.zero) wb->bgimg.resize(ImWidth, ImHeight); // as new: no zero image
    }
    return *wb;
}

std::string loadAndMeasure(const Shared& sh, const std::filesystem::path& file,
                           const MeasureOptions& opt, const std::filesystem::path& homeDir,
                           Workbench& wbRef, AnalysisContext& ctxRef,
                           std::shared_ptr<DisplayPipelineMemo> memo) {
    // An empty run only loads (the image a server offers before any measurement).
    const MeasureRun* run = opt.run.empty() ? nullptr : findMeasureRun(opt.run);
    // An unknown run name is refused before anything is loaded.
    if (!run && !opt.run.empty()) return "unknown run \"" + opt.run + "\"";

    Workbench* wb = &wbRef;
    AnalysisContext* ctx = &ctxRef;
    // The workbench gets units, values and page before loading, because loading and the pipeline
    // read them.
    startWorkbench(sh, opt, homeDir, *wb);

    // Load as the Load command does, then the display pipeline of the page.
    ImageFileOptions io;
    io.homeDir = homeDir;
    io.serialNo = sh.cfg.SERIAL.toStdString();
    // Smoothing is left to smoothLoadUnlessRebuilt below, which runs with the display settings of
    // the page finally chosen.
    io.leaveUnsmoothed = true;
    const LoadResult lr = loadImageFile(*wb, file, io);
    if (!lr.ok) return lr.message;
    // --page overrides the page the file selected; the display settings are then taken for that
    // final page.
    if (opt.page) wb->page = *opt.page;
    const DisplaySettings ds = displaySettings(sh.cfg, wb->page);
    smoothLoadUnlessRebuilt(*wb, ds);
    // The procedure's refresh of the view usually meets the same plane and bars again.
    if (!memo) memo = std::make_shared<DisplayPipelineMemo>();
    memo->run(*wb, ds);

    // An empty run name ends here with the image loaded and displayed, reported as success.
    if (!run) return {};
    // A run belongs to one page: a Film image with a LAMS run is refused with both page names,
    // e.g. "the image is on the page Film, ... is on the page LAMS".
    if (wb->page != run->page)
        return std::string("the image is on the page ") + pageName(wb->page) + ", " + run->name +
               " is on the page " + pageName(run->page) + " (see --page)";

    RunInputs in;
    in.lang = sh.haveLang ? &sh.lang : nullptr;
    in.tolerance = opt.tolerance;
    in.alternative = opt.alternative;
    in.wsiLcm = opt.patternRuling;
    in.annotation = opt.annotation;
    in.multibeam = opt.multibeam;
    in.homeDir = homeDir;
    in.screen = opt.screen;
    in.sizeLimit = opt.sizeLimit;
    in.contrast = opt.contrast;
    // --screen as typed, else the configured REFLCM text; the calibration runs check it
    // themselves.
    in.calScreen = opt.screenText.value_or(sh.cfg.REFLCM.toStdString());
    in.calDotArea = sh.cfg.REFDOT.toStdString();
    // --line X0,Y0,X1,Y1 becomes the press point (X0,Y0) and the release point (X1,Y1).
    if (opt.line)
        in.line = std::array<TPoint, 2>{TPoint{(*opt.line)[0], (*opt.line)[1]},
                                        TPoint{(*opt.line)[2], (*opt.line)[3]}};
    // The run refreshes the view through this callback; ds is captured by value and memo by shared
    // pointer, so the refresh reuses the memo.
    in.updateImage = [ds, memo](Workbench& w) { memo->run(w, ds); };
    // Progress reports are discarded; nobody watches them here.
    NullProgress sink;
    if (std::string e = run->run(*wb, *ctx, in, sink); !e.empty()) return e;
    // A record no print form can give (a broken setting or file) is never a result.
    if (std::string why = resultRangeProblem(wb->MyMess, wb->units.PixelperInch, ImWidth, ImHeight);
        !why.empty())
        return "no result: " + why;
    return {};
}

namespace {

// One file on the worker's recycled workbench: loads and measures it, writes the overlay if asked,
// then picks the output text and keeps the record. Any error text ends the file with ok false.
MeasureOutput measureWith(const Shared& sh, const std::filesystem::path& file,
                          const MeasureOptions& opt, const std::filesystem::path& homeDir,
                          int index, int count, MeasureWorker& worker) {
    MeasureOutput res;
    Workbench* wb = &worker.next(sh);
    AnalysisContext* ctx = worker.ctx.get();
    if (std::string e = loadAndMeasure(sh, file, opt, homeDir, *wb, *ctx, worker.memo);
        !e.empty()) {
        res.error = e;
        return res;
    }

    if (!opt.overlay.empty()) {
        // With several files the overlay name gets the file's one-based position (see
        // overlayPath).
        const IoResult w = SaveBmpAsPNG(wb->rbmp, overlayPath(opt.overlay, index, count));
        if (!w.ok) {
            res.error = w.message;
            return res;
        }
    }
    // --json gives the JSON object; otherwise the Calibration page gives its calibration line and
    // every other page the result line sent to network clients.
    res.text = opt.json                     ? measurementJson(file.string(), *wb)
               : wb->page == PG_CALIBRATION ? calibrationLine(*wb)
                                            : GetMessString(*wb);
    res.record = wb->MyMess;
    res.ok = true;
    // The stored record keeps the page, the measurement record and the image plane for the
    // database.
    if (opt.store.on)
        res.stored = {wb->page, wb->MyMess, std::make_shared<const Plane>(std::move(wb->ibmp))};
    return res;
}

// --statistics: the records of the measured files, collected in argument order as the
// statistics tabs collect them; a record that does not fit is named on stderr.
bool writeStatistics(const Shared& sh, const MeasureOptions& opt,
                     const std::vector<MeasureOutput>& results, std::ostream& err) {
    Statistics st;
    // i indexes both results and opt.files, so a refused record is named by its own file.
    for (size_t i = 0; i < results.size(); ++i) {
        if (!results[i].ok) continue;
        // AddStatistic refuses when the list holds StatCapacity records or when the record's type
        // differs from the type already collected.
        if (!st.AddStatistic(results[i].record))
            err << "taviron-cli measure: " << opt.files[i].string()
                << ": left out of the statistics ("
                << (st.StatCount >= StatCapacity
                        ? std::string("the list is full")
                        : "type " + std::string(mtypeName(results[i].record.aType)) +
                              ", the list holds " + std::string(mtypeName(st.type())))
                << ")\n";
    }
    // The units get the same --units and --digits overrides as each file's workbench, so the
    // export matches the printed texts.
    Units u = sh.units;
    if (opt.units) u.applyMode(*opt.units);
    if (opt.digits) u.Digits = *opt.digits;
    QString error;
    if (!SaveStatistik(st, QString::fromStdString(opt.statistics.string()), u,
                       sh.haveLang ? &sh.lang : nullptr, error)) {
        err << "taviron-cli measure: " << error.toStdString() << '\n';
        return false;
    }
    return true;
}

} // namespace

std::filesystem::path overlayPath(const std::filesystem::path& out, int index, int count) {
    // A single file keeps the name as given; otherwise e.g. out "ov.png", index 0, count 3 gives
    // "ov-1.png".
    if (count <= 1) return out;
    std::filesystem::path p = out;
    p.replace_filename(out.stem().string() + "-" + std::to_string(index + 1) +
                       out.extension().string());
    return p;
}

std::string measurementJson(const std::string& file, const Workbench& wb) {
    const TMessung& m = wb.MyMess;
    std::ostringstream j;
    j << "{\"file\":" << jsonString(file)
      << ",\"type\":" << jsonString(std::string(mtypeName(m.aType)))
      << ",\"aType\":" << int(m.aType);
    // The record fields in a fixed order; each passes through jsonNumber, so a NaN field is
    // written as null.
    const std::pair<const char*, double> fields[] = {
        {"DotArea", m.DotArea},     {"LCM", m.LCM},
        {"Alpha", m.Alpha},         {"EdgeFaktor", m.EdgeFaktor},
        {"LineWidth", m.LineWidth}, {"LineTol", m.LineTol},
        {"Freq1", m.Freq1},         {"Freq2", m.Freq2},
        {"Periode1", m.Periode1},   {"Periode2", m.Periode2},
        {"DiamAvg", m.DiamAvg},     {"DiamG", m.DiamG},
        {"DiamK", m.DiamK},         {"StdDevDiam", m.StdDevDiam},
        {"SizeAvg", m.SizeAvg},     {"SizeG", m.SizeG},
        {"SizeK", m.SizeK},         {"StdDevSize", m.StdDevSize},
        {"DSTol", m.DSTol},         {"LineLenght", m.LineLenght}};
    for (const auto& [name, v] : fields)
        j << ",\"" << name << "\":" << jsonNumber(v);
    j << ",\"PixelperInch\":" << jsonNumber(wb.units.PixelperInch)
      << ",\"EdgeWeight\":" << jsonNumber(wb.values.ADDEDGE)
      << ",\"EdgeModel\":" << jsonString(edgeModelName(wb.values.edgeModel));
    // The counts are streamed as they are, not through jsonNumber.
    j << ",\"CountAvg\":" << m.CountAvg << ",\"CountG\":" << m.CountG << ",\"CountK\":" << m.CountK
      << ",\"labels\":{";
    // first keeps commas between entries only, so an empty label list gives "labels":{}.
    bool first = true;
    for (const auto& [name, text] : wb.labels.entries()) {
        if (!first) j << ',';
        first = false;
        j << jsonString(name) << ':' << jsonString(text);
    }
    j << "}}";
    return j.str();
}

bool parseMeasureArgs(const std::vector<std::string>& args, MeasureOptions& opt,
                      std::string& error) {
    // value consumes the next argument as the option's value and advances i past it; an option
    // given last has no value and fails.
    auto value = [&](size_t& i, const std::string& name, std::string& v) {
        if (i + 1 >= args.size()) {
            error = name + " needs a value";
            return false;
        }
        v = args[++i];
        return true;
    };
    // Options and file names may interleave; every argument not taken as an option or its value is
    // a file.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        if (a == "--run") {
            if (!value(i, a, opt.run)) return false;
        } else if (a == "--page") {
            int p = 0;
            if (!value(i, a, v)) return false;
            if (!parsePage(v, p)) {
                error = "--page must be LAMS, Plate, Structure, Film or Calibration";
                return false;
            }
            opt.page = p;
        } else if (a == "--line") {
            if (!value(i, a, v)) return false;
            // Exactly four comma-separated whole numbers, none negative: "10,20,30" ends with n ==
            // 3 and fails, "1,2,3,4,5" fails at the fifth part through n = -1.
            std::array<int, 4> c{};
            std::istringstream s(v);
            std::string part;
            int n = 0;
            while (std::getline(s, part, ',')) {
                if (n >= 4 || !parseInt(part, c[size_t(n)]) || c[size_t(n)] < 0) {
                    n = -1;
                    break;
                }
                ++n;
            }
            if (n != 4) {
                error = "--line must be X0,Y0,X1,Y1 (image coordinates)";
                return false;
            }
            opt.line = c;
        } else if (a == "--units") {
            int u = 0;
            if (!value(i, a, v)) return false;
            if (!parseInt(v, u) || u < 0 || u > 2) {
                error = "--units must be 0, 1 or 2";
                return false;
            }
            opt.units = u;
        } else if (a == "--digits") {
            int d = 0;
            if (!value(i, a, v)) return false;
            if (!parseInt(v, d) || d < 0 || d > 4) {
                error = "--digits must be 0 to 4";
                return false;
            }
            opt.digits = d;
        } else if (a == "--tolerance") {
            double t = 0;
            if (!value(i, a, v)) return false;
            // Only checked here; the text is kept as typed and handed to the run.
            if (!GetValue(v, t) || !std::isfinite(t)) {
                error = "--tolerance must be a number (percent)";
                return false;
            }
            opt.tolerance = v;
        } else if (a == "--alternative") {
            int n = 0;
            if (!value(i, a, v)) return false;
            if (!parseInt(v, n) || n < 1) {
                error = "--alternative must be a class number from 1";
                return false;
            }
            opt.alternative = n;
        } else if (a == "--pattern-ruling") {
            double r = 0;
            if (!value(i, a, v)) return false;
            if (!GetValue(v, r) || !std::isfinite(r) || r <= 0) {
                error = "--pattern-ruling must be a positive number (displayed ruling unit)";
                return false;
            }
            opt.patternRuling = v;
        } else if (a == "--annotation") {
            if (!value(i, a, v)) return false;
            // Annotation words map to 0, 1 and 2 in the order diameter, size, area.
            if (v == "diameter")
                opt.annotation = 0;
            else if (v == "size")
                opt.annotation = 1;
            else if (v == "area")
                opt.annotation = 2;
            else {
                error = "--annotation must be diameter, size or area";
                return false;
            }
        } else if (a == "--multibeam") {
            int um = 0;
            if (!value(i, a, v)) return false;
            if (!parseInt(v, um) || um <= 0) {
                error = "--multibeam must be a positive whole number of µm";
                return false;
            }
            opt.multibeam = um;
        } else if (a == "--edge-model") {
            if (!value(i, a, v)) return false;
            EdgeModel m = EdgeModel::Weight;
            if (!parseEdgeModel(v, m)) {
                error = "--edge-model must be WEIGHT or SUBPIXEL";
                return false;
            }
            opt.edgeModel = m;
        } else if (a == "--screen") {
            // A fixed ruling for the dot runs, the target ruling for the calibration runs (which
            // take the text as typed and refuse what is no ruling themselves).
            double r = 0;
            if (!value(i, a, v)) return false;
            // The text is always kept, the number only when it reads as one; the check after the
            // loop refuses a non-number for any run off the Calibration page.
            opt.screenText = v;
            if (GetValue(v, r) && std::isfinite(r)) opt.screen = r;
        } else if (a == "--size-limit") {
            double s = 0;
            if (!value(i, a, v)) return false;
            if (!GetValue(v, s) || !std::isfinite(s) || s < 0) {
                error = "--size-limit must be a size in µm, 0 or more";
                return false;
            }
            opt.sizeLimit = v;
        } else if (a == "--contrast") {
            int c = 0;
            if (!value(i, a, v)) return false;
            if (!parseInt(v, c) || c < -10 || c > 30) {
                error = "--contrast must be a whole number from -10 to 30";
                return false;
            }
            opt.contrast = c;
        } else if (a == "--json") {
            opt.json = true;
        } else if (a == "--overlay") {
            if (!value(i, a, v)) return false;
            opt.overlay = v;
        } else if (a == "--statistics") {
            if (!value(i, a, v)) return false;
            opt.statistics = v;
        } else if (const int st = takeStoreOption(args, i, opt.store, error); st >= 0) {
            if (st == 0) return false;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            error = "unknown option " + a;
            return false;
        } else {
            opt.files.emplace_back(a);
        }
    }
    // The checks that combine options come after the loop, so the options may stand in any order.
    if (opt.run.empty()) {
        error = "--run NAME is needed";
        return false;
    }
    const MeasureRun* run = findMeasureRun(opt.run);
    if (!run) {
        error = "unknown run \"" + opt.run + "\" (see taviron-cli measure --help)";
        return false;
    }
    if (run->needsLine && !opt.line) {
        error = std::string(run->name) + " needs --line X0,Y0,X1,Y1";
        return false;
    }
    // A --screen that is no number is allowed only for calibration runs, which read the text
    // themselves.
    if (opt.screenText && !opt.screen && run->page != PG_CALIBRATION) {
        error = "--screen must be a ruling (a number; 0 or below: none)";
        return false;
    }
    if (opt.alternative && !formsPlateClasses(*run) && !formsFilmClasses(*run)) {
        error = "--alternative needs AnalyzePlateBtn, DotAnalyze2TH, DotNXPixel, AnalyzeFilmbtn "
                "or KFilmClusterbtn";
        return false;
    }
    if (opt.files.empty()) {
        error = "no image file given";
        return false;
    }
    // The store options are checked last, once all others are known good.
    return checkStoreOptions(opt.store, error);
}

// Reads the shared state again on each call and ignores a configuration or language error, so
// English texts and default settings may be used.
MeasureOutput measureFile(const std::filesystem::path& file, const MeasureOptions& opt,
                          const std::filesystem::path& homeDir, int index, int count) {
    ensureFontApplication();
    Shared sh;
    std::string langError;
    loadMeasureShared(homeDir, sh, langError);
    MeasureWorker worker;
    return measureWith(sh, file, opt, homeDir, index, count, worker);
}

bool prepareWorkbench(const std::optional<std::filesystem::path>& file, const MeasureOptions& opt,
                      const std::filesystem::path& homeDir, std::unique_ptr<Workbench>& wb,
                      std::string& error) {
    // prepareWorkbench gives the workbench only on success; wb is left untouched when loading or
    // measuring fails.
    ensureFontApplication(); // the served picture has the texts the window draws
    Shared sh;
    std::string langError; // a missing language keeps English, as for measure
    loadMeasureShared(homeDir, sh, langError);
    auto out = std::make_unique<Workbench>();
    if (!file) {
        // No file: the workbench as after start-up, showing the empty view.
        startWorkbench(sh, opt, homeDir, *out);
        ShowEmpty(*out, sh.haveLang ? &sh.lang : nullptr);
    } else {
        auto ctx = std::make_unique<AnalysisContext>();
        // The analysis context lives only for this call; the workbench keeps the result.
        error = loadAndMeasure(sh, *file, opt, homeDir, *out, *ctx);
        if (!error.empty()) return false;
    }
    wb = std::move(out);
    return true;
}

std::string measureHelp() {
    std::ostringstream h;
    h << "usage: taviron-cli [--home DIR] measure --run NAME [options] FILE...\n"
         "\n"
         "Measures each image file as the window does: the file is loaded as the Load command\n"
         "loads it (.TVN, .NBR, .PNG, .BMP; zero images and configuration from the program\n"
         "folder), the page's display pipeline runs, then the analysis button NAME.\n"
         "\n"
         "runs:\n";
    for (const MeasureRun& r : measureRuns()) {
        std::string n = r.name;
        // Names are padded to 18 columns so the help aligns; longer names are not cut.
        n.resize(std::max<size_t>(n.size(), 18), ' ');
        h << "  " << n << " (" << pageName(r.page) << ") " << r.help << '\n';
    }
    h << "\n"
         "options:\n"
         "  --page P          LAMS, Plate, Structure, Film or Calibration; default: the page\n"
         "                    stored in a .TVN file, else LAMS\n"
         "  --line X0,Y0,X1,Y1  drag of a line width run, from press to release point, in\n"
         "                    image pixels\n"
         "  --units U         unit mode: 0 mm/µm, 1 inch/mil, 2 inch/µm (default: configuration)\n"
         "  --digits N        decimal places of the texts (default: configuration)\n"
         "  --tolerance PCT   dot size tolerance in percent (default 10)\n"
         "  --alternative N   show the N-th dot class of a Plate dot run, as N - 1 clicks of\n"
         "                    the Alternative button would (also AnalyzeFilmbtn, KFilmClusterbtn)\n"
         "  --pattern-ruling R  nominal ruling of the pattern runs (AnalyzeMaskStruct,\n"
         "                    AnalyzeStructurebtn) in the displayed unit (default: configuration)\n"
         "  --annotation A    grid annotation of the pattern runs: diameter, size or area\n"
         "  --multibeam UM    half the nominal stripe width of StructureStreifen, in µm\n"
         "                    (default: the configuration's MULTIBEAM)\n"
         "  --edge-model M    WEIGHT (whole pixels plus edge length x SEDGE) or SUBPIXEL\n"
         "                    (sub-pixel edges) for this run (default: the device file's\n"
         "                    EDGEMODEL, WEIGHT when none)\n"
         "  --screen R        fixed screen ruling as typed into the page's Fix dialog (in the\n"
         "                    ruling unit shown; 0 or below: none); for Calibbtn the ruling\n"
         "                    of the calibration target in L/cm (default: \"REFLCM\")\n"
         "  --size-limit UM   largest micro dot of KodakDotbtn in µm (default 20)\n"
         "  --contrast P      structure contrast of KodakDotbtn, -10 to 30 (default 0)\n"
         "  --json            one JSON object per file: file, type, every record field,\n"
         "                    PixelperInch, EdgeWeight, EdgeModel, labels\n"
         "  --overlay OUT.png write the result image; with several files OUT-1.png, OUT-2.png...\n"
         "  --statistics OUT.txt  collect the records in the order given, as the statistics\n"
         "                    tabs do (one type, at most 100), and write the text export\n"
         "  --store           store each record with its picture in the measurement database\n"
         "                    (the DATABASE key of the program folder, or --database FILE|URL;\n"
         "                    a named file that does not exist is made)\n"
         "  --job J, --plate P, --operator O, --comment C  job data stored with --store\n"
         "\n"
         "Output: one line per file in the order given, the result line as sent to network\n"
         "clients (type letter, tab-separated values, final tab) or the JSON object. Several\n"
         "files are measured in parallel. Errors go to stderr; exit status 1 when a file failed,\n"
         "2 for a usage error.\n";
    return h.str();
}

int runMeasure(const std::vector<std::string>& args, const std::filesystem::path& homeDir,
               std::ostream& out, std::ostream& err) {
    // --help or -h anywhere in the arguments wins before any parsing or checking.
    if (std::find_if(args.begin(), args.end(), [](const std::string& a) {
            return a == "--help" || a == "-h";
        }) != args.end()) {
        out << measureHelp();
        return 0;
    }
    MeasureOptions opt;
    std::string error;
    if (!parseMeasureArgs(args, opt, error)) {
        err << "taviron-cli measure: " << error << '\n';
        return 2;
    }
    // The overlay's texts are drawn as in the window (before the workers start).
    if (!ensureFontApplication() && !opt.overlay.empty()) {
        err << "taviron-cli measure: --overlay: " << noFontApplicationMessage() << '\n';
        return 1;
    }
    Shared sh;
    std::string langError;
    loadMeasureShared(homeDir, sh, langError);
    // Unlike measureFile and prepareWorkbench, a configuration or English language problem stops
    // the command here.
    if (!langError.empty()) {
        err << "taviron-cli measure: " << langError << '\n';
        return 1;
    }

    // Each worker takes the next file; results keep the order of the arguments. With --store
    // the database is opened first and this thread stores each record while the workers go
    // on, in the order of the files, with few pictures waiting.
    const int count = int(opt.files.size());
    std::vector<MeasureOutput> results(static_cast<size_t>(count));
    // At most one worker per file and at least one: 3 files on 8 hardware threads give 3 workers;
    // a hardware_concurrency of 0 gives 1.
    const int workers = std::min(count, std::max(1, int(std::thread::hardware_concurrency())));
    std::optional<StoreSink> sink;
    std::optional<StoreQueue> queue;
    if (opt.store.on) {
        sink.emplace(opt.store, homeDir, err);
        // The queue holds at most twice as many records as there are workers, which bounds the
        // pictures waiting to be stored.
        queue.emplace(size_t(count), size_t(2 * workers));
    }
    std::atomic<int> next{0};
    auto work = [&] {
        MeasureWorker worker; // one workbench and analysis context for all files of this thread
        // The atomic increment gives each index to exactly one thread, so each results slot has a
        // single writer and needs no lock.
        for (int i = next++; i < count; i = next++) {
            MeasureOutput& r = results[size_t(i)];
            try {
                r = measureWith(sh, opt.files[size_t(i)], opt, homeDir, i, count, worker);
            } catch (const std::exception& e) {
                r = MeasureOutput{};
                r.error = e.what();
                // After an exception the worker starts over with a new workbench, context and
                // memo.
                worker = MeasureWorker{}; // an analysis broken off leaves nothing for the next file
            }
            // Every index is put, failed files as nullopt, so the queue can go on in file order.
            if (queue) {
                std::optional<MeasuredRecord> stored;
                if (r.ok) stored = std::move(r.stored);
                r.stored = {};
                queue->put(size_t(i), std::move(stored));
            }
        }
    };
    if (queue) {
        // The workers measure while this thread stores the records; the jthreads join when pool
        // leaves the block.
        std::vector<std::jthread> pool;
        for (int w = 0; w < workers; ++w)
            pool.emplace_back(work);
        queue->drain([&](size_t i, const MeasuredRecord& r) { sink->store(opt.files[i], r); });
    } else if (workers <= 1) {
        // A single file or a single hardware thread is measured on this thread without a pool.
        work();
    } else {
        std::vector<std::jthread> pool;
        for (int w = 0; w < workers; ++w)
            pool.emplace_back(work);
    }

    int status = 0;
    // Results are printed only after all workers are done, in the order of the arguments.
    for (int i = 0; i < count; ++i) {
        const MeasureOutput& r = results[size_t(i)];
        if (r.ok) {
            out << r.text << '\n';
        } else {
            err << "taviron-cli measure: " << opt.files[size_t(i)].string() << ": " << r.error
                << '\n';
            status = 1;
        }
    }
    out.flush();
    // The statistics are written after the output; their failure only sets the exit status.
    if (!opt.statistics.empty() && !writeStatistics(sh, opt, results, err)) status = 1;
    if (sink && !sink->ok()) status = 1;
    return status;
}

} // namespace taviron::cli
