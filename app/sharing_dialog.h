// Edit > Sharing: the [Sharing] settings, the profile's callsign beside them
// (read only), and a test frame sent to the server with its answer shown.
#pragma once

#include "sharing_settings.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CSharingDialog : public QDialog {
public:
    CSharingDialog(const nobrel::sharing::SharingSettings& settings, const QString& callsign,
                   QWidget* parent = nullptr);

    // The edited settings; valid once the dialog was accepted.
    const nobrel::sharing::SharingSettings& EditedSettings() const { return m_settings; }

    // Closes only when every field is empty or valid and, with sharing
    // enabled, the server and position are complete; otherwise says why.
    void accept() override;
    // Posts a test frame with the fields as they stand and shows the answer.
    void SendTestFrame();

    QCheckBox* m_pEnabled;
    QLineEdit* m_pUrl;
    QLineEdit* m_pNoradId;
    QLineEdit* m_pLatitude;
    QLineEdit* m_pLongitude;
    QLabel* m_pLocator;
    QLineEdit* m_pAltitude;
    QLineEdit* m_pCallsign;
    QPushButton* m_pTest;
    QLabel* m_pAnswer; // the test's answer
    QLabel* m_pError;  // why OK did not close, as the fields now stand
    QLabel* m_pNote;   // an Enabled in the file not understood, a callsign a server would refuse

private:
    // The fields as settings, or nullopt with the first fault in m_pError;
    // complete: the server and position must be set too.
    std::optional<nobrel::sharing::SharingSettings> Parse(bool bComplete);
    void ShowLocator();

    nobrel::sharing::SharingSettings m_settings;
    QString m_strCallsign;
    bool m_bCompleteAsked = false; // the fault shown was of complete settings (OK while enabled, the test)
};
