// A station document on a pseudo-terminal with phtsim, for the benchmarks:
// the application object, the settings and a consumer that decodes each
// hand-off as the view does.
#pragma once

#include "app.h"
#include "nobrel_doc.h"
#include "wnd.h"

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

// Takes every hand-off like the station view: copies it out, decodes, releases the reader.
class Consumer : public CWnd {
public:
    explicit Consumer(CNobrelDoc& doc);
    ~Consumer() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    long m_nHandoffs = 0;

private:
    CNobrelDoc& m_doc;
};

class Station {
public:
    Station();
    ~Station();
    phtsim::Terminal m_pht;
    CNobrelDoc* m_pDoc = nullptr;
    std::unique_ptr<Consumer> m_consumer;
};

double ThreadCpuSeconds();
double ProcessCpuSeconds();
double WallSeconds();

} // namespace nobrel::bench
