/*
 * Maps a window's single text onto the property that each kind of Qt widget shows, and finds child
 * widgets by control id. Reading and writing test the same classes, so both use the same property;
 * other widgets use their window title.
 */
#include "wnd_private.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace nobrel::platform {

QString WidgetText(QWidget* w)
{
    if (!w)
        return QString();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(w))
        return group->title();
    if (auto* text = qobject_cast<QPlainTextEdit*>(w))
        return text->toPlainText();
    return w->windowTitle();
}

void SetWidgetText(QWidget* w, const QString& text)
{
    if (!w)
        return;
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // A fixed list can only select an existing entry; findText gives -1 for unknown text,
        // which clears the selection.
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        plain->setPlainText(text);
    else
        w->setWindowTitle(text);
}

QWidget* FindChildById(QWidget* pParent, int nID)
{
    if (!pParent)
        return nullptr;
    // The search covers the whole subtree, so controls nested in other widgets are found too.
    const auto children = pParent->findChildren<QWidget*>();
    for (QWidget* child : children) {
        bool ok = false;
        const int id = child->property(kCtrlIdProperty).toInt(&ok);
        // A missing property converts to 0 with ok false; without that test, id 0 would match
        // children that have no id.
        if (ok && id == nID)
            return child;
    }
    return nullptr;
}

} // namespace nobrel::platform
