// The program taviron: the command line, the program folder, the second-instance warning, then
// the assembled program and the event loop.

#include <QApplication>
#include <QElapsedTimer>
#include <QLockFile>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "app/view_startup.h"
#include "config/program_folder.h"
#include "ui/main_window.h"
#include "ui/program_assembly.h"

using namespace taviron;

namespace {
bool headless() {
    const QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

// A message box, or one line on stderr where no screen can show it.
void tell(const QString& caption, const QString& text, bool critical) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    if (headless()) return;
    if (critical)
        QMessageBox::critical(nullptr, caption, text);
    else
        QMessageBox::warning(nullptr, caption, text);
}

// For the start-up benchmark (bench/process_times.sh): with TAVIRON_EXIT_AFTER_FIRST_PAINT set,
// the program prints the milliseconds from main() to the end of the main window's first paint
// on stderr and ends there.
class FirstPaintExit : public QObject {
public:
    FirstPaintExit(const QElapsedTimer& clock, const QWidget* window)
        : clock_(clock), window_(window) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        const auto* w = e->type() == QEvent::Paint ? qobject_cast<QWidget*>(o) : nullptr;
        if (w && w->window() == window_ && !seen_) {
            seen_ = true;
            // Queued: runs once the paint that is being delivered has been done.
            QTimer::singleShot(0, [this] {
                std::fprintf(stderr, "first paint after %lld ms\n",
                             static_cast<long long>(clock_.elapsed()));
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    const QElapsedTimer& clock_;
    const QWidget* window_;
    bool seen_ = false;
};
} // namespace

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    // --help and --version answer before any window or screen is needed.
    QStringList raw;
    for (int i = 0; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    const ProgramArgs args = parseProgramArgs(raw);
    if (!args.error.isEmpty()) {
        std::fprintf(stderr, "taviron: %s\n%s", qPrintable(args.error), qPrintable(programUsage()));
        return 2;
    }
    if (args.help) {
        std::fputs(qPrintable(programUsage()), stdout);
        return 0;
    }
    if (args.version) {
        std::printf("taviron %s\n", TAVIRON_VERSION);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TAVIRON"));
    QApplication::setOrganizationName(QStringLiteral("TAVIRON"));
    QApplication::setApplicationVersion(QStringLiteral(TAVIRON_VERSION));

    const HomeDirChoice home = findHomeDir(QApplication::arguments());
    if (!home.ok()) {
        tell(QStringLiteral("TAVIRON"), home.error, true);
        return 1;
    }

    // A second instance is only warned; it runs on.
    QLockFile lock(instanceLockFile(home.dir));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) tell(QStringLiteral("WARNING"), alreadyRunningText(), false);

    ProgramSetup setup;
    setup.homeDir = home.dir;
    if (!args.camera.isEmpty()) setup.camera = args.camera.toStdString();
    Program program(setup);
    FirstPaintExit firstPaint(clock, program.FrmMain.get());
    if (std::getenv("TAVIRON_EXIT_AFTER_FIRST_PAINT")) app.installEventFilter(&firstPaint);
    if (!program.start()) {
        tell(QStringLiteral("TAVIRON"), program.error(), true);
        return 1;
    }
    return app.exec();
}
