// The pull-model recorder on a real file: the delegate is asked on the main thread, frame by
// frame and buffer by buffer, until it has none; a skip keeps the buffer; a cancel still
// finishes a complete movie; the delegate hears of the movie exactly once.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "camera/movie/QVVideoRecorder.h"
#include "platform/avfoundation/AVAssetReader.h"
#include "platform/foundation/NSRunLoop.h"
#include "support/HangGuard.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

// Stands in for the app's delegate. It paints up to framesWanted solid frames at 30 per second and
// gives up to soundsWanted audio buffers. It records each ask before answering it. skipAt asks for
// one skip, cancelAfter cancels once that many frames are given, and repeatTimeAt reuses the
// previous frame's time.
struct Supplier : QVVideoRecorderDelegate {
    int frames = 0, framesWanted = 0, sounds = 0, soundsWanted = 0;
    int skipAt = -1, cancelAfter = -1, repeatTimeAt = -1;
    bool audio = true;
    QVVideoRecorder* recorder = nullptr;
    std::vector<std::string> finished;
    std::vector<QVVideoFrameRecord> asks;  // as each ask arrived, before it was answered
    // Makes the skip happen only once, so the next ask for the same frame number gets a real frame
    // and a skip cannot repeat forever.
    bool skipped = false;

    bool doesHaveAudio() override { return audio; }
    void getVideoFrame(QVVideoFrameRecord* r) override {
        // mainThread is taken when the object is built on the test's thread, which is the thread
        // that turns the main loop in RunUntilFinished.
        EXPECT_TRUE(std::this_thread::get_id() == mainThread);
        asks.push_back(*r);
        // The cancel comes before the framesWanted check, so this ask is still answered; with
        // cancelAfter 5 the sixth ask paints frame 5, yet the case expects five frames in the
        // movie.
        if (frames == cancelAfter) recorder->cancel();
        // Returning with frameReady still false is the answer that no frame is left.
        if (frames >= framesWanted) return;
        if (frames == skipAt && !skipped) {
            skipped = true;
            // frames is not advanced on a skip, so the skipped frame number is asked for again;
            // the skip case still expects all 12 frames.
            r->skip = true;
            r->frameReady = true;
            return;
        }
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                // Rows are stepped by bytesPerRow rather than 64 × 4, because the buffer's rows
                // may be wider than the painted area; each pixel takes 4 bytes.
                uint8_t* p = r->pixels + static_cast<size_t>(y) * r->bytesPerRow + static_cast<size_t>(x) * 4;
                p[0] = 20, p[1] = 200, p[2] = 30, p[3] = 255;
            }
        // Frame n is at n/30 s; with repeatTimeAt 4, frame 4 gets 3/30 s, the same time as frame
        // 3.
        r->presentationTime = CMTimeMake(frames == repeatTimeAt ? frames - 1 : frames, 30);
        ++frames;
        r->frameReady = true;
    }
    void getAudioSample(CMSampleBufferRef* sample) override {
        if (sounds >= soundsWanted) return;
        // 882 samples at 44100 Hz last 20 ms, so buffer n starts at 20·n ms; 20 buffers cover 400
        // ms, as long as 12 frames at 30 per second.
        std::vector<int16_t> pcm(882);
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = static_cast<int16_t>(5000 * std::sin(static_cast<double>(i) * 0.05));
        *sample = CMSampleBuffer::audioPCM(std::move(pcm), 1, 44100, CMTimeMake(20 * sounds++, 1000));
    }
    // A failed movie arrives here as an empty name, as the failure case expects.
    void finishedRecording(const std::string& filename) override { finished.push_back(filename); }
    std::thread::id mainThread = std::this_thread::get_id();
};

