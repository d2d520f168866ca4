/*
 * Chooses the next image to fetch from a snapshot of the station, and measures from frame times
 * how long telemetry has come. Decide first forgets tries, refusals and hold when the pass key has
 * changed, so what Refused and Hold set lasts until the next key.
 */
#include "autofetch_decision.h"

#include <algorithm>

namespace nobrel::image {

std::optional<int> CAutoFetchPlanner::Decide(const CFetchScene& scene)
{
    FollowPass(scene.dPassKey);
    if (m_bHeld || !scene.bAutoFetch || !scene.bLineOpen || scene.bFetchRunning || scene.bUserDialogOpen ||
        !HasTime(scene))
        return std::nullopt;
    // A refusal of image 3 with 8 on board leaves 0 to 2.
    const int nEnd = std::min({scene.nImagesOnBoard, m_nRefusedFrom, kMaxImageNumber + 1});
    for (int n = 0; n < nEnd; ++n) {
        if (scene.held(n) == ImageHeld::Whole || m_tries[n] >= kTriesPerPass)
            continue;
        // Counted when handed out, so a fetch that fails uses up a try as well.
        ++m_tries[n];
        return n;
    }
    return std::nullopt;
}

void CAutoFetchPlanner::Refused(int nImage)
{
    m_nRefusedFrom = std::min(m_nRefusedFrom, nImage);
}

bool CAutoFetchPlanner::HasTime(const CFetchScene& scene) const
{
    if (scene.bKnowsSky)
        return scene.dLosUnix && *scene.dLosUnix - scene.dNowUnix >= kMinSecondsLeft;
    return scene.dHeardSeconds >= kHeardSeconds;
}

void CAutoFetchPlanner::FollowPass(double dPassKey)
{
    if (m_dPassKey == dPassKey)
        return;
    m_dPassKey = dPassKey;
    m_tries.clear();
    m_nRefusedFrom = kMaxImageNumber + 1;
    m_bHeld = false;
}

void CHeardRun::Tick(std::time_t timeLastFrame, std::time_t now)
{
    const bool bHeard = timeLastFrame != 0 && now - timeLastFrame <= kGapSeconds;
    if (!bHeard)
        m_timeRunStart = 0;
    else if (m_timeRunStart == 0)
        m_timeRunStart = timeLastFrame;
    // With the last frame at 100 and a fetch ended at 160, the silence at 170 is 10 seconds, not
    // 70, and the pass goes on.
    if (now - std::max(timeLastFrame, m_timeFetchEnded) > kPassGapSeconds)
        m_timePassStart = 0;
    else if (bHeard && m_timePassStart == 0)
        m_timePassStart = timeLastFrame;
}

void CHeardRun::FetchEnded(std::time_t now)
{
    m_timeFetchEnded = now;
    m_timeRunStart = 0; // the frames that come at once after it are no 10 s yet
}

} // namespace nobrel::image
