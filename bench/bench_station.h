// A station core on a pseudo-terminal with phtsim, for the benchmarks: the
// application object, the settings and a consumer that hands each hand-off
// to the core as the view does.
#pragma once

#include "app.h"
#include "messages.h"
#include "station_core.h"

#include "phtsim/terminal.h"

#include <QTemporaryDir>

#include <memory>

namespace nobrel::bench {

// The application object, with a settings folder of its own made before the
// settings are first opened (their place is fixed from then on).
class BenchApp : public CWinApp {
public:
    BenchApp();
    QString Home() const { return m_home.path(); }

private:
    QTemporaryDir m_home;
};

// Takes every hand-off like the station view: the core decodes it and releases the reader.
class Consumer : public nobrel::platform::MessageSink {
public:
    explicit Consumer(CStationCore& core);
    ~Consumer() override;
    LRESULT OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    HWND Window() const { return m_hWnd; }
    long m_nHandoffs = 0;

private:
    CStationCore& m_core;
    HWND m_hWnd;
};

class Station {
public:
    Station();
    ~Station();
    phtsim::Terminal m_pht;
    std::unique_ptr<CStationCore> m_pCore;
    std::unique_ptr<Consumer> m_consumer;
};

double ThreadCpuSeconds();
double ProcessCpuSeconds();
double WallSeconds();

} // namespace nobrel::bench
