/*
 * Shows the coming passes in a table, the current state as text above it and a sky plot beside it.
 * A new sky, a new clock, showing the window and a one-second timer all end in Refresh, which
 * works everything out anew from the clock. The timer runs only while the window is shown. The
 * table is rebuilt only when its passes differ from those last filled in, which m_shown remembers.
 */
#include "passes_window.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cmath>
#include <ctime>

namespace nobrel::history {

namespace {

// Rounds to the nearest second rather than cutting the fraction off.
QString UtcText(double unixTime)
{
    return QDateTime::fromSecsSinceEpoch(std::llround(unixTime), QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss'Z'"));
}

QString DegreesText(double degrees, int decimals)
{
    return QStringLiteral("%1°").arg(degrees, 0, 'f', decimals);
}

// Compares rise and set times exactly, and lists of different length differ. The other columns are
// not looked at, so a change of elements must clear m_shown.
bool SamePasses(const std::vector<orbit::Pass>& a, const std::vector<orbit::Pass>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const orbit::Pass& x, const orbit::Pass& y) {
        return x.aosUnix == y.aosUnix && x.losUnix == y.losUnix;
    });
}

} // namespace

PassesWindow::PassesWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), m_clock([] { return std::int64_t{std::time(nullptr)}; }), m_pState(new QLabel(this)),
      m_pTable(new QTableWidget(0, kColumnCount, this)), m_pPlot(new SkyPlot(this))
{
    setWindowTitle(tr("Passes"));
    // The labels follow the order of the Column enum, as do the cells in FillTable.
    m_pTable->setHorizontalHeaderLabels({tr("AOS (UTC)"), tr("TCA (UTC)"), tr("LOS (UTC)"), tr("Max elevation"),
                                         tr("AOS azimuth"), tr("LOS azimuth"), tr("Duration")});
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->verticalHeader()->hide();
    m_pTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_pState->setContentsMargins(4, 2, 4, 2);
    m_pState->setWordWrap(true);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(m_pTable);
    split->addWidget(m_pPlot);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_pState);
    layout->addWidget(split, 1);
    resize(1280, 440); // the whole table beside the plot
    // Only sets the pace; showEvent starts the timer.
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] { Refresh(); });
    // Needs the label, table and plot to exist; with no sky yet, it shows "no elements".
    Refresh();
}

void PassesWindow::SetSky(std::optional<orbit::Sky> sky, const QString& note)
{
    m_sky.SetSky(std::move(sky));
    m_strNote = note;
    // Passes under new elements could keep their times yet differ in elevation or azimuth;
    // forgetting the old list makes FillTable write them again.
    m_shown.clear();
    Refresh();
}

// The clock must be callable: with a sky set, Refresh calls it at once.
void PassesWindow::SetClock(Clock clock)
{
    m_clock = std::move(clock);
    Refresh();
}

void PassesWindow::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The contents may be old after a time hidden, so they are renewed now and not a second later.
    Refresh();
    m_timer.start();
}

void PassesWindow::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    m_timer.stop();
}

void PassesWindow::Refresh()
{
    const auto& sky = m_sky.Sky();
    if (!sky) {
        // Without a sky the note is the reason and stands alone; with one it comes last, below the
        // elements' own warnings.
        m_pState->setText(m_strNote.isEmpty() ? tr("no elements") : m_strNote);
        FillTable({});
        m_pPlot->Show(nullptr, std::nullopt, std::nullopt);
        return;
    }
    const double now = static_cast<double>(m_clock());
    const orbit::PassState state = m_sky.StateAt(now);
    const QString text = orbit::PassStateText(state, now);
    const QDateTime at = QDateTime::fromSecsSinceEpoch(m_clock(), QTimeZone::utc());
    QStringList lines{text, tr("Elements: %1").arg(ElementsLine(sky->elements, now))};
    lines += orbit::ElementsWarnings(sky->elements, at);
    if (!m_strNote.isEmpty())
        lines += m_strNote;
    m_pState->setText(lines.join(QLatin1Char('\n')));
    // The span moves with the clock, so the list can change from one tick to the next without a
    // new sky.
    FillTable(m_sky.Between(now, now + kTableSeconds));
    // The satellite's place is passed only during a pass; before one, the plot gets the coming
    // pass alone.
    m_pPlot->Show(&*sky, state.pass, state.inPass ? std::optional(state.look) : std::nullopt);
}

void PassesWindow::FillTable(const std::vector<orbit::Pass>& passes)
{
    // Spares making seven new items per row every second. The row count matters after SetSky:
    // m_shown is then empty and would match an empty list while old rows still stand in the table.
    if (SamePasses(passes, m_shown) && m_pTable->rowCount() == static_cast<int>(passes.size()))
        return;
    m_shown = passes;
    m_pTable->setRowCount(static_cast<int>(passes.size()));
    for (int row = 0; row < m_pTable->rowCount(); ++row) {
        const orbit::Pass& p = passes[static_cast<std::size_t>(row)];
        const QString cells[kColumnCount] = {UtcText(p.aosUnix),
                                             UtcText(p.tcaUnix),
                                             UtcText(p.losUnix),
                                             DegreesText(p.maxElevationDeg, 1),
                                             DegreesText(p.aosAzimuthDeg, 0),
                                             DegreesText(p.losAzimuthDeg, 0),
                                             orbit::FormatCountdown(p.DurationSeconds())};
        // The table owns the new item and deletes the one it replaces.
        for (int c = 0; c < kColumnCount; ++c)
            m_pTable->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
}

} // namespace nobrel::history
