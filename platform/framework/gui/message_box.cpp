/*
 * Shows a message box request through QMessageBox, turning its icon and button bits into Qt's and
 * the pressed button back into an ID code.
 */
#include "app.h"
#include "wnd_private.h"

#include <QMessageBox>

namespace nobrel::platform {

int ShowQtMessageBox(const MessageBoxRequest& request)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (request.type & MB_ICONMASK) {
    case MB_ICONHAND:
        icon = QMessageBox::Critical;
        break;
    case MB_ICONQUESTION:
        icon = QMessageBox::Question;
        break;
    case MB_ICONEXCLAMATION:
        icon = QMessageBox::Warning;
        break;
    case MB_ICONINFORMATION:
        icon = QMessageBox::Information;
        break;
    default:
        break;
    }
    // A type not listed below keeps the single Ok button.
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (request.type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case MB_YESNOCANCEL:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    case MB_YESNO:
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    default:
        break;
    }
    QMessageBox box(icon, QString::fromStdString(request.caption), QString::fromStdString(request.text), buttons);
    // Otherwise Qt might take text that contains tags for rich text and hide part of it.
    box.setTextFormat(Qt::PlainText);
    switch (box.exec()) {
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    // Covers Ok, which is also what Qt reports when a box with that button alone is dismissed with
    // Escape.
    default:
        return IDOK;
    }
}

} // namespace nobrel::platform
