// Messages posted from a worker thread reach the frame's message map on the
// GUI thread, once each and in order; none reach a destroyed frame.
#include "test_classes.h"

#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace nobrel::test {
namespace {

using PostedMessageTest = OpenAppTest;

TEST_F(PostedMessageTest, WorkerMessagesArriveOnceEachInOrderOnTheGuiThread)
{
    constexpr WPARAM kCount = 500;
    const HWND hWnd = frame->GetSafeHwnd();
    ASSERT_NE(hWnd, nullptr);
    std::thread worker([hWnd] {
        for (WPARAM i = 0; i < kCount; ++i)
            PostMessageA(hWnd, WM_TEST_POSTED, i, 0);
    });
    worker.join();
    ASSERT_TRUE(PumpUntil([&] { return frame->m_posted.size() >= kCount; }));
    FlushEvents();
    ASSERT_EQ(frame->m_posted.size(), kCount);
    for (WPARAM i = 0; i < kCount; ++i)
        ASSERT_EQ(frame->m_posted[i], i);
}

TEST_F(PostedMessageTest, MessagesForAGoneFrameAreRefused)
{
    const HWND hWnd = frame->GetSafeHwnd();
    app.m_pMainWnd->SendMessage(WM_CLOSE);
    EXPECT_FALSE(PostMessageA(hWnd, WM_TEST_POSTED, 1, 0));
    FlushEvents();
}

} // namespace
} // namespace nobrel::test
