/*
 * Shows the latest value of each quantity with its level and the time that level began, above it
 * optional link and pass rows and a note on how old the data is. New samples from the history go
 * through the tracker, and ShowAll then repaints the table from the tracker's states. Changed
 * limits or a reset history replay all samples held, since levels depend on both. Ageing raises no
 * signal of its own, so Refresh has to be called as time passes.
 */
#include "health_panel.h"

#include "log_clock.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QTimeZone>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <ctime>

namespace nobrel::history {

namespace {

enum Column { kNameColumn, kValueColumn, kSinceColumn, kColumnCount };

// A section of label and value rows, as tall as its rows.
void SetUpRows(QTreeWidget* pList, const QString& title)
{
    pList->setColumnCount(2);
    pList->setHeaderLabels({title, QString()});
    pList->setRootIsDecorated(false);
    pList->setSelectionMode(QAbstractItemView::NoSelection);
    pList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    pList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the policy below and no scroll bar, the list asks for the height of its rows and takes
    // no more.
    pList->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    pList->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

// Sets the rows, touching only those that changed.
void ShowRows(QTreeWidget* pList, const std::vector<std::pair<QString, QString>>& rows)
{
    const int n = static_cast<int>(rows.size());
    // Surplus rows go from the end. Taking an item hands its ownership back, hence the delete.
    while (pList->topLevelItemCount() > n)
        delete pList->takeTopLevelItem(pList->topLevelItemCount() - 1);
    while (pList->topLevelItemCount() < n)
        pList->addTopLevelItem(new QTreeWidgetItem);
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* item = pList->topLevelItem(i);
        const auto& [label, value] = rows[static_cast<std::size_t>(i)];
        if (item->text(0) != label)
            item->setText(0, label);
        if (item->text(1) != value) {
            item->setText(1, value);
            item->setToolTip(1, value);
        }
    }
    // A section without rows disappears altogether, header included.
    pList->setVisible(n > 0);
}

} // namespace

// Expects samples in time order. If a quantity is green at 100 and 110 and red at 120, its since
// is 100 for the first two and 120 after the third.
void HealthTracker::Update(const TlmSample& sample, const LimitsTable& limits)
{
    for (std::size_t q = 0; q < m_states.size(); ++q) {
        HealthState& state = m_states[q];
        state.value = ValueOf(sample, static_cast<int>(q));
        const Level level = HealthOf(limits[q], state.value);
        // The second test gives the first sample a start time even when its level equals the
        // initial one.
        if (level != state.level || !state.since) {
            state.level = level;
            state.since = sample.utc;
        }
    }
}

HealthPanel::HealthPanel(TelemetryHistory* pHistory, const LimitsTable& limits, QWidget* parent)
    : QWidget(parent), m_pHistory(pHistory), m_limits(limits), m_clock([] { return std::int64_t{std::time(nullptr)}; }),
      m_pLink(new QTreeWidget(this)), m_pPass(new QTreeWidget(this)), m_pAge(new QLabel(this)),
      m_pList(new QTreeWidget(this))
{
    SetUpRows(m_pLink, tr("Link"));
    SetUpRows(m_pPass, tr("Pass"));
    // Wide enough for the usual rows; a longer value (a cause, a by-id path) has its tooltip.
    const QFontMetrics metrics(m_pLink->font());
    m_pLink->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("Frames dropped as oversized")) +
                             metrics.horizontalAdvance(QStringLiteral("waiting for the device since 00:00:00 UTC")) +
                             4 * metrics.averageCharWidth());
    m_pLink->hide();
    m_pPass->hide();
    m_pList->setColumnCount(kColumnCount);
    m_pList->setHeaderLabels({tr("Quantity"), tr("Latest"), tr("Since (UTC)")});
    m_pList->setRootIsDecorated(false);
    m_pList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // One row per quantity in numeric order; ShowAll finds the rows by that index.
    for (int q = 0; q < kQuantityCount; ++q)
        m_pList->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromUtf8(Info(q).label)}));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pAge->setForegroundRole(QPalette::PlaceholderText);
    m_pAge->setContentsMargins(4, 2, 4, 2);
    m_pAge->hide();
    layout->addWidget(m_pLink);
    layout->addWidget(m_pPass);
    layout->addWidget(m_pAge);
    layout->addWidget(m_pList, 1);
    if (m_pHistory) {
        connect(m_pHistory, &TelemetryHistory::Appended, this, &HealthPanel::OnAppended);
        connect(m_pHistory, &TelemetryHistory::Reset, this, &HealthPanel::Rescan);
    }
    // Takes in whatever the history already held before the signals were connected.
    Rescan();
}

void HealthPanel::SetClock(Clock clock)
{
    m_clock = std::move(clock);
    Refresh();
}

void HealthPanel::Refresh()
{
    ShowPass();
    // Repaints the table when staleness no longer matches the label or the age text has moved on;
    // otherwise the rows are left as they are.
    if (Stale() != m_pAge->isVisible() || (Stale() && m_pAge->text() != AsOf()))
        ShowAll();
}

// An age of exactly kStaleSeconds still counts as fresh, and a panel that has heard nothing is not
// stale.
bool HealthPanel::Stale() const
{
    return m_heard && m_clock() - *m_heard > kStaleSeconds;
}

// The time of day alone while it is today's.
QString HealthPanel::AsOf() const
{
    // Needs m_heard to be set; callers make sure by asking Stale first. The clock is read once, so
    // the date comparison and the age agree.
    const std::int64_t now = m_clock();
    QString when = IsoUtc(*m_heard);
    // The first ten characters are compared as the date; when they match, mid(11) drops them and
    // the separator, leaving the time.
    if (when.left(10) == IsoUtc(now).left(10))
        when = when.mid(11);
    return tr("as of %1 (%2 ago)").arg(when, AgeText(now - *m_heard));
}

