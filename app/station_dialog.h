// Edit > Station: where the station is, the satellite's catalogue number,
// where its orbital elements come from, the lowest elevation that counts as
// a pass and how often a URL is fetched again; "Fetch now" shows what the
// source gives with the fields as they stand.
#pragma once

#include "station_settings.h"

#include "elements.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

class CStationDialog : public QDialog {
public:
    CStationDialog(const CStationPlace& place, const COrbitSettings& orbit, QWidget* parent = nullptr);

    // The edited settings; valid once the dialog was accepted.
    const CStationPlace& EditedPlace() const { return m_place; }
    const COrbitSettings& EditedOrbit() const { return m_orbit; }

    // Closes only when every field is empty or valid; otherwise says why.
    void accept() override;
    // Reads the file or fetches the URL of the fields and shows the set's
    // name, epoch and age, or why it was refused. A fetched set is cached.
    void FetchNow();

    QLineEdit* m_pLatitude;
    QLineEdit* m_pLongitude;
    QLineEdit* m_pAltitude;
    QLineEdit* m_pNoradId;
    QLineEdit* m_pElements;
    QLineEdit* m_pMinElevation;
    QLineEdit* m_pRefreshHours;
    QPushButton* m_pFetch;
    QLabel* m_pAnswer; // what Fetch now brought
    QLabel* m_pError;  // why OK did not close

private:
    // The fields as settings, or false with the first fault in m_pError.
    bool Parse(CStationPlace& place, COrbitSettings& orbit);
    void ShowAnswer(const nobrel::orbit::ElementsResult& result);

    CStationPlace m_place;
    COrbitSettings m_orbit;
};
