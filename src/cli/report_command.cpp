/*
 * Implements the report command. It parses its own job and output options and passes the rest to
 * the measure parser. Then, for each file, it measures the file on a fresh workbench and writes a
 * PDF report. Shared settings, the report logo and the address text are loaded once before the
 * loop. Each file gets new Workbench and AnalysisContext objects, so nothing carries over between
 * files. A failed file is printed and sets the exit status to 1 while the loop goes on with the
 * next file.
 */
#include "cli/report_command.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <memory>

#include "analysis/analysis_context.h"
#include "app/progress.h"
#include "cli/font_application.h"
#include "reports/measurement_report.h"
#include "reports/workbench_report.h"

namespace taviron::cli {

namespace {

// Messages of the report font choice go to stderr.
class StderrSink : public NullProgress {
public:
    explicit StderrSink(std::ostream& err) : err_(err) {}
    // The first argument is ignored; every text is printed with the command prefix.
    void message(const std::string&, const std::string& text) override {
        err_ << "taviron-cli report: " << text << '\n';
    }

private:
    std::ostream& err_;
};

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

// Report options are taken here; every other argument, files included, is collected in its order
// and given to parseMeasureArgs, so its rules and errors apply unchanged.
bool parseReportArgs(const std::vector<std::string>& args, ReportOptions& opt, std::string& error) {
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool own =
            a == "--job" || a == "--plate" || a == "--operator" || a == "--comment" || a == "--out";
        // These two are refused at once with a message pointing to measure.
        if (a == "--json" || a == "--overlay") {
            error = a + " is an option of measure, not of report";
            return false;
        }
        if (!own) {
            rest.push_back(a);
            continue;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return false;
        }
        const std::string& v = args[++i];
        // A repeated option overwrites the earlier value.
        if (a == "--job") opt.job.JobID = qs(v);
        if (a == "--plate") opt.job.Plate = qs(v);
        if (a == "--operator") opt.job.User = qs(v);
        if (a == "--comment") opt.job.Info = qs(v);
        if (a == "--out") opt.out = v;
    }
    if (!parseMeasureArgs(rest, opt.measure, error)) return false;
    // Only the extension is checked, in the spellings ".pdf" and ".PDF", so "x.Pdf" is refused; an
    // empty --out keeps the default folder.
    if (!opt.out.empty() && opt.out.extension() != ".pdf" && opt.out.extension() != ".PDF") {
        error = "--out must name a .pdf file";
        return false;
    }
    return true;
}

std::string reportHelp() {
    return "usage: taviron-cli [--home DIR] report --run NAME [options] FILE...\n"
           "\n"
           "Measures each image file as \"taviron-cli measure\" does and writes its measurement\n"
           "report as the Report button of the window writes it. Nothing is stored in the\n"
           "measurement database. The path of each report is printed.\n"
           "\n"
           "options (see also taviron-cli measure --help):\n"
           "  --run NAME, --page P, --line X0,Y0,X1,Y1, --units U, --digits N,\n"
           "  --tolerance PCT, --alternative N   as for measure\n"
           "  --job TEXT        job number printed in the report\n"
           "  --plate TEXT      plate\n"
           "  --operator TEXT   operator\n"
           "  --comment TEXT    comment\n"
           "  --out FILE.pdf    write the report there; with several files FILE-1.pdf,\n"
           "                    FILE-2.pdf, ...; default: the folder \"Reports\" of the program\n"
           "                    folder, named TAVIRON_YYYYMMDD_HHNNSS.pdf\n"
           "\n"
           "Exit status 0; 1 when a file failed, gave no measurement or its report could not\n"
           "be written; 2 for a usage error.\n";
}

int runReport(const std::vector<std::string>& args, const std::filesystem::path& homeDir,
              std::ostream& out, std::ostream& err) {
    // --help or -h anywhere wins over every other argument, even invalid ones, and exits with 0.
    if (std::find_if(args.begin(), args.end(), [](const std::string& a) {
            return a == "--help" || a == "-h";
        }) != args.end()) {
        out << reportHelp();
        return 0;
    }
    ReportOptions opt;
    std::string error;
    if (!parseReportArgs(args, opt, error)) {
        err << "taviron-cli report: " << error << '\n';
        return 2;
    }
    // Without the font application no report can be made; this is exit 1, not a usage error.
    if (!ensureFontApplication()) {
        err << "taviron-cli report: " << noFontApplicationMessage() << '\n';
        return 1;
    }
    MeasureShared sh;
    // Failure is signalled only through a non-empty error, so the text is checked rather than a
    // return value.
    loadMeasureShared(homeDir, sh, error);
    if (!error.empty()) {
        err << "taviron-cli report: " << error << '\n';
        return 1;
    }

    StderrSink sink(err);
    TCalRepFrm gen;
    gen.HomeDir = qs(homeDir.string());
    gen.Sprache = sh.cfg.Language;
    QString warning;
    // A logo warning is printed, but the reports are still written.
    gen.LogoBmp = loadReportLogo(gen.HomeDir, &warning);
    if (!warning.isEmpty()) err << "taviron-cli report: " << warning.toStdString() << '\n';
    gen.Address = readAddressText(gen.HomeDir);

    int status = 0;
    const int count = int(opt.measure.files.size());
    for (int i = 0; i < count; ++i) {
        const std::filesystem::path& file = opt.measure.files[size_t(i)];
        const auto fail = [&](const std::string& why) {
            err << "taviron-cli report: " << file.string() << ": " << why << '\n';
            status = 1;
        };
        // New objects for each file keep one file's state out of the next.
        auto wb = std::make_unique<Workbench>();
        auto ctx = std::make_unique<AnalysisContext>();
        if (std::string e = loadAndMeasure(sh, file, opt.measure, homeDir, *wb, *ctx); !e.empty()) {
            fail(e);
            continue;
        }
        // A run that leaves MESSTYPE at MT_NONE counts as failed, and no report is written.
        if (wb->MESSTYPE == MT_NONE) {
            fail("the run gave no measurement");
            continue;
        }
        // The language table is passed only when sh.haveLang is set; the tolerance goes in as the
        // text given on the command line.
        MeasurementReport r =
            workbenchReport(*wb, sh.haveLang ? &sh.lang : nullptr, qs(opt.measure.tolerance),
                            sh.cfg.brandIndex(), sh.cfg.SERIAL);
        // The command line job data replaces whatever workbenchReport filled in.
        r.job = opt.job;
        const QDateTime now = QDateTime::currentDateTime();
        QString path, e;
        if (opt.out.empty()) {
            // Without --out the generator chooses the path from r.Index and the time and returns
            // path and error together.
            const TCalRepFrm::Outcome o = gen.writeReport(r.Index, now, r, &sink);
            path = o.path;
            e = o.error;
        } else {
            // The footer names the file as it is found later, whatever the working folder.
            path = QFileInfo(qs(overlayPath(opt.out, i, count).string())).absoluteFilePath();
            const ReportFrame frame{gen.LogoBmp, gen.Address, SetRepFont(gen.Sprache, &sink),
                                    reportStamp(now).sdr, path};
            e = CreateJPPDF(path, frame, r);
            // The path is quoted in front of the writer's error, so the message names the file.
            if (!e.isEmpty()) e = QStringLiteral("\"%1\": %2").arg(path, e);
        }
        if (!e.isEmpty()) {
            fail(e.toStdString());
            continue;
        }
        // Only reports that were written are printed, one path per line.
        out << path.toStdString() << '\n';
    }
    out.flush();
    return status;
}

} // namespace taviron::cli
