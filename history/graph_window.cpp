/*
 * Builds the telemetry graph window and keeps its plot fed from one of two sources: the live
 * history, or a log file once one is loaded. Ticking a quantity, changing limits or switching
 * source ends in Rebuild, which hands the plot its samples, lines, units and bands afresh. Reading
 * a log and writing a CSV share a single job slot: StartJob launches the work, a timer polls it,
 * and EndJob runs the follow-up in the window's own thread. The plot keeps a pointer to the
 * samples, so whoever replaces the source must call SetSamples again.
 */
#include "graph_window.h"

#include "background_job.h"
#include "history_csv.h"
#include "limits_dialog.h"
#include "tlm_load.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace nobrel::history {

namespace {

constexpr int kPollMilliseconds = 50;
// Resolution of the progress bar: a job fraction of 0.25 shows as 250.
constexpr int kProgressSteps = 1000;

// A single bound is enough to earn bands; with none, Rebuild leaves the band list empty.
bool HasBounds(const Limits& l)
{
    return l.alarmLow || l.warnLow || l.warnHigh || l.alarmHigh;
}

// A label X with unit V gives "X [V]"; without a unit the label stands alone, so no empty brackets
// appear.
QString SeriesName(int q)
{
    const QString unit = QString::fromUtf8(Info(q).unit);
    const QString label = QString::fromUtf8(Info(q).label);
    return unit.isEmpty() ? label : QStringLiteral("%1 [%2]").arg(label, unit);
}

// The style's check boxes can all but vanish on a dark palette: each is drawn
// again in the palette's text colour on its base.
class CheckDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The style draws the whole row first; the box below is painted over its indicator.
        QStyledItemDelegate::paint(p, option, index);
        QStyleOptionViewItem opt(option);
        // The option handed in lacks the item's own data. This fills the copy with the check state
        // and features tested below.
        initStyleOption(&opt, index);
        if (!(opt.features & QStyleOptionViewItem::HasCheckIndicator))
            return;
        const QWidget* widget = opt.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        // The inset keeps the strokes inside the style's rectangle: a pen 1.2 wide reaches 0.6
        // beyond the line.
        const QRectF box = QRectF(style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget))
                               .adjusted(1.5, 1.5, -1.5, -1.5);
        const QColor text = opt.palette.color(QPalette::Text);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(text, 1.2));
        p->setBrush(opt.palette.color(QPalette::Base));
        p->drawRect(box);
        if (opt.checkState == Qt::Checked) {
            p->setPen(QPen(text, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // Fractions of the box, so the tick scales with the style: in a box 10 by 10 at the
            // origin the points are (2, 5.5), (4.2, 7.8) and (8, 2.5).
            const QPointF tick[] = {{box.left() + box.width() * 0.2, box.top() + box.height() * 0.55},
                                    {box.left() + box.width() * 0.42, box.top() + box.height() * 0.78},
                                    {box.left() + box.width() * 0.8, box.top() + box.height() * 0.25}};
            p->drawPolyline(tick, 3);
        }
        // The view goes on using this painter, so pen, brush and antialiasing must not leak into
        // what it draws next.
        p->restore();
    }
};

// Only exactly 1 takes the singular; 0 gives the plural, as in "0 samples".
QString Plural(std::int64_t n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString LoadStatus(const QString& strPath, const TlmReadStats& stats, std::size_t nCapacity)
{
    QString text = QStringLiteral("%1: %2, %3")
                       .arg(QFileInfo(strPath).fileName(), Plural(stats.nSamples, "sample", "samples"),
                            Plural(stats.nSkipped, "line skipped", "lines skipped"));
    if (stats.nSkipped > 0)
        text += QStringLiteral(" (the first is line %1)").arg(stats.nFirstSkippedLine);
    // The count covers the samples read, which can exceed what the columns hold; the user is then
    // told that older ones are left out.
    if (static_cast<std::uint64_t>(stats.nSamples) > nCapacity)
        text += QStringLiteral("; the newest %1 are shown").arg(nCapacity);
    return text;
}

} // namespace

