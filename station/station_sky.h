// What the station knows of the sky: the [Orbit] and [Station] settings
// turned into a nobrel::orbit::Sky (the elements' model, the station's place,
// the lowest elevation that counts), or the reason there is none. A file
// source is read at once; a URL source gives its cached set at once and is
// fetched again every RefreshHours (a failed fetch keeps the cache and is
// said once, on standard error).
//
// Threads: everything here is called on the user-interface thread, the one
// that runs the event loop (a fetch's answer arrives there too); the change
// callback is called on it, after the sky has changed.
#pragma once

#include "profile.h"
#include "station_settings.h"

#include "sky.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class CStationSky {
public:
    // The store outlives the sky. Nothing is read before Load.
    explicit CStationSky(CProfileStore& store);
    ~CStationSky();
    CStationSky(const CStationSky&) = delete;
    CStationSky& operator=(const CStationSky&) = delete;

    // Reads the settings again and builds the sky from a file or the cache;
    // a URL source is fetched at once. Calls the change callback.
    void Load();
    // About once a second: a URL source is fetched when RefreshHours have passed.
    void Tick();
    // Fetches a URL source now ("Fetch now"); nothing for a file source.
    void FetchNow();

    const std::optional<nobrel::orbit::Sky>& Sky() const { return m_sky; }
    // Why there is no sky ("no elements: ...", "no place: ..."); the last
    // failed fetch's reason while the cached set is used; else empty.
    const QString& Why() const { return m_strWhy; }
    // The elements' warnings at now (too old, epoch ahead); none without a sky.
    QStringList Warnings(double nowUnix) const;
    // The same as a status line's field ("elements 20 days old", "elements'
    // epoch 2.0 days ahead"); empty while there is nothing to warn of.
    std::string AgeField(double nowUnix) const;
    // Changes each time the sky is built again.
    unsigned Generation() const { return m_nGeneration; }
    // When the set in use was read or fetched (seconds since 1970); 0 for none.
    double LoadedUnix() const { return m_dLoadedUnix; }

    // Called on the user-interface thread each time Sky() or Why() changes.
    void SetOnChanged(std::function<void()> onChanged) { m_onChanged = std::move(onChanged); }

private:
    void Build(const nobrel::orbit::ElementsResult& result);
    void StartFetch();
    void OnFetched(const nobrel::orbit::ElementsResult& result);
    void Changed();

    CProfileStore& m_store;
    COrbitSettings m_orbit;
    CStationSettings m_station;
    std::optional<nobrel::orbit::Sky> m_sky;
    QString m_strWhy;
    QString m_strToldWhy; // the fetch failure last written to standard error
    double m_dLoadedUnix = 0;
    unsigned m_nGeneration = 0;
    double m_dLastFetchUnix = 0;
    bool m_bFetching = false;
    std::unique_ptr<QObject> m_pFetchContext; // a fetch under way ends unheard with it
    std::function<void()> m_onChanged;
};