void HealthPanel::SetLimits(const LimitsTable& limits)
{
    m_limits = limits;
    // Both the levels and their start times depend on the limits, so the samples are judged again
    // from the oldest.
    Rescan();
}

// Each level keeps its hue on either desktop: pale behind dark text on a
// light one, deep behind light text on a dark one.
QColor HealthPanel::Colour(Level level, bool bDark)
{
    switch (level) {
    case Level::Green:
        return bDark ? QColor(0x1e, 0x4d, 0x2b) : QColor(0xc6, 0xef, 0xce);
    case Level::Amber:
        return bDark ? QColor(0x6b, 0x4a, 0x00) : QColor(0xff, 0xdd, 0x80);
    case Level::Red:
        return bDark ? QColor(0x7a, 0x1c, 0x1c) : QColor(0xff, 0x9c, 0x9c);
    case Level::Suspect:
        return bDark ? QColor(0x45, 0x3a, 0x66) : QColor(0xd9, 0xd2, 0xe9);
    case Level::Unknown:
        break;
    }
    // An invalid colour stands for no colour; ShowAll turns it into an empty brush, which leaves
    // the cell to the palette.
    return {};
}

QColor HealthPanel::TextColour(Level level, bool bDark)
{
    if (level == Level::Unknown)
        return {};
    return bDark ? QColor(0xf2, 0xf2, 0xf2) : QColor(0x1a, 0x1a, 0x1a);
}

// Judged from the palette itself: a base darker than its text means a dark desktop.
bool HealthPanel::IsDark(const QPalette& palette)
{
    return palette.color(QPalette::Base).lightness() < palette.color(QPalette::Text).lightness();
}

void HealthPanel::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // ShowAll dereferences every row, so an event that arrives before the constructor has added
    // them all is passed over.
    if ((e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) &&
        m_pList->topLevelItemCount() == kQuantityCount)
        ShowAll();
}

void HealthPanel::SetLinkRows(const std::vector<std::pair<QString, QString>>& rows)
{
    ShowRows(m_pLink, rows);
}

void HealthPanel::SetSky(std::optional<orbit::Sky> sky, const QString& note)
{
    m_sky.SetSky(std::move(sky));
    m_strSkyNote = note;
    ShowPass();
}

// With elements, the note's lines join the warnings, one row each. Without them the note stands
// alone as the state, and with neither the section is hidden.
void HealthPanel::ShowPass()
{
    std::vector<std::pair<QString, QString>> rows;
    const double now = static_cast<double>(m_clock());
    if (const auto& sky = m_sky.Sky()) {
        rows.emplace_back(tr("Now"), orbit::PassStateText(m_sky.StateAt(now), now));
        rows.emplace_back(tr("Elements"), ElementsLine(sky->elements, now));
        QStringList warnings =
            orbit::ElementsWarnings(sky->elements, QDateTime::fromSecsSinceEpoch(m_clock(), QTimeZone::utc()));
        if (!m_strSkyNote.isEmpty())
            warnings += m_strSkyNote.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& warning : warnings)
            rows.emplace_back(tr("Warning"), warning);
    } else if (!m_strSkyNote.isEmpty()) {
        rows.emplace_back(tr("Now"), m_strSkyNote);
    }
    ShowRows(m_pPass, rows);
}

void HealthPanel::Rescan()
{
    m_tracker.Reset();
    if (m_pHistory)
        for (std::size_t i = 0; i < m_pHistory->Samples().Size(); ++i)
            m_tracker.Update(m_pHistory->Samples().At(i), m_limits);
    // A replay is no new data, so an arrival time already known is kept; changing limits does not
    // make old values look fresh.
    if (!m_pHistory || m_pHistory->Samples().Empty())
        m_heard.reset();
    else if (!m_heard)
        m_heard = m_pHistory->Samples().Back().utc; // came before the panel: its own time is all there is
    ShowAll();
}

void HealthPanel::OnAppended()
{
    if (m_pHistory->Samples().Empty())
        return;
    m_tracker.Update(m_pHistory->Samples().Back(), m_limits);
    // Arrival by the panel's clock rather than the sample's own time, so staleness measures
    // silence since the last sample.
    m_heard = m_clock();
    ShowAll();
}

void HealthPanel::ShowAll()
{
    const bool bDark = IsDark(palette()); // the list takes it after the panel
    const bool bStale = Stale();
    const QString asOf = bStale ? AsOf() : QString();
    m_pAge->setText(asOf);
    m_pAge->setVisible(bStale);
    for (int q = 0; q < kQuantityCount; ++q) {
        const HealthState& state = m_tracker.State(q);
        QTreeWidgetItem* item = m_pList->topLevelItem(q);
        QString value = FormatValue(q, state.value);
        if (state.level == Level::Suspect)
            value += tr(" (suspect)");
        item->setText(kValueColumn, value);
        item->setText(kSinceColumn, state.since ? IsoUtc(*state.since) : QString());
        // A stale value keeps no level colour: it says nothing of now.
        const QColor colour = bStale ? QColor() : Colour(state.level, bDark);
        const QColor text =
            bStale ? palette().color(QPalette::Disabled, QPalette::Text) : TextColour(state.level, bDark);
        // Empty while the data is fresh, which also clears the tooltip left from a stale spell.
        item->setToolTip(kValueColumn, asOf);
        for (int c = 0; c < kColumnCount; ++c) {
            // An empty brush removes the colour set earlier, when a level turns unknown or the
            // data goes stale.
            item->setBackground(c, colour.isValid() ? QBrush(colour) : QBrush());
            item->setForeground(c, text.isValid() ? QBrush(text) : QBrush());
        }
    }
}

} // namespace nobrel::history