// The widgets are created without a parent; the splitter and the status bar take ownership as they
// are added. A null live history is allowed, and Source then falls back to the empty set.
GraphWindow::GraphWindow(TelemetryHistory* pLive, const LimitsTable& limits, QWidget* parent)
    : QMainWindow(parent), m_pLive(pLive), m_limits(limits), m_pList(new QListWidget), m_pPlot(new PlotView),
      m_pStatus(new QLabel), m_pProgress(new QProgressBar), m_pCancel(new QPushButton(tr("Cancel")))
{
    setWindowTitle(tr("Telemetry Graphs"));
    auto* splitter = new QSplitter;
    splitter->addWidget(m_pList);
    splitter->addWidget(m_pPlot);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);
    statusBar()->addWidget(m_pStatus, 1);
    m_pProgress->setRange(0, kProgressSteps);
    m_pProgress->setMaximumWidth(200);
    statusBar()->addPermanentWidget(m_pProgress);
    statusBar()->addPermanentWidget(m_pCancel);
    m_pProgress->hide();
    m_pCancel->hide();
    connect(m_pCancel, &QPushButton::clicked, this, &GraphWindow::Cancel);
    m_jobTimer.setInterval(kPollMilliseconds);
    connect(&m_jobTimer, &QTimer::timeout, this, &GraphWindow::PollJob);
    BuildMenus();
    BuildQuantityList();

    if (m_pLive) {
        connect(m_pLive, &TelemetryHistory::Appended, this, &GraphWindow::OnLiveAppended);
        connect(m_pLive, &TelemetryHistory::Reset, this, &GraphWindow::OnLiveReset);
        // The plot may still point at the samples of the history being deleted, so it is moved to
        // the empty set. With a log shown the plot points elsewhere and is left alone.
        connect(m_pLive, &QObject::destroyed, this, [this] {
            if (IsLive())
                m_pPlot->SetSamples(&m_none);
        });
    }
    resize(1000, 600);
    Rebuild();
}

// Defined here because the header only forward-declares BackgroundJob, and the unique_ptr needs
// the complete type to delete it.
GraphWindow::~GraphWindow() = default;

void GraphWindow::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    // Opening and exporting need the job slot, so both are greyed while it is taken. Show Live
    // stays enabled because it cancels a running load itself.
    m_jobBlocked.push_back(file->addAction(tr("&Open Log..."), QKeySequence::Open, this, &GraphWindow::AskOpenLog));
    file->addAction(tr("Show &Live"), this, &GraphWindow::ShowLive);
    file->addSeparator();
    file->addAction(tr("Save Plot as &PNG..."), this, &GraphWindow::AskSavePng);
    m_jobBlocked.push_back(file->addAction(tr("&Export CSV..."), this, &GraphWindow::AskExportCsv));
    file->addSeparator();
    file->addAction(tr("&Close"), QKeySequence::Close, this, &QWidget::close);
    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->addAction(tr("Zoom &In"), QKeySequence::ZoomIn, this, [this] { m_pPlot->Zoom(1.25); });
    // The reciprocal of the zoom-in factor: 1.25 times 0.8 is 1, so one step out undoes one step
    // in.
    view->addAction(tr("Zoom &Out"), QKeySequence::ZoomOut, this, [this] { m_pPlot->Zoom(1 / 1.25); });
    view->addAction(tr("&Reset Zoom"), QKeySequence(Qt::CTRL | Qt::Key_0), this, &GraphWindow::ResetZoom);
    view->addSeparator();
    view->addAction(tr("&Limits..."), this, &GraphWindow::EditLimits);
}

