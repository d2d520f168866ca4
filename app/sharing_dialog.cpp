/*
 * Shows the sharing settings in edit fields, reads them back, and sends one test frame to the
 * server typed there. OK, the test button and the check while typing all read the fields through
 * Parse, which puts the first fault it finds, or nothing, into the error label. m_bCompleteAsked
 * keeps how strict the last request by OK or the test was, so that later edits are judged alike.
 * m_settings is replaced only when OK succeeds: Cancel and the test leave it as it was.
 */
#include "sharing_dialog.h"

#include "number_fields.h"

#include "line_frames.h"
#include "send_once.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

using nobrel::sharing::SharingSettings;

namespace {

// What the settings file or the profile hold that keeps frames from being shared, whatever is typed here.
QString Notes(const SharingSettings& settings, const QString& callsign)
{
    QStringList notes;
    if (!settings.unreadEnabled.isEmpty())
        notes << nobrel::sharing::UnreadEnabledNote(settings.unreadEnabled);
    if (const QString problem = nobrel::sharing::CallsignProblem(callsign); !problem.isEmpty())
        notes << problem;
    // With neither note the text is empty, and the constructor hides the label by that.
    return notes.join(QLatin1Char('\n'));
}

} // namespace

CSharingDialog::CSharingDialog(const SharingSettings& settings, const QString& callsign, QWidget* parent)
    : QDialog(parent), m_pEnabled(new QCheckBox(tr("&Share every frame the station hears"))),
      m_pUrl(new QLineEdit(settings.url)),
      m_pNoradId(new QLineEdit(settings.place.noradId ? QString::number(*settings.place.noradId) : QString())),
      m_pLatitude(new QLineEdit(NumberText(settings.place.latitude))),
      m_pLongitude(new QLineEdit(NumberText(settings.place.longitude))), m_pLocator(new QLabel),
      m_pAltitude(new QLineEdit(NumberText(settings.place.altitude))), m_pCallsign(new QLineEdit(callsign)),
      m_pTest(new QPushButton(tr("Send a &test frame"))), m_pAnswer(new QLabel), m_pError(new QLabel),
      m_pNote(new QLabel(Notes(settings, callsign))), m_settings(settings), m_strCallsign(callsign)
{
    setWindowTitle(tr("Sharing"));
    m_pEnabled->setChecked(settings.enabled);
    m_pUrl->setPlaceholderText(tr("https://server/api/telemetry/"));
    m_pUrl->setMinimumWidth(m_pUrl->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 44);
    m_pCallsign->setReadOnly(true);
    m_pCallsign->setToolTip(tr("The callsign of the user profile (Edit > User Profile)"));
    m_pAnswer->setWordWrap(true);
    m_pAnswer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pError->setWordWrap(true);
    m_pError->setStyleSheet(QStringLiteral("color: #b00000"));
    m_pNote->setWordWrap(true);
    m_pNote->setVisible(!m_pNote->text().isEmpty());

    auto* form = new QFormLayout;
    form->addRow(m_pEnabled);
    form->addRow(m_pNote);
    form->addRow(tr("Server &address:"), m_pUrl);
    form->addRow(tr("Satellite's &NORAD id:"), m_pNoradId);
    form->addRow(tr("&Latitude (degrees north):"), m_pLatitude);
    form->addRow(tr("L&ongitude (degrees east):"), m_pLongitude);
    form->addRow(QString(), m_pLocator);
    form->addRow(tr("Altitude (&metres):"), m_pAltitude);
    form->addRow(tr("Callsign:"), m_pCallsign);
    auto* test = new QHBoxLayout;
    test->addWidget(m_pTest);
    test->addWidget(m_pAnswer, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The widgets were made without a parent. Adding the inner layouts to the dialog's own layout
    // hands them to the dialog, which deletes them with itself.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(test);
    layout->addWidget(m_pError);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pTest, &QPushButton::clicked, this, &CSharingDialog::SendTestFrame);
    connect(m_pLatitude, &QLineEdit::textChanged, this, &CSharingDialog::ShowLocator);
    connect(m_pLongitude, &QLineEdit::textChanged, this, &CSharingDialog::ShowLocator);
    // A fault once shown follows the fields as they change: gone when mended.
    for (QLineEdit* pEdit : {m_pUrl, m_pNoradId, m_pLatitude, m_pLongitude, m_pAltitude})
        connect(pEdit, &QLineEdit::textChanged, this, [this] {
            // An empty error label means that nothing has been complained of, so typing raises no
            // fault by itself. Once a fault is mended the label stays empty until OK or the test
            // asks again.
            if (!m_pError->text().isEmpty())
                Parse(m_bCompleteAsked);
        });
    // Unticked, the server and position need not be complete: after OK was refused for an empty
    // address, unticking parses with false and that fault goes.
    connect(m_pEnabled, &QCheckBox::toggled, this, [this] {
        if (!m_pError->text().isEmpty())
            Parse(m_bCompleteAsked && m_pEnabled->isChecked());
    });
    // The texts were set before the connections were made, so no textChanged has asked for the
    // first locator.
    ShowLocator();
}

