// A port whose far end is a script, so that fuzzers and tests can put any
// bytes through the real station code without a device.
//
// The ScriptedLine holds the bytes the far end sends, each run arriving at a
// time of its own, records what the station writes and can answer each write
// (an image exchange played by the test). Time is the framework clock
// (clock.h): arrivals, and the read time-outs of COMMTIMEOUTS, which run
// through the same code as a device's, so a sped-up test clock speeds up the
// script, the 5 ms read interval and the station's waits of seconds alike.
// cbInQue counts the bytes arrived and not yet read. A query that has nothing
// new since the last one waits as a device's does (serial.h), or until the
// next arrival or a Send, and a read blocked for bytes that no script holds
// ends only at its time-outs or at CancelSynchronousIo. Told so, the line
// behaves as a vanished device once every byte has been read: from then on
// every call on the port fails with ERROR_NOT_READY (a failed query after a
// wait, as a device's).
//
// A fresh port has 9600 baud, 8N1, binary, no flow control; SetCommState
// refuses what a device would (87) and GetCommState gives the DCB last
// applied. Writes are taken whole at once. One port at a time per line.
#pragma once

#include "serial.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace nobrel::platform {

class ScriptedLine {
public:
    ScriptedLine();
    ~ScriptedLine();
    ScriptedLine(const ScriptedLine&) = delete;
    ScriptedLine& operator=(const ScriptedLine&) = delete;

    // Runs on the writing thread for every WriteFile, after the bytes are
    // recorded and outside the line's lock, so it may Send the answer.
    using WriteHandler = std::function<void(ScriptedLine& line, std::span<const BYTE> written)>;

    // The bytes arrive `delay` seconds of the clock after the bytes sent
    // before them have arrived, or after now when those have.
    void Send(std::span<const BYTE> bytes, double delay = 0);
    // Once every byte sent has been read, the device vanishes.
    void VanishWhenDone();
    void OnWrite(WriteHandler handler);

    // Every byte the station wrote, in order.
    std::vector<BYTE> Written() const;
    // Bytes sent and not read (or purged) yet, arrived or not.
    std::size_t Unread() const;
    // Every byte sent has been read and the station has since asked for more:
    // it waits for what no script holds (or the device has vanished).
    bool Starved() const;

private:
    friend class ScriptedPort;
    friend HANDLE OpenScriptedPort(std::shared_ptr<ScriptedLine> line);
    struct Arrival {
        double at; // clock seconds
        std::size_t end;
    };

    // The port's side; each takes the lock.
    bool Fill(); // false once vanished
    std::size_t Take(BYTE* out, std::size_t n);
    bool Queued(DWORD& count); // waits when nothing is new since the last call
    void Await(double clockSeconds);
    void Purge();
    bool Gone();
    bool Record(std::span<const BYTE> bytes, WriteHandler& handler);
    bool Attach();
    void Detach();

    // Under the lock.
    void Advance();
    bool Vanished();
    std::size_t QueuedLocked() const { return m_arrived - m_read; }
    bool Exhausted() const { return m_read == m_bytes.size(); }
    // Waits up to the real time given, the next arrival, a Send or a cancel, then takes in what arrived.
    void WaitLocked(std::unique_lock<std::mutex>& lock, double realSeconds);

    mutable std::mutex m_lock;
    const int m_sent;                              // an event descriptor, readable after a Send
    std::uint64_t m_changes = 0;                   // counts arrivals, reads and purges
    std::uint64_t m_queriedAt = ~std::uint64_t{0}; // m_changes at the last query
    std::vector<BYTE> m_bytes;                     // sent; [m_read, m_arrived) is queued
    std::size_t m_read = 0;
    std::size_t m_arrived = 0;
    std::deque<Arrival> m_schedule; // runs yet to arrive, in order
    double m_lastArrival = 0;
    bool m_vanishWhenDone = false;
    bool m_gone = false;
    bool m_starved = false;
    bool m_attached = false;
    std::vector<BYTE> m_written;
    WriteHandler m_onWrite;
};

// CreateFileA for a script: a registered port handle, or INVALID_HANDLE_VALUE
// (87 without a line, 32 while another port is open on it).
HANDLE OpenScriptedPort(std::shared_ptr<ScriptedLine> line);

} // namespace nobrel::platform
