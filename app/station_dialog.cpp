/*
 * Edits the station's place and the source of its orbital elements, and shows on request what that
 * source gives. OK and "Fetch now" both copy the stored settings and let Parse write the fields
 * into the copies; only OK puts the copies back into m_place and m_orbit. A fetch therefore uses
 * what is typed without saving it to the dialog's settings. A URL is answered later through a
 * callback, other sources at once, and both end in ShowAnswer.
 */
#include "station_dialog.h"

#include "number_fields.h"

#include "elements_fetch.h"
#include "elements_source.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cmath>

#include "clock.h"

namespace {

// The time comes from CTime, as the station's metrics take it, and not from Qt's own clock, so
// that the age of a set is told by the same clock. It is in UTC and whole seconds.
QDateTime StationNow()
{
    return QDateTime::fromSecsSinceEpoch(CTime::GetCurrentTime().GetTime(), QTimeZone::utc());
}

} // namespace

// The minimum elevation and the refresh hours are plain numbers and always show a value; the
// catalogue number is optional and shows an empty field when unset.
CStationDialog::CStationDialog(const CStationPlace& place, const COrbitSettings& orbit, QWidget* parent)
    : QDialog(parent), m_pLatitude(new QLineEdit(NumberText(place.m_dLatitude))),
      m_pLongitude(new QLineEdit(NumberText(place.m_dLongitude))),
      m_pAltitude(new QLineEdit(NumberText(place.m_dAltitude))),
      m_pNoradId(new QLineEdit(place.m_nNoradId ? QString::number(*place.m_nNoradId) : QString())),
      m_pElements(new QLineEdit(orbit.m_strElements)),
      m_pMinElevation(new QLineEdit(QString::number(orbit.m_dMinElevation, 'g', 12))),
      m_pRefreshHours(new QLineEdit(QString::number(orbit.m_nRefreshHours))),
      m_pFetch(new QPushButton(tr("&Fetch now"))), m_pAnswer(new QLabel), m_pError(new QLabel), m_place(place),
      m_orbit(orbit)
{
    setWindowTitle(tr("Station"));
    m_pElements->setPlaceholderText(tr("a file, or an http:// or https:// address"));
    m_pElements->setMinimumWidth(m_pElements->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 44);
    m_pAnswer->setWordWrap(true);
    m_pAnswer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pError->setWordWrap(true);
    m_pError->setStyleSheet(QStringLiteral("color: #b00000"));

    auto* form = new QFormLayout;
    form->addRow(tr("&Latitude (° north):"), m_pLatitude);
    form->addRow(tr("L&ongitude (° east):"), m_pLongitude);
    form->addRow(tr("&Altitude (m):"), m_pAltitude);
    form->addRow(tr("&Catalogue number:"), m_pNoradId);
    auto* source = new QHBoxLayout;
    source->addWidget(m_pElements, 1);
    source->addWidget(m_pFetch);
    auto* sourceLabel = new QLabel(tr("&Elements:")); // a row of a layout takes no buddy by itself
    sourceLabel->setBuddy(m_pElements);
    form->addRow(sourceLabel, source);
    form->addRow(QString(), m_pAnswer);
    form->addRow(tr("&Minimum elevation (°):"), m_pMinElevation);
    form->addRow(tr("&Refresh (hours, 0 never):"), m_pRefreshHours);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CStationDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CStationDialog::reject);
    connect(m_pFetch, &QPushButton::clicked, this, &CStationDialog::FetchNow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_pError);
    layout->addWidget(buttons);
    // Hidden, the label takes no room in the layout; Parse shows it with the first fault and hides
    // it again when there is none.
    m_pError->hide();
}

