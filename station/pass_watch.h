// The station's passes as time goes by: which pass is under way or next (by
// a search two days ahead, made again when the sky changes or a day of it
// has gone), what the link is told of it, and one passes.csv record for
// each pass the station ran through, written when the pass ends or the
// station closes during it.
//
// Threads: the user-interface thread, about once a second (the core's KeepLineUp).
#pragma once

#include "pass_record.h"
#include "station_link.h"

#include "passes.h"
#include "sky.h"

#include <QByteArray>
#include <QString>

#include <ctime>
#include <optional>
#include <vector>

class CPassWatch {
public:
    // skyGeneration changes whenever the sky does; imageBlocks counts the
    // image blocks stored since the start; passesFile is where records go.
    void Tick(const std::optional<nobrel::orbit::Sky>& sky, unsigned skyGeneration, CStationLink& link,
              unsigned long imageBlocks, const QString& passesFile, std::time_t now);
    // The station closes: a pass under way is recorded as far as it was seen.
    void Close(const CStationLink& link, unsigned long imageBlocks, const QString& passesFile, std::time_t now);

    // The pass under way, else the next one in the search's days.
    const std::optional<nobrel::orbit::Pass>& Pass() const { return m_pass; }
    bool InPass() const { return m_bInPass; }
    // The passes are known: there was a sky at the last Tick.
    bool KnowsSky() const { return m_bHaveSky; }
    // The AOS of the next pass not yet begun (during a pass: the one after it).
    const std::optional<double>& NextAosUnix() const { return m_nextAos; }
    // "in pass, LOS 14:41:10Z", "next pass 14:32:10Z", "no pass in the next 2 days"; empty without a sky.
    std::string StateField() const;

private:
    void Search(const nobrel::orbit::Sky& sky, std::time_t now);
    void Follow(std::time_t now);
    void StartRecord(const CStationLink& link, unsigned long imageBlocks);
    void EndRecord(const CStationLink& link, unsigned long imageBlocks, const QString& passesFile, bool bEarly);
    void Write(const QString& passesFile);

    bool m_bHaveSky = false;
    unsigned m_nGeneration = 0;
    std::time_t m_timeSearched = 0;
    std::vector<nobrel::orbit::Pass> m_passes; // of the last search
    std::optional<nobrel::orbit::Pass> m_pass;
    bool m_bInPass = false;
    std::optional<double> m_nextAos;
    double m_dSeenAheadAos = -1; // AOS of the pass last known before it began

    // The counts at the last Tick while no pass was recorded (the first frame
    // since then is marked), so that the frames between that Tick and AOS count.
    std::optional<LinkCounts> m_countsBefore;
    // The pass being recorded, with the counts at its start.
    std::optional<CPassRecord> m_record;
    LinkCounts m_countsAtStart;
    unsigned long m_nBlocksAtStart = 0;
    std::vector<QByteArray> m_pending; // records not yet in the file
    QString m_strToldWhy;              // the write failure last told
};
