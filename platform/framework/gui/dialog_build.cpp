// Turning a dialog template into Qt widgets.
#include "dialog.h"
#include "dialog_private.h"
#include "wnd_private.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace nobrel::platform {

BaseUnits TemplateBaseUnits(const QFont& font)
{
    // The average width of the letters, as the classic dialog manager measures it.
    const QFontMetrics fm(font);
    const int cx = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The string has 52 letters, so cx / 26 is twice the average width, and adding 1 before
    // halving rounds to nearest. An advance of 312 gives 12, then 13 / 2 = 6; 338 gives 13, then
    // 14 / 2 = 7.
    return BaseUnits{(cx / 26 + 1) / 2, fm.height()};
}

QFont TemplateFont(const DialogTemplate& t)
{
    QFont font(ToQt(t.fontName && *t.fontName ? t.fontName : "MS Sans Serif"));
    font.setPointSize(t.pointSize > 0 ? t.pointSize : 8);
    return font;
}

namespace {

// The kinds that can hold the focus. BuildControls uses this for the focus policy, the tab order
// and the choice of a label's buddy, so the three stay in agreement.
bool Takes(const ControlTemplate& c)
{
    switch (c.kind) {
    case ControlKind::DefPushButton:
    case ControlKind::PushButton:
    case ControlKind::Edit:
    case ControlKind::ComboBox:
        return true;
    default:
        return false;
    }
}

QWidget* MakeButton(QWidget* dlg, const ControlTemplate& c)
{
    auto* button = new QPushButton(ToQt(c.text), dlg);
    button->setAutoDefault(true);
    button->setDefault(c.kind == ControlKind::DefPushButton);
    const int nID = c.nID;
    // The owner is looked up at click time because Build attaches the CDialog only after the
    // controls exist. The id is copied, so the lambda does not depend on the template reference,
    // and dlg as context ends the connection with the dialog.
    QObject::connect(button, &QPushButton::clicked, dlg, [dlg, nID] {
        if (CWnd* owner = OwnerOf(dlg))
            owner->SendMessage(WM_COMMAND, static_cast<WPARAM>(static_cast<WORD>(nID)));
    });
    return button;
}

QWidget* MakeStatic(QWidget* dlg, const ControlTemplate& c)
{
    auto* label = new QLabel(ToQt(c.text), dlg);
    // Keeps Qt from reading text that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    // The low four bits hold one static type, not separate flags, so they are compared as a whole
    // value.
    const DWORD align = c.style & 0xF;
    const bool centre = c.kind == ControlKind::StaticCenter || align == SS_CENTER;
    label->setAlignment((centre ? Qt::AlignHCenter : align == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    label->setWordWrap(align != SS_LEFTNOWORDWRAP);
    return label;
}

QWidget* MakeEdit(QWidget* dlg, const ControlTemplate& c)
{
    auto* edit = new QLineEdit(ToQt(c.text), dlg);
    const DWORD align = c.style & 0x3;
    edit->setAlignment(align == ES_CENTER ? Qt::AlignHCenter : align == ES_RIGHT ? Qt::AlignRight : Qt::AlignLeft);
    edit->setReadOnly((c.style & ES_READONLY) != 0);
    if (c.style & ES_PASSWORD)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QWidget* MakeCombo(QWidget* dlg, const ControlTemplate& c)
{
    auto* combo = new QComboBox(dlg);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr); // the edit field takes what is typed, nothing more
    QStringList items;
    // The list ends at a null pointer; a null list gives an empty combo box.
    for (const char* const* item = c.items; item && *item; ++item)
        items << ToQt(*item);
    // The stable sort keeps template order among entries that differ only in case.
    if (c.style & CBS_SORT)
        std::stable_sort(items.begin(), items.end(),
                         [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    combo->addItems(items);
    // Adding items selects the first one. The selection is cleared before the text is set, because
    // clearing it also empties the edit field.
    combo->setCurrentIndex(-1);
    combo->setEditText(ToQt(c.text));
    return combo;
}

QWidget* MakeProgress(QWidget* dlg)
{
    auto* bar = new QProgressBar(dlg);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

QWidget* MakeIcon(QWidget* dlg, const ControlTemplate& c)
{
    auto* label = new QLabel(dlg);
    const ResourceTable* table = AfxGetResources();
    // Text starting with ':' is taken as a Qt resource path; otherwise the application's icon from
    // the resource table is used. With neither, the label stays empty.
    const char* path = c.text && c.text[0] == ':' ? c.text : table ? table->iconPath : nullptr;
    if (path)
        label->setPixmap(QIcon(ToQt(path)).pixmap(32, 32));
    return label;
}

QWidget* MakeControl(QWidget* dlg, const ControlTemplate& c)
{
    switch (c.kind) {
    case ControlKind::DefPushButton:
    case ControlKind::PushButton:
        return MakeButton(dlg, c);
    case ControlKind::Static:
    case ControlKind::StaticCenter:
        return MakeStatic(dlg, c);
    case ControlKind::GroupBox: {
        auto* group = new QGroupBox(ToQt(c.text), dlg);
        // The box is a sibling of the controls it surrounds, not their parent, so it must let
        // mouse events pass through.
        group->setAttribute(Qt::WA_TransparentForMouseEvents);
        return group;
    }
    case ControlKind::Edit:
        return MakeEdit(dlg, c);
    case ControlKind::ComboBox:
        return MakeCombo(dlg, c);
    case ControlKind::Progress:
        return MakeProgress(dlg);
    case ControlKind::Icon:
        return MakeIcon(dlg, c);
    }
    // A kind outside the switch still yields a plain widget, so BuildControls can use the result
    // without a null check.
    return new QWidget(dlg);
}

QRect ControlRect(const ControlTemplate& c, const BaseUnits& u, QWidget* w)
{
    // Position and size are scaled separately and cut down: with base units 6 x 13, (7, 14, 50,
    // 14) becomes (10, 22, 75, 22).
    QRect r(c.x * u.x / 4, c.y * u.y / 8, c.cx * u.x / 4, c.cy * u.y / 8);
    if (c.kind == ControlKind::ComboBox)
        r.setHeight(w->sizeHint().height()); // the template's height is that of the drop-down list
    if (c.kind == ControlKind::Icon)
        r.setSize(QSize(32, 32));
    // A one-line label is never cut short: the font standing in for the
    // template's may be a little wider than it.
    auto* label = qobject_cast<QLabel*>(w);
    // One line means lower than two lines of text. With 13-pixel text and a vertical unit of 13,
    // height 8 gives 13 pixels and counts, while 16 gives 26 and keeps its wrapping. Wrapping goes
    // off first so that sizeHint() measures the text on a single line.
    if (label && c.cy * u.y / 8 < 2 * label->fontMetrics().height()) {
        label->setWordWrap(false);
        r.setWidth(std::max(r.width(), label->sizeHint().width()));
    }
    return r;
}

} // namespace

void BuildControls(QWidget* dlg, const DialogTemplate& t, const BaseUnits& units)
{
    // All controls are made before any are linked, since a label's buddy may come later in the
    // template. The pairs keep each widget beside its template entry.
    std::vector<std::pair<const ControlTemplate*, QWidget*>> made;
    for (int i = 0; t.controls && i < t.nControls; ++i) {
        const ControlTemplate& c = t.controls[i];
        QWidget* w = MakeControl(dlg, c);
        w->setProperty(kCtrlIdProperty, c.nID);
        w->setProperty(kStyleProperty, static_cast<uint>(c.style));
        // Replaces Qt's own default policy for each widget class, so only the kinds accepted by
        // Takes can be focused.
        w->setFocusPolicy(Takes(c) ? Qt::StrongFocus : Qt::NoFocus);
        w->setGeometry(ControlRect(c, units, w));
        if (c.style & WS_DISABLED)
            w->setEnabled(false);
        made.emplace_back(&c, w);
    }
    QWidget* previous = nullptr;
    for (std::size_t i = 0; i < made.size(); ++i) {
        auto [c, w] = made[i];
        if (c->kind == ControlKind::GroupBox)
            w->lower(); // a frame drawn under the controls it surrounds
        if (Takes(*c)) {
            // Each focusable control is chained to the one before it, which makes the tab order
            // follow the template whatever lies between them.
            if (previous)
                QWidget::setTabOrder(previous, w);
            previous = w;
        }
        // A label's mnemonic moves the focus to the next control that takes it,
        // searching on from the start as the dialog's tab order does.
        auto* label = qobject_cast<QLabel*>(w);
        if (label && !(c->style & SS_NOPREFIX) && label->text().contains(QLatin1Char('&')))
            for (std::size_t k = 1; k < made.size(); ++k) {
                // Starts after the label and wraps round: with 5 controls and the label at 3, the
                // order is 4, 0, 1, 2. The label itself is never tried.
                const std::size_t j = (i + k) % made.size();
                if (Takes(*made[j].first)) {
                    label->setBuddy(made[j].second);
                    break;
                }
            }
    }
}

} // namespace nobrel::platform
