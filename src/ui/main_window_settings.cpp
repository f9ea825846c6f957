// The main window's side of the settings window: opening it, showing the current result again
// in the units just chosen, and the report logo at the first activation.

#include "app/view_model.h"
#include "measure/plate_alternative.h"
#include "ui/main_window.h"
#include "ui/settings_window.h"

namespace taviron {

void TFrmMain::Settings1Click() {
    if (auto* s = qobject_cast<TFrmSettings*>(FrmSettings.data())) s->Settings1Click();
}

void TFrmMain::RedrawResult() {
    if (!actx || !actx->ActAlternative) return;
    switch (Analyzepages->currentIndex()) {
    case TAB_LAMS:
        ShowMaskAlternative();
        break;
    case TAB_PLATE: {
        const DisplaySettings ds = displaySettings();
        ShowAlternative(wb, *actx, actx->ActAlternative, wb.MyMess.aType == MT_PLATESDOT, GScreen,
                        &ds, lang.count() > 0 ? &lang : nullptr);
        ShowLabels();
        DrawZoomed(wb.rbmp);
        break;
    }
    default: // other pages are not redrawn
        break;
    }
}

void TFrmMain::loadReportLogo() {
    auto* s = qobject_cast<TFrmSettings*>(FrmSettings.data());
    QString err;
    if (s && !s->LoadLogoFile(&err)) message("TAVIRON", err.toStdString());
}

} // namespace taviron