// Row number and quantity number are the same here; Ticked and SetTicked rely on that, so rows
// must not be sorted or skipped.
void GraphWindow::BuildQuantityList()
{
    m_pList->setItemDelegate(new CheckDelegate(m_pList));
    for (int q = 0; q < kQuantityCount; ++q) {
        auto* item = new QListWidgetItem(QString::fromUtf8(Info(q).label), m_pList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(q == kMainVoltage ? Qt::Checked : Qt::Unchecked);
    }
    // Connected only after all rows exist: setCheckState would otherwise trigger Rebuild, and
    // Ticked would dereference rows not yet added.
    connect(m_pList, &QListWidget::itemChanged, this, &GraphWindow::Rebuild);
}

// A loaded log takes precedence over the live history. The reference lasts only as long as that
// source, so it must not be kept across a switch.
const SampleColumns& GraphWindow::Source() const
{
    if (m_pFile)
        return *m_pFile;
    return m_pLive ? m_pLive->Samples() : m_none;
}

// Callers check IsBusy first, as there is only one slot. The work runs in the job's thread and
// must not touch the window; done runs later in the window's thread and may.
void GraphWindow::StartJob(std::function<void(JobControl&)> work, std::function<void(const BackgroundJob&)> done,
                           const QString& strStatus)
{
    // Even work that ends at once cannot miss its follow-up: completion is noticed only by the
    // timer in this thread, after m_jobDone is set.
    m_pJob = std::make_unique<BackgroundJob>(std::move(work));
    m_jobDone = std::move(done);
    m_pStatus->setText(strStatus);
    m_pProgress->setValue(0);
    m_pProgress->show();
    m_pCancel->show();
    for (QAction* action : m_jobBlocked)
        action->setEnabled(false);
    m_jobTimer.start();
}

void GraphWindow::PollJob()
{
    if (!m_pJob)
        return;
    // While the total is unknown the fraction is 0, and the bar stays empty.
    m_pProgress->setValue(static_cast<int>(m_pJob->Fraction() * kProgressSteps));
    if (m_pJob->IsDone())
        EndJob();
}

void GraphWindow::EndJob()
{
    m_jobTimer.stop();
    // Job and follow-up move into locals, so IsBusy is already false when done runs. Rebuild can
    // then update the status text, and a JobEnded handler can start another job. The finished job
    // lives until this method returns.
    const std::unique_ptr<BackgroundJob> job = std::move(m_pJob);
    const auto done = std::move(m_jobDone);
    // A moved-from std::function has an unspecified state, so it is cleared explicitly.
    m_jobDone = nullptr;
    m_bLoading = false;
    m_pProgress->hide();
    m_pCancel->hide();
    for (QAction* action : m_jobBlocked)
        action->setEnabled(true);
    done(*job);
    emit JobEnded();
}

// Only raises a flag. The job still ends through PollJob and EndJob, and its follow-up sees the
// outcome.
void GraphWindow::Cancel()
{
    if (m_pJob)
        m_pJob->Cancel();
}

bool GraphWindow::OpenLog(const QString& strPath)
{
    if (IsBusy())
        return false;
    // Opened once here so that an unreadable path is reported at once, without a job; the isFile
    // test also turns away folders.
    QFile probe(strPath);
    if (!QFileInfo(strPath).isFile() || !probe.open(QIODevice::ReadOnly)) {
        m_pStatus->setText(tr("Cannot read %1").arg(Native(strPath)));
        return false;
    }
    probe.close();
    // Shared by the work, which fills it, and the follow-up, which reads it only after IsDone has
    // returned true.
    auto result = std::make_shared<std::optional<TlmLoad>>();
    m_bLoading = true;
    // The plausible ranges are copied out now, so that the thread never reads m_limits while the
    // window may change it.
    StartJob([result, strPath, plausible = PlausibleOf(m_limits)](
                 JobControl& c) { *result = LoadTlmFile(strPath, kFileCapacity, &c, plausible); },
             [this, result, strPath](const BackgroundJob& job) {
                 if (job.Failed())
                     m_strFileStatus = tr("Not enough memory to read %1").arg(Native(strPath));
                 else if (!*result)
                     m_strFileStatus = tr("Cannot read %1").arg(Native(strPath));
                 else if ((*result)->stats.bCancelled)
                     m_strFileStatus = tr("Reading %1 cancelled").arg(Native(strPath));
                 // Without a complete read the source shown before stays in place; only the status
                 // text changes.
                 if (job.Failed() || !*result || (*result)->stats.bCancelled) {
                     m_pStatus->setText(m_strFileStatus);
                     return;
                 }
                 // Releases the log shown before, to which the plot may still point; SetSamples
                 // below must follow before anything is painted.
                 m_pFile = std::make_shared<SampleColumns>(std::move((*result)->samples));
                 m_pFile->SetPlausible(PlausibleOf(m_limits)); // the limits may have changed meanwhile
                 m_pPlot->SetSamples(m_pFile.get());
                 m_strFileStatus = LoadStatus(strPath, (*result)->stats, kFileCapacity);
                 m_pPlot->ResetZoom();
                 Rebuild();
             },
             tr("Reading %1...").arg(Native(strPath)));
    return true;
}

// Cancels a load but lets an export go on, as that holds its own share of the samples. The log is
// dropped first, so that Source then yields the live history.
void GraphWindow::ShowLive()
{
    if (m_bLoading)
        Cancel();
    m_pFile.reset();
    m_pPlot->SetSamples(&Source());
    m_pPlot->ResetZoom();
    Rebuild();
}

void GraphWindow::closeEvent(QCloseEvent* e)
{
    // A log half read is of no use to a closed window; a CSV being written still is.
    if (m_bLoading)
        Cancel();
    QMainWindow::closeEvent(e);
}

// Does not emit LimitsEdited, which is left to EditLimits, so an owner may call this in answer to
// that signal without a loop.
void GraphWindow::SetLimits(const LimitsTable& limits)
{
    m_limits = limits;
    // An export that reads the file meanwhile reads only the values, which stay.
    if (m_pFile)
        m_pFile->SetPlausible(PlausibleOf(m_limits));
    Rebuild();
}

// The quantity must be a valid row, as item gives null for others. A changed tick reaches Rebuild
// through itemChanged.
void GraphWindow::SetTicked(int nQuantity, bool bTicked)
{
    m_pList->item(nQuantity)->setCheckState(bTicked ? Qt::Checked : Qt::Unchecked);
}

// Ascending by quantity, whatever the order of ticking; plot lines and the list given to the CSV
// writer follow it.
std::vector<int> GraphWindow::Ticked() const
{
    std::vector<int> ticked;
    for (int q = 0; q < kQuantityCount; ++q)
        if (m_pList->item(q)->checkState() == Qt::Checked)
            ticked.push_back(q);
    return ticked;
}

QString GraphWindow::StatusText() const
{
    return m_pStatus->text();
}

// Grabs the plot widget as it stands, with its present size and zoom. The format is PNG whatever
// extension the path has.
bool GraphWindow::SavePng(const QString& strPath) const
{
    return m_pPlot->grab().save(strPath, "PNG");
}

bool GraphWindow::ExportCsv(const QString& strPath)
{
    if (IsBusy())
        return false;
    // A file shown stays as it is; the live history is copied, as it grows meanwhile.
    std::shared_ptr<const SampleColumns> samples = m_pFile ? m_pFile : std::make_shared<const SampleColumns>(Source());
    // Starts as failed, so that work which ends early by an exception does not read as a success.
    auto result = std::make_shared<CsvResult>(CsvResult::Failed);
    // Capturing the samples keeps a log alive even if the user switches to live meanwhile; the
    // ticks are those at the start.
    StartJob([samples, result, strPath,
              ticked = Ticked()](JobControl& c) { *result = WriteHistoryCsv(strPath, *samples, ticked, &c); },
             [this, samples, result, strPath](const BackgroundJob& job) {
                 if (job.Failed() || *result == CsvResult::Failed)
                     m_pStatus->setText(tr("Cannot write %1").arg(Native(strPath)));
                 else if (*result == CsvResult::Cancelled)
                     m_pStatus->setText(tr("Export to %1 cancelled").arg(Native(strPath)));
                 else
                     m_pStatus->setText(
                         tr("%1 written to %2")
                             .arg(Plural(static_cast<std::int64_t>(samples->Size()), "row", "rows"), Native(strPath)));
             },
             tr("Writing %1...").arg(Native(strPath)));
    return true;
}

// Gives quantities with the same unit one axis. Ticked quantities in V, A and V yield the units V
// and A and the axis numbers 0, 1 and 0. Those without a unit share one axis, titled with their
// labels joined by commas.
void GraphWindow::Rebuild()
{
    std::vector<QString> units;
    std::vector<QString> titles; // the unit, or for none the names of its quantities
    std::vector<PlotView::Line> lines;
    for (int q : Ticked()) {
        const QString unit = QString::fromUtf8(Info(q).unit);
        const QString label = QString::fromUtf8(Info(q).label);
        auto found = std::find(units.begin(), units.end(), unit);
        if (found == units.end()) {
            // Units and titles grow together, so one index serves both; insert returns the new
            // position, which keeps found valid below.
            found = units.insert(units.end(), unit);
            titles.push_back(unit.isEmpty() ? label : unit);
        } else if (unit.isEmpty()) {
            titles[static_cast<std::size_t>(found - units.begin())] += QStringLiteral(", ") + label;
        }
        const Limits& limits = m_limits[static_cast<std::size_t>(q)];
        std::vector<Band> bands;
        // The bands span the whole double range, so they do not depend on the zoom. The namespace
        // is spelled out because the member Bands would hide the free function.
        if (HasBounds(limits))
            bands = history::Bands(limits, std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
        lines.push_back({q, static_cast<std::size_t>(found - units.begin()), SeriesName(q), std::move(bands)});
    }
    m_pPlot->SetSamples(&Source());
    m_pPlot->SetLines(std::move(lines), std::move(titles));
    // While a job runs, the status line belongs to its message.
    if (!IsBusy())
        ShowSourceStatus();
}

std::vector<Band> GraphWindow::Bands(int nQuantity) const
{
    for (const PlotView::Line& line : m_pPlot->Lines())
        if (line.nQuantity == nQuantity)
            return line.bands;
    return {};
}

void GraphWindow::ShowSourceStatus()
{
    m_pStatus->setText(IsLive()
                           ? tr("Live: %1").arg(Plural(static_cast<std::int64_t>(Source().Size()), "sample", "samples"))
                           : m_strFileStatus);
}

// With a log shown nothing is redrawn; the history keeps its samples, and ShowLive picks them up
// later.
void GraphWindow::OnLiveAppended()
{
    if (!IsLive())
        return;
    m_pPlot->SamplesChanged();
    if (!IsBusy())
        ShowSourceStatus();
}

void GraphWindow::OnLiveReset()
{
    if (IsLive())
        m_pPlot->SamplesChanged();
}

void GraphWindow::AskOpenLog()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open Telemetry Log"), QString(),
                                                      tr("Telemetry logs (*.tlm);;All files (*)"));
    if (!path.isEmpty())
        OpenLog(path);
}

void GraphWindow::AskSavePng()
{
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Save Plot as PNG"), QStringLiteral("telemetry.png"), tr("PNG (*.png)"));
    if (!path.isEmpty() && !SavePng(path))
        m_pStatus->setText(tr("Cannot write %1").arg(Native(path)));
}

void GraphWindow::AskExportCsv()
{
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Export CSV"), QStringLiteral("telemetry.csv"), tr("CSV (*.csv)"));
    if (!path.isEmpty())
        ExportCsv(path);
}

void GraphWindow::EditLimits()
{
    LimitsDialog dlg(m_limits, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Applied before the signal, so that listeners find the window already showing the new ranges.
    SetLimits(dlg.EditedLimits());
    emit LimitsEdited(m_limits);
}

} // namespace nobrel::history