// ReadNumber writes latitude, longitude and altitude straight into place, so after a false return
// place may be partly changed: callers pass copies. The other values go through locals and are
// stored only once every check has passed.
bool CStationDialog::Parse(CStationPlace& place, COrbitSettings& orbit)
{
    std::optional<double> norad, elevation, hours;
    QString fault;
    // The chain stops at the first fault. An empty catalogue number passes, but an empty elevation
    // or refresh does not, as these have no unset state. Whole numbers are checked with floor: 1.5
    // hours gives 1, which differs, and is refused.
    if (!ReadNumber(m_pLatitude, -90, 90, place.m_dLatitude))
        fault = tr("The latitude must be a number of degrees from -90 to 90.");
    else if (!ReadNumber(m_pLongitude, -180, 180, place.m_dLongitude))
        fault = tr("The longitude must be a number of degrees from -180 to 180.");
    else if (!ReadNumber(m_pAltitude, -1000, 100000, place.m_dAltitude))
        fault = tr("The altitude must be a number of metres from -1000 to 100000.");
    else if (!ReadNumber(m_pNoradId, 1, 999999999, norad) || (norad && *norad != std::floor(*norad)))
        fault = tr("The catalogue number must be a whole number from 1 to 999999999.");
    else if (!ReadNumber(m_pMinElevation, 0, 89, elevation) || !elevation)
        fault = tr("The minimum elevation must be a number of degrees from 0 to 89.");
    else if (!ReadNumber(m_pRefreshHours, 0, 8760, hours) || !hours || *hours != std::floor(*hours))
        fault = tr("The refresh must be a whole number of hours from 0 (never) to 8760.");
    else
        fault = nobrel::orbit::ParseElementsSource(m_pElements->text()).error;
    m_pError->setText(fault);
    m_pError->setVisible(!fault.isEmpty());
    if (!fault.isEmpty())
        return false;
    // The cast loses nothing: the value is whole and at most 999999999, which a double holds
    // exactly. An empty field clears a number set before.
    place.m_nNoradId = norad ? std::optional<qint64>(static_cast<qint64>(*norad)) : std::nullopt;
    orbit.m_dMinElevation = *elevation;
    orbit.m_nRefreshHours = static_cast<int>(*hours);
    orbit.m_strElements = m_pElements->text().trimmed();
    return true;
}

void CStationDialog::accept()
{
    // Copies, so that a refused form leaves the stored settings untouched. Starting from the
    // stored values also keeps any member that has no field here.
    CStationPlace place = m_place;
    COrbitSettings orbit = m_orbit;
    if (!Parse(place, orbit))
        return;
    m_place = place;
    m_orbit = orbit;
    QDialog::accept();
}

void CStationDialog::FetchNow()
{
    // The whole form must be valid, not just the source: a wrong altitude stops the fetch too,
    // with its fault in the error label.
    CStationPlace place = m_place;
    COrbitSettings orbit = m_orbit;
    if (!Parse(place, orbit))
        return;
    const nobrel::orbit::ElementsSource source = nobrel::orbit::ParseElementsSource(orbit.m_strElements);
    // 0 stands for no catalogue number given; it cannot be mistaken for a typed one, as Parse
    // takes none below 1.
    const qint64 wanted = place.m_nNoradId.value_or(0);
    if (source.kind != nobrel::orbit::SourceKind::Url) {
        ShowAnswer(nobrel::orbit::ElementsFromSource(source, wanted));
        return;
    }
    // One fetch at a time. The button is disabled before the call, and the callback enables it
    // again whether or not the fetch brought a set.
    m_pFetch->setEnabled(false);
    // toDisplayString leaves out a password contained in the address.
    m_pAnswer->setText(tr("Fetching %1 ...").arg(source.url.toDisplayString()));
    nobrel::orbit::FetchElements(source.url, wanted, this, [this](const nobrel::orbit::ElementsResult& result) {
        m_pFetch->setEnabled(true);
        ShowAnswer(result);
    });
}

void CStationDialog::ShowAnswer(const nobrel::orbit::ElementsResult& result)
{
    // The missing set, not the error text, makes it a refusal: a result can hold both a set and an
    // error, and is then shown with the error as its last line.
    if (!result.elements) {
        m_pAnswer->setText(tr("Refused: %1").arg(result.error));
        return;
    }
    const nobrel::orbit::Elements& e = *result.elements;
    // A set without a name, with number 25544, starts "unnamed (25544), " and goes on with the
    // summary.
    QStringList lines{QStringLiteral("%1 (%2), %3")
                          .arg(e.name.isEmpty() ? tr("unnamed") : e.name)
                          .arg(e.catalogue)
                          .arg(nobrel::orbit::ElementsSummary(e, StationNow()))};
    lines += nobrel::orbit::ElementsWarnings(e, StationNow());
    if (!result.error.isEmpty())
        lines += result.error; // taken, but not cached
    m_pAnswer->setText(lines.join(QLatin1Char('\n')));
}
