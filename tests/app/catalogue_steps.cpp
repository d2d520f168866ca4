/*
 * Carries out the image commands through the menu as a user would, with the dialogs answered from
 * code. Both command steps block until the command returns, so their answers are set up
 * beforehand. The application must already be running.
 */
#include "catalogue_steps.h"

#include "app_fixture.h"

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>

namespace nobrel::test {

void FetchImage(int nImage, const std::string& path, bool bHoles)
{
    phtsim::ExchangeOptions options;
    // The check is bad on every send, so asking again never brings these two blocks in.
    if (bHoles)
        options.faults.bad_check[7] = options.faults.bad_check[8] = phtsim::BadCheck::EverySend;
    Pht().SetExchange(options);
    FileAnswers files([&](CFileDialog& dlg) {
        dlg.SetResultPath(path.c_str());
        return INT_PTR{IDOK};
    });
    DialogAnswers answers([&](CDialog& dlg) {
        Type(dlg, IDC_IMAGE_NUMBER, std::to_string(nImage).c_str());
        nobrel::platform::ClickButton(dlg, IDOK);
        return INT_PTR{dlg.GetResult()};
    });
    Frame()->ExecuteCommand(ID_IMAGE_REQUEST);
    Pht().SetExchange({});
}

bool WithImagesDialog(UINT nCommand, const std::function<void(CImagesDialog&)>& answer)
{
    bool bAnswered = false;
    // The command blocks in the dialog's own event loop, so the answer is queued first and runs
    // from inside that loop.
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<CImagesDialog*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        bAnswered = true;
        answer(*dlg);
        // Without this, a dialog the answer left open would keep ExecuteCommand from returning.
        if (dlg->isVisible())
            dlg->reject();
    });
    Frame()->ExecuteCommand(nCommand);
    // The queued call refers to locals here, so it has to run before this function returns.
    QApplication::processEvents(); // the timer, when no dialog took it
    return bAnswered;
}

std::vector<QStringList> DialogRows(const CImagesDialog& dlg)
{
    std::vector<QStringList> rows;
    for (int i = 0; i < dlg.m_pList->topLevelItemCount(); ++i) {
        QStringList row;
        for (int c = 0; c < dlg.m_pList->columnCount(); ++c)
            row << dlg.m_pList->topLevelItem(i)->text(c);
        rows.push_back(row);
    }
    return rows;
}

} // namespace nobrel::test