// Turns the main loop until the delegate hears of the movie.
bool RunUntilFinished(const Supplier& supplier) {
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    // When a turn of the loop finds nothing to run, the step sleeps 1 ms instead of spinning;
    // callers assert the result.
    return hangguard::WaitUntil([&supplier] { return !supplier.finished.empty(); },
                                [&loop] {
                                    if (!loop.runOnce()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                });
}

// Counts the video samples by reading the movie to its end; gives -1 if reading cannot start or
// does not end Completed, so an unreadable file never passes as a short one.
int CountFrames(const std::string& path) {
    AVAssetReader reader(AVURLAsset::URLAssetWithURL(path));
    AVAssetReaderTrackOutput output(AVMediaKind::Video);
    reader.addOutput(output);
    if (!reader.startReading()) return -1;
    int n = 0;
    while (output.copyNextSampleBuffer()) ++n;
    return reader.status() == AVAssetReaderStatus::Completed ? n : -1;
}

class PullRecorder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps runs of the binary that overlap from sharing a directory.
        dir_ = fs::temp_directory_path() / ("tavorin-pull-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(PullRecorder, AsksUntilTheDelegateHasNoneAndNamesTheCompleteMovie) {
    struct Case {
        bool audio;
        int skipAt, cancelAfter, wantFrames;
    };
    // Audio with a skip at frame 3 still gives 12 frames; video only gives 12; a cancel after 5
    // frames gives 5.
    const Case cases[] = {{true, 3, -1, 12}, {false, -1, -1, 12}, {true, -1, 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.audio) + " " + std::to_string(c.cancelAfter));
        const std::string movie = (dir_ / "pulled.mov").string();
        // Every case writes the same name, so the previous case's movie must go first.
        fs::remove(movie);
        Supplier supplier;
        supplier.framesWanted = 12;
        supplier.soundsWanted = 20;
        supplier.audio = c.audio;
        supplier.skipAt = c.skipAt;
        supplier.cancelAfter = c.cancelAfter;
        QVVideoRecorder recorder(&supplier, movie);
        // Set after construction because the recorder needs the delegate first, and getVideoFrame
        // needs the recorder to cancel it.
        supplier.recorder = &recorder;
        ASSERT_TRUE(recorder.start(64, 48, nullptr));
        // A start while a recording runs returns false.
        EXPECT_FALSE(recorder.start(64, 48, nullptr)) << "a recording runs";
        ASSERT_TRUE(RunUntilFinished(supplier));
        EXPECT_EQ(supplier.finished, std::vector<std::string>{movie});
        EXPECT_EQ(CountFrames(movie), c.wantFrames);
        // Each ask was copied before it was answered, so this checks what the recorder handed
        // over: both flags clear and the time zeroed.
        for (const QVVideoFrameRecord& ask : supplier.asks) {
            EXPECT_FALSE(ask.frameReady || ask.skip) << "flags preset before every ask";
            EXPECT_EQ(ask.presentationTime.value, 0);
        }
        // All 20 buffers are expected only when no cancel cuts the audio short.
        if (c.audio && c.cancelAfter < 0) {
            EXPECT_EQ(supplier.sounds, 20);
        }
    }
}

TEST_F(PullRecorder, AFailedMovieIsReportedOnceWithoutANameAndLeavesNoFile) {
    Supplier supplier;
    supplier.framesWanted = 8;
    supplier.soundsWanted = 10;
    supplier.repeatTimeAt = 4;  // the writer cannot take a time twice
    QVVideoRecorder recorder(&supplier, (dir_ / "failed.mov").string());
    supplier.recorder = &recorder;
    ASSERT_TRUE(recorder.start(64, 48, nullptr));
    ASSERT_TRUE(RunUntilFinished(supplier));
    // Reported exactly once, with an empty name.
    EXPECT_EQ(supplier.finished, std::vector<std::string>{""});
    // The failed movie's file is removed too.
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(PullRecorder, NoFirstFrameMeansNoRecordingAndNoFile) {
    Supplier supplier;
    QVVideoRecorder recorder(&supplier, (dir_ / "none.mov").string());
    // framesWanted is 0, so the first ask gets no frame and start fails; no finish is reported and
    // no file is made.
    EXPECT_FALSE(recorder.start(64, 48, nullptr));
    EXPECT_TRUE(supplier.finished.empty());
    EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
