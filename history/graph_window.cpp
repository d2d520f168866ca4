#include "graph_window.h"

#include "history_csv.h"
#include "limits_dialog.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QListWidget>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace nobrel::history {

namespace {

constexpr qreal kZoomStep = 1.25;

// Rubber band and wheel zoom, panning by dragging with the middle button (or
// with Ctrl held) and by the arrow keys.
class PanZoomChartView : public QChartView {
public:
    PanZoomChartView(QChart* pChart, QWidget* parent) : QChartView(pChart, parent)
    {
        setRubberBand(QChartView::RectangleRubberBand);
        setRenderHint(QPainter::Antialiasing);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void wheelEvent(QWheelEvent* e) override
    {
        const int delta = e->angleDelta().y();
        if (delta != 0)
            chart()->zoom(delta > 0 ? kZoomStep : 1 / kZoomStep);
        e->accept();
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        const bool pan = e->button() == Qt::MiddleButton ||
                         (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ControlModifier));
        if (!pan)
            return QChartView::mousePressEvent(e);
        m_bPanning = true;
        m_panFrom = e->position();
        e->accept();
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!m_bPanning)
            return QChartView::mouseMoveEvent(e);
        const QPointF d = e->position() - m_panFrom;
        m_panFrom = e->position();
        chart()->scroll(-d.x(), d.y());
        e->accept();
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (!m_bPanning)
            return QChartView::mouseReleaseEvent(e);
        m_bPanning = false;
        e->accept();
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        const QRectF area = chart()->plotArea();
        switch (e->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            return chart()->zoom(kZoomStep);
        case Qt::Key_Minus:
            return chart()->zoom(1 / kZoomStep);
        case Qt::Key_Left:
            return chart()->scroll(-area.width() / 10, 0);
        case Qt::Key_Right:
            return chart()->scroll(area.width() / 10, 0);
        case Qt::Key_Up:
            return chart()->scroll(0, area.height() / 10);
        case Qt::Key_Down:
            return chart()->scroll(0, -area.height() / 10);
        default:
            return QChartView::keyPressEvent(e);
        }
    }

private:
    bool m_bPanning = false;
    QPointF m_panFrom;
};

QColor BandColour(Level level)
{
    switch (level) {
    case Level::Green:
        return QColor(0, 170, 0, 28);
    case Level::Amber:
        return QColor(255, 170, 0, 60);
    case Level::Red:
        return QColor(220, 0, 0, 50);
    case Level::Unknown:
        break;
    }
    return QColor(0, 0, 0, 0);
}

bool HasBounds(const Limits& l)
{
    return l.alarmLow || l.warnLow || l.warnHigh || l.alarmHigh;
}

QString SeriesName(int q)
{
    const QString unit = QString::fromUtf8(Info(q).unit);
    const QString label = QString::fromUtf8(Info(q).label);
    return unit.isEmpty() ? label : QStringLiteral("%1 [%2]").arg(label, unit);
}

QString Plural(qsizetype n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

struct Extent {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void Add(double v)
    {
        if (std::isnan(v))
            return;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    bool IsEmpty() const { return low > high; }
};

// Ticks at round values, some five to ten of them whatever the zoom.
void SetUpValueAxis(QValueAxis* axis)
{
    axis->setLabelFormat(QStringLiteral("%g"));
    axis->setTickType(QValueAxis::TicksDynamic);
    QObject::connect(axis, &QValueAxis::rangeChanged, axis, [axis](qreal min, qreal max) {
        const double span = max > min ? max - min : 1;
        const double magnitude = std::pow(10, std::floor(std::log10(span / 5)));
        double step = magnitude;
        for (double factor : {2.0, 5.0, 10.0})
            if (span / step > 10)
                step = magnitude * factor;
        axis->setTickAnchor(0);
        axis->setTickInterval(step);
    });
}

} // namespace

qreal ChartTime(const QDateTime& utc)
{
    const QDateTime u = utc.toUTC();
    return static_cast<qreal>(QDateTime(u.date(), u.time(), Qt::LocalTime).toMSecsSinceEpoch());
}

GraphWindow::GraphWindow(TelemetryHistory* pLive, const LimitsTable& limits, QWidget* parent)
    : QMainWindow(parent), m_pLive(pLive), m_pSource(pLive ? pLive : &m_none), m_limits(limits),
      m_pList(new QListWidget), m_pChart(new QChart), m_pView(new PanZoomChartView(m_pChart, nullptr)),
      m_pTimeAxis(new QDateTimeAxis), m_pValueAxis(new QValueAxis), m_pStatus(new QLabel)
{
    setWindowTitle(tr("Telemetry Graphs"));
    m_pTimeAxis->setTitleText(tr("UTC"));
    m_pTimeAxis->setTickCount(6);
    SetUpValueAxis(m_pValueAxis);
    m_pChart->addAxis(m_pTimeAxis, Qt::AlignBottom);
    m_pChart->addAxis(m_pValueAxis, Qt::AlignLeft);
    m_pChart->legend()->setAlignment(Qt::AlignTop);
    connect(m_pTimeAxis, &QDateTimeAxis::rangeChanged, this, &GraphWindow::OnUserView);
    connect(m_pValueAxis, &QValueAxis::rangeChanged, this, &GraphWindow::OnUserView);
    m_valueAxes.push_back(m_pValueAxis);

    auto* splitter = new QSplitter;
    splitter->addWidget(m_pList);
    splitter->addWidget(m_pView);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);
    statusBar()->addWidget(m_pStatus, 1);
    BuildMenus();
    BuildQuantityList();

    if (m_pLive) {
        connect(m_pLive, &TelemetryHistory::Appended, this, &GraphWindow::OnLiveAppended);
        connect(m_pLive, &TelemetryHistory::Reset, this, &GraphWindow::OnLiveReset);
        connect(m_pLive, &QObject::destroyed, this, [this] {
            if (IsLive())
                m_pSource = &m_none;
            Rebuild();
        });
    }
    resize(1000, 600);
    Rebuild();
}

