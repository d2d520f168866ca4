// When the station fetches an image by itself, and which: window-free, from
// what the station sees each second.
//
// An opportunity is when fetching is on, telemetry reports an image on board
// that the catalogue does not hold whole, the line has time left (with the
// sky known: the pass under way has at least kMinSecondsLeft above the
// lowest elevation that counts; without: telemetry has come for
// kHeardSeconds without a gap), no fetch runs and no dialog of the user's is
// open. Then the lowest-numbered image that is missing or has holes is
// fetched, unless it has been tried kTriesPerPass times this pass: then the
// next one. Once the user has stopped a fetch, nothing more is fetched
// that pass. An image the PHT refused is not on board: neither it nor any
// above it is asked for again this pass (a frame that claims too many
// images costs one refusal, not one for each).
#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <optional>

namespace nobrel::image {

inline constexpr double kMinSecondsLeft = 120;
inline constexpr double kHeardSeconds = 10;
// Without a frame for longer than this, telemetry has a gap.
inline constexpr std::time_t kGapSeconds = 3;
// Without the sky, a silence this long (the station's own fetches aside) ends a pass.
inline constexpr std::time_t kPassGapSeconds = 30;
inline constexpr int kTriesPerPass = 3;
// The no-image byte is 0xFF: image numbers end below it.
inline constexpr int kMaxImageNumber = 254;

enum class ImageHeld { Missing, Holed, Whole };

// What the station sees now.
struct CFetchScene {
    bool bAutoFetch = false;
    bool bLineOpen = false;
    int nImagesOnBoard = 0;             // as telemetry last reported it
    std::function<ImageHeld(int)> held; // what the catalogue holds of an image
    bool bKnowsSky = false;
    std::optional<double> dLosUnix; // with the sky: LOS of the pass under way, if one is
    double dHeardSeconds = 0;       // without the sky: telemetry without a gap until now
    double dNowUnix = 0;
    bool bFetchRunning = false;
    bool bUserDialogOpen = false;
    // Changes when a new pass begins: the tries are counted per pass.
    double dPassKey = 0;
};

class CAutoFetchPlanner {
public:
    // The image to fetch now, if this is an opportunity. Counts the try.
    std::optional<int> Decide(const CFetchScene& scene);
    // The PHT said no to the image just tried.
    void Refused(int nImage);
    // The user stopped the fetch: no other this pass.
    void Hold() { m_bHeld = true; }

private:
    bool HasTime(const CFetchScene& scene) const;
    void FollowPass(double dPassKey);

    std::optional<double> m_dPassKey;
    std::map<int, int> m_tries; // this pass, by image
    int m_nRefusedFrom = kMaxImageNumber + 1;
    bool m_bHeld = false;
};

// Without the sky: how long telemetry has come without a gap, and which
// pass it belongs to. Told once a second of the last frame's time; the
// station's own fetch (which stops the reader) ends the run, but is no gap
// in the pass.
class CHeardRun {
public:
    void Tick(std::time_t timeLastFrame, std::time_t now);
    void FetchEnded(std::time_t now);
    double Seconds(std::time_t now) const { return m_timeRunStart ? static_cast<double>(now - m_timeRunStart) : 0; }
    // The first frame of the pass; 0 before one.
    std::time_t PassStart() const { return m_timePassStart; }

private:
    std::time_t m_timeRunStart = 0;
    std::time_t m_timePassStart = 0;
    std::time_t m_timeFetchEnded = 0;
};

} // namespace nobrel::image
