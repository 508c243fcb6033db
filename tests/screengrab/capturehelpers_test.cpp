// What the capture refuses without a display, and the frame-rate log.

#include "desktopcapture.h"
#include "fpspritfloghelper.h"
#include "logtail.h"
#include "tempdir.h"

#include <gtest/gtest.h>

namespace {

TEST(DesktopCaptureSettings, RectangleIsEvenAndRatesOfZeroOrLessAreRefused)
{
    LogTail log;
    DesktopCapture::FrameSignal frames;
    DesktopCapture capture(frames);

    capture.setCaptureRect(QRect(3, 5, 1001, 601));
    EXPECT_EQ(capture.captureRect(), QRect(3, 5, 1000, 600));
    capture.setCaptureRect(QRect(0, 0, -4, 10));
    EXPECT_EQ(capture.captureRect(), QRect(0, 0, -4, 10)) << "an invalid rectangle is kept as given";

    // Without a rate nothing starts.
    capture.startCapture();
    EXPECT_FALSE(capture.isStarted());
    capture.setVideoFps(0);
    capture.setVideoFps(-5);
    EXPECT_EQ(capture.videoFps(), 0);
    capture.setVideoFps(20);
    capture.setVideoFps(0);
    EXPECT_EQ(capture.videoFps(), 20);
    EXPECT_EQ(log.count("DesktopCapture::setVideoFps refused"), 3);
    EXPECT_EQ(log.count("DesktopCapture::startCapture refused"), 1);

    // Stop before any start writes its lines once and changes nothing.
    capture.stopCapture();
    capture.stopCapture();
    EXPECT_EQ(log.count("DesktopCapture::stopCapture stop capture finish."), 1);
    EXPECT_FALSE(capture.isStarted());
}

TEST(DesktopCaptureSettings, NoDisplayMeansNoFramesAndALogLine)
{
    LogTail log;
    testsupport::ScopedEnv noDisplay("DISPLAY", "");
    DesktopCapture::FrameSignal frames;
    DesktopCapture capture(frames);
    capture.setVideoFps(25);
    capture.setCaptureRect(QRect(0, 0, 64, 64));
    capture.startCapture();
    capture.stopCapture(); // joins the capture thread, which has written its lines by then
    EXPECT_EQ(log.count("X11Connection cannot open the display"), 1);
    EXPECT_EQ(log.count("the screen cannot be captured; no frames follow"), 1);
}

TEST(FpsPritfLogHelper, FirstCallStartsTheMinuteAndEachFullMinuteLogsItsAverage)
{
    LogTail log;
    const std::wstring tag = L"desktop-capture";
    const uint32_t start = 0xFFFF0000u; // the minute runs across the clock's wrap
    FpsPritfLogHelper::updateAt(tag, start);
    for (uint32_t i = 1; i <= 1500; ++i)
        FpsPritfLogHelper::updateAt(tag, start + i * 40);
    EXPECT_EQ(log.count("AVG_FPS"), 0) << "exactly 60000 ms is not over the minute";
    FpsPritfLogHelper::updateAt(tag, start + 60001);
    EXPECT_EQ(log.count("FpsPritfLogHelper::_updatePublishFPS  desktop-capture AVG_FPS : 25 FPS : 1501"), 1);
}

} // namespace