GraphWindow::~GraphWindow() = default;

void GraphWindow::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&Open Log..."), QKeySequence::Open, this, &GraphWindow::AskOpenLog);
    file->addAction(tr("Show &Live"), this, &GraphWindow::ShowLive);
    file->addSeparator();
    file->addAction(tr("Save Plot as &PNG..."), this, &GraphWindow::AskSavePng);
    file->addAction(tr("&Export CSV..."), this, &GraphWindow::AskExportCsv);
    file->addSeparator();
    file->addAction(tr("&Close"), QKeySequence::Close, this, &QWidget::close);
    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->addAction(tr("Zoom &In"), QKeySequence::ZoomIn, this, [this] { m_pChart->zoom(kZoomStep); });
    view->addAction(tr("Zoom &Out"), QKeySequence::ZoomOut, this, [this] { m_pChart->zoom(1 / kZoomStep); });
    view->addAction(tr("&Reset Zoom"), QKeySequence(Qt::CTRL | Qt::Key_0), this, &GraphWindow::ResetZoom);
    view->addSeparator();
    view->addAction(tr("&Limits..."), this, &GraphWindow::EditLimits);
}

void GraphWindow::BuildQuantityList()
{
    for (int q = 0; q < kQuantityCount; ++q) {
        auto* item = new QListWidgetItem(QString::fromUtf8(Info(q).label), m_pList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(q == kMainVoltage ? Qt::Checked : Qt::Unchecked);
    }
    connect(m_pList, &QListWidget::itemChanged, this, &GraphWindow::Rebuild);
}

bool GraphWindow::OpenLog(const QString& strPath)
{
    const auto stats = m_file.Load(strPath);
    if (!stats) {
        m_pStatus->setText(tr("Cannot read %1").arg(QDir::toNativeSeparators(strPath)));
        return false;
    }
    m_pSource = &m_file;
    m_strFileStatus = QStringLiteral("%1: %2, %3")
                          .arg(QFileInfo(strPath).fileName(), Plural(stats->nSamples, "sample", "samples"),
                               Plural(stats->nSkipped, "line skipped", "lines skipped"));
    if (stats->nSkipped > 0)
        m_strFileStatus += tr(" (the first is line %1)").arg(stats->nFirstSkippedLine);
    if (static_cast<std::size_t>(stats->nSamples) > m_file.Capacity())
        m_strFileStatus += tr("; the newest %1 are shown").arg(m_file.Capacity());
    m_bFollow = true;
    Rebuild();
    return true;
}

void GraphWindow::ShowLive()
{
    m_pSource = m_pLive ? static_cast<const TelemetryHistory*>(m_pLive) : &m_none;
    m_file.Clear();
    m_bFollow = true;
    Rebuild();
}

void GraphWindow::SetLimits(const LimitsTable& limits)
{
    m_limits = limits;
    Rebuild();
}

void GraphWindow::SetTicked(int nQuantity, bool bTicked)
{
    m_pList->item(nQuantity)->setCheckState(bTicked ? Qt::Checked : Qt::Unchecked);
}

std::vector<int> GraphWindow::Ticked() const
{
    std::vector<int> ticked;
    for (int q = 0; q < kQuantityCount; ++q)
        if (m_pList->item(q)->checkState() == Qt::Checked)
            ticked.push_back(q);
    return ticked;
}

QLineSeries* GraphWindow::Series(int nQuantity) const
{
    return m_series.at(static_cast<std::size_t>(nQuantity));
}

QString GraphWindow::StatusText() const
{
    return m_pStatus->text();
}

bool GraphWindow::SavePng(const QString& strPath) const
{
    return m_pView->grab().save(strPath, "PNG");
}

bool GraphWindow::ExportCsv(const QString& strPath) const
{
    return WriteHistoryCsv(strPath, m_pSource->Samples(), Ticked());
}

void GraphWindow::ResetZoom()
{
    m_bFollow = true;
    FitAxes();
}

void GraphWindow::Rebuild()
{
    // Attaching series to the axes may move them: that is no zoom by the user.
    m_bFitting = true;
    m_pChart->removeAllSeries();
    m_series = {};
    m_bands.clear();
    m_bandRanges.clear();
    const std::vector<int> ticked = Ticked();
    BuildValueAxes(ticked);
    if (ticked.size() == 1)
        AddBands(ticked.front());
    for (int q : ticked) {
        QList<QPointF> points;
        for (const TlmSample& s : m_pSource->Samples())
            if (const double v = s.values[static_cast<std::size_t>(q)]; !std::isnan(v))
                points.append({ChartTime(s.utc), v});
        auto* series = new QLineSeries;
        series->setName(SeriesName(q));
        series->replace(points);
        m_pChart->addSeries(series);
        series->attachAxis(m_pTimeAxis);
        series->attachAxis(m_valueAxes[m_axisOf[static_cast<std::size_t>(q)]]);
        m_series[static_cast<std::size_t>(q)] = series;
    }
    m_bFitting = false;
    m_pStatus->setText(
        IsLive() ? tr("Live: %1").arg(Plural(static_cast<qsizetype>(m_pSource->Samples().size()), "sample", "samples"))
                 : m_strFileStatus);
    if (m_bFollow)
        FitAxes();
    else
        ClipBands();
}

void GraphWindow::BuildValueAxes(const std::vector<int>& ticked)
{
    for (std::size_t i = 1; i < m_valueAxes.size(); ++i) {
        m_pChart->removeAxis(m_valueAxes[i]);
        delete m_valueAxes[i];
    }
    m_valueAxes.resize(1);
    std::vector<QString> units;
    for (int q : ticked) {
        const QString unit = QString::fromUtf8(Info(q).unit);
        auto found = std::find(units.begin(), units.end(), unit);
        if (found == units.end()) {
            units.push_back(unit);
            found = units.end() - 1;
            if (units.size() > 1) {
                auto* axis = new QValueAxis;
                SetUpValueAxis(axis);
                m_pChart->addAxis(axis, units.size() % 2 == 0 ? Qt::AlignRight : Qt::AlignLeft);
                connect(axis, &QValueAxis::rangeChanged, this, &GraphWindow::OnUserView);
                m_valueAxes.push_back(axis);
            }
        }
        const auto index = static_cast<std::size_t>(found - units.begin());
        m_axisOf[static_cast<std::size_t>(q)] = index;
        m_valueAxes[index]->setTitleText(unit);
    }
    if (units.empty())
        m_pValueAxis->setTitleText(QString());
}

void GraphWindow::AddBands(int nQuantity)
{
    const Limits& limits = m_limits[static_cast<std::size_t>(nQuantity)];
    if (!HasBounds(limits))
        return;
    m_bandRanges = history::Bands(limits, std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
    for (const Band& band : m_bandRanges) {
        auto* upper = new QLineSeries;
        auto* lower = new QLineSeries;
        auto* area = new QAreaSeries(upper, lower);
        upper->setParent(area);
        lower->setParent(area);
        area->setPen(Qt::NoPen);
        area->setBrush(BandColour(band.level));
        m_pChart->addSeries(area);
        area->attachAxis(m_pTimeAxis);
        area->attachAxis(m_pValueAxis);
        for (QLegendMarker* marker : m_pChart->legend()->markers(area))
            marker->setVisible(false);
        m_bands.push_back(area);
    }
}

void GraphWindow::OnLiveAppended()
{
    if (!IsLive() || m_pLive->Samples().empty())
        return;
    const auto& samples = m_pLive->Samples();
    const TlmSample& s = samples.back();
    for (int q : Ticked()) {
        QLineSeries* series = m_series[static_cast<std::size_t>(q)];
        if (const double v = s.values[static_cast<std::size_t>(q)]; series && !std::isnan(v))
            series->append(ChartTime(s.utc), v);
        // The history dropped its oldest: so does the plot.
        if (series && static_cast<std::size_t>(series->count()) > samples.size())
            series->removePoints(0, series->count() - static_cast<int>(samples.size()));
    }
    m_pStatus->setText(tr("Live: %1").arg(Plural(static_cast<qsizetype>(samples.size()), "sample", "samples")));
    if (m_bFollow)
        FitAxes();
}

void GraphWindow::OnLiveReset()
{
    if (IsLive())
        Rebuild();
}

void GraphWindow::FitAxes()
{
    Extent time;
    std::vector<Extent> values(m_valueAxes.size());
    const std::vector<int> ticked = Ticked();
    for (const TlmSample& s : m_pSource->Samples()) {
        time.Add(ChartTime(s.utc));
        for (int q : ticked)
            values[m_axisOf[static_cast<std::size_t>(q)]].Add(s.values[static_cast<std::size_t>(q)]);
    }
    // The bands belong to the one quantity shown, on the first axis.
    for (const Band& band : m_bandRanges)
        for (double edge : {band.low, band.high})
            if (std::abs(edge) < std::numeric_limits<double>::max())
                values.front().Add(edge);
    if (time.IsEmpty())
        time.Add(ChartTime(QDateTime::currentDateTimeUtc()));
    if (time.high - time.low < 60000)
        time = {time.low - 60000, time.high + 60000};

    m_bFitting = true;
    m_pTimeAxis->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(time.low)),
                          QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(time.high)));
    for (std::size_t i = 0; i < m_valueAxes.size(); ++i) {
        Extent& value = values[i];
        if (value.IsEmpty())
            value = {0, 1};
        const double pad = value.high > value.low ? (value.high - value.low) / 20 : 1;
        m_valueAxes[i]->setRange(value.low - pad, value.high + pad);
    }
    m_bFitting = false;
    ClipBands();
}