// ReadNumber can succeed and leave its optional empty, hence the separate tests for a value.
// Unless both coordinates are there and in range the label is cleared, so that no locator stays
// beside a position it does not fit.
void CSharingDialog::ShowLocator()
{
    std::optional<double> latitude, longitude;
    const bool ok = ReadNumber(m_pLatitude, -90, 90, latitude) && ReadNumber(m_pLongitude, -180, 180, longitude);
    m_pLocator->setText(ok && latitude && longitude
                            ? tr("locator %1").arg(nobrel::sharing::MaidenheadLocator(*latitude, *longitude))
                            : QString());
}

// The result starts from defaults, not from m_settings: a member without a field here, such as
// unreadEnabled, is not carried over, and a new one must be set here or accept() drops it. Each
// check runs only while fault is empty, so the first in this order is the one told.
std::optional<SharingSettings> CSharingDialog::Parse(bool bComplete)
{
    SharingSettings s;
    s.enabled = m_pEnabled->isChecked();
    s.url = m_pUrl->text().trimmed();
    QString fault;
    const QString norad = m_pNoradId->text().trimmed();
    if (!norad.isEmpty()) {
        bool ok = false;
        const qint64 id = norad.toLongLong(&ok);
        // "12a" fails the conversion and "0" converts but lies below 1, so both are faults. An
        // empty field never gets here and leaves the id unset.
        if (ok && id >= 1 && id <= 999999999)
            s.place.noradId = id;
        else
            fault = tr("The NORAD id is a whole number from 1 to 999999999.");
    }
    if (fault.isEmpty() && !ReadNumber(m_pLatitude, -90, 90, s.place.latitude))
        fault = tr("The latitude is a number of degrees from -90 to 90 (south is negative).");
    if (fault.isEmpty() && !ReadNumber(m_pLongitude, -180, 180, s.place.longitude))
        fault = tr("The longitude is a number of degrees from -180 to 180 (west is negative).");
    if (fault.isEmpty() && !ReadNumber(m_pAltitude, -1000, 100000, s.place.altitude))
        fault = tr("The altitude is a number of metres from -1000 to 100000.");
    // Any callsign will do here: a missing one is the profile's to mend.
    if (fault.isEmpty() && bComplete)
        fault = nobrel::sharing::SharingProblem(s, QStringLiteral("N0CALL"));
    // Set without a fault too, which clears the one shown before.
    m_pError->setText(fault);
    if (!fault.isEmpty())
        return std::nullopt;
    return s;
}

void CSharingDialog::accept()
{
    // Kept before parsing, as later edits are judged by it. With sharing off an incomplete form
    // may be saved, but a number out of range still keeps the dialog open.
    m_bCompleteAsked = m_pEnabled->isChecked();
    const std::optional<SharingSettings> s = Parse(m_bCompleteAsked);
    if (!s)
        return;
    m_settings = *s;
    QDialog::accept();
}

void CSharingDialog::SendTestFrame()
{
    // Complete whatever the check box says: a test needs a server even while sharing is off.
    m_bCompleteAsked = true;
    const std::optional<SharingSettings> s = Parse(true);
    if (!s)
        return;
    // A frame without payload: it reaches the server like any other and
    // carries no telemetry to mistake for the satellite's.
    const QByteArray frame = nobrel::sharing::TelemetryLineFrame(QByteArrayView());
    // The answer may come after the dialog is gone. The guarded pointer then reads null and the
    // callback touches no deleted widget.
    QPointer<CSharingDialog> self(this);
    const QString problem = nobrel::sharing::SendOnce(
        *s, m_strCallsign, frame, QDateTime::currentDateTimeUtc(), this,
        [self](const nobrel::sharing::ServerAnswer& answer) {
            if (!self)
                return;
            self->m_pTest->setEnabled(true);
            self->m_pAnswer->setText(answer.status != 0 ? tr("The server answered: %1").arg(answer.Said())
                                                        : tr("No answer: %1").arg(answer.text));
        });
    if (!problem.isEmpty()) {
        m_pAnswer->setText(problem);
        return;
    }
    // This runs after SendOnce has returned, so it relies on the callback coming later: called
    // from within SendOnce, its answer would be overwritten and the button left disabled.
    m_pTest->setEnabled(false);
    m_pAnswer->setText(tr("Sending..."));
}