void GraphWindow::ClipBands()
{
    const qreal x0 = static_cast<qreal>(m_pTimeAxis->min().toMSecsSinceEpoch());
    const qreal x1 = static_cast<qreal>(m_pTimeAxis->max().toMSecsSinceEpoch());
    const qreal y0 = m_pValueAxis->min();
    const qreal y1 = m_pValueAxis->max();
    const qreal span = y1 > y0 ? y1 - y0 : 1;
    // A little beyond the plot so no edge of a band shows at the border.
    const qreal lowest = y0 - span;
    const qreal highest = y1 + span;
    for (std::size_t i = 0; i < m_bands.size(); ++i) {
        const qreal low = std::clamp(m_bandRanges[i].low, lowest, highest);
        const qreal high = std::clamp(m_bandRanges[i].high, lowest, highest);
        m_bands[i]->upperSeries()->replace({{x0, high}, {x1, high}});
        m_bands[i]->lowerSeries()->replace({{x0, low}, {x1, low}});
    }
}

void GraphWindow::OnUserView()
{
    ShowTimeFormat();
    if (m_bFitting)
        return;
    m_bFollow = false;
    ClipBands();
}

void GraphWindow::ShowTimeFormat()
{
    const qint64 span = m_pTimeAxis->min().secsTo(m_pTimeAxis->max());
    if (span <= 6 * 3600)
        m_pTimeAxis->setFormat(QStringLiteral("HH:mm:ss"));
    else if (span <= 4 * 86400)
        m_pTimeAxis->setFormat(QStringLiteral("MM-dd HH:mm"));
    else
        m_pTimeAxis->setFormat(QStringLiteral("yyyy-MM-dd"));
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
        m_pStatus->setText(tr("Cannot write %1").arg(QDir::toNativeSeparators(path)));
}

void GraphWindow::AskExportCsv()
{
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Export CSV"), QStringLiteral("telemetry.csv"), tr("CSV (*.csv)"));
    if (!path.isEmpty() && !ExportCsv(path))
        m_pStatus->setText(tr("Cannot write %1").arg(QDir::toNativeSeparators(path)));
}

void GraphWindow::EditLimits()
{
    LimitsDialog dlg(m_limits, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    SetLimits(dlg.EditedLimits());
    emit LimitsEdited(m_limits);
}

} // namespace nobrel::history
