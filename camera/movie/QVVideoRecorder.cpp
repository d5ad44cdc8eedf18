/*
 * Records a movie to a file from frames and sound that a delegate hands over on the main thread.
 * start opens the writer, takes the first frame and sound synchronously, then runs a video pump
 * and, when there is sound, an audio pump on a queue of its own; each pump asks the delegate
 * through dispatch_sync onto the main queue. When a pump ends it reports to finishedWithSamples on
 * the main thread, and the last report finishes the file and passes the delegate its name, or an
 * empty one. stop tears everything down, or only sets cancel_ while pumps are still running.
 */
#include "camera/movie/QVVideoRecorder.h"

#include "camera/movie/QVFileUtility.h"
#include "platform/foundation/NSRunLoop.h"

using namespace platform;

namespace {

// A fresh ask: every field preset, so an answer never carries over from the one before.
QVVideoFrameRecord PresetRecord(const CVPixelBufferRef& buffer) {
    // The time is preset to 0 at timescale 60; the row stride and base address come from the
    // buffer, which callers lock before the delegate writes into it.
    QVVideoFrameRecord record;
    record.presentationTime = CMTimeMake(0, 60);
    record.bytesPerRow = CVPixelBufferGetBytesPerRow(buffer);
    record.pixels = static_cast<uint8_t*>(CVPixelBufferGetBaseAddress(buffer));
    return record;
}

}  // namespace

// An empty filename means the recorder names the file itself and marks it for deletion when it is
// destroyed.
QVVideoRecorder::QVVideoRecorder(QVVideoRecorderDelegate* delegate, std::string filename)
    : delegate_(delegate),
      callerNamed_(!filename.empty()),
      filename_(callerNamed_ ? std::move(filename) : QVFileUtility::defaultMovieFilename()) {}

QVVideoRecorder::~QVVideoRecorder() {
    // The pumps block in dispatch_sync onto the main queue, so the main run loop is run here until
    // both have reported; otherwise they could not finish.
    cancel_ = true;
    while (numToFinish_ > 0) NSRunLoop::mainRunLoop().runOnce();
    stop();
    if (!callerNamed_) QVFileUtility::markUniqueFilenameForDelete(filename_);
}

bool QVVideoRecorder::start(int32_t width, int32_t height, const CGAffineTransform* transform) {
    // No second start while a writer exists or pumps are still finishing.
    if (writer_ || numToFinish_ > 0 || !delegate_ || width <= 0 || height <= 0) return false;
    if (!QVFileUtility::nextMovieFilename(callerNamed_, &filename_)) return false;
    cancel_ = false;
    const bool hasAudio = delegate_->doesHaveAudio();
    writer_ = std::make_unique<AVAssetWriter>(filename_);
    videoInput_ = std::make_unique<AVAssetWriterInput>(AVMediaKind::Video, AVWriterInputSettings{width, height});
    if (transform) videoInput_->setTransform(*transform);
    writer_->addInput(*videoInput_);
    adaptor_ = std::make_unique<AVAssetWriterInputPixelBufferAdaptor>(*videoInput_);
    if (hasAudio) {
        audioInput_ = std::make_unique<AVAssetWriterInput>(AVMediaKind::Audio, AVWriterInputSettings{});
        writer_->addInput(*audioInput_);
    }
    CVPixelBufferRef first;
    // Any failure before the pumps start goes through stop, which tears everything down fully
    // because numToFinish_ is still 0.
    if (CVPixelBufferPoolCreate({static_cast<size_t>(width), static_cast<size_t>(height)}, &pool_) !=
            kCVReturnSuccess ||
        !writer_->startWriting() || CVPixelBufferPoolCreatePixelBuffer(pool_, &first) != kCVReturnSuccess) {
        stop();
        return false;
    }
    CVPixelBufferLockBaseAddress(first, 0);
    QVVideoFrameRecord record = PresetRecord(first);
    delegate_->getVideoFrame(&record);
    CVPixelBufferUnlockBaseAddress(first, 0);
    if (!record.frameReady || !CMTIME_IS_VALID(record.presentationTime)) {
        stop();
        return false;
    }
    CMSampleBufferRef sound;
    if (hasAudio) delegate_->getAudioSample(&sound);
    const CMTime audioTime = sound ? sound->presentationTimeStamp() : record.presentationTime;
    // The session starts at the earlier of the two first times, so neither track begins before it.
    // Example: video at 10.00 s and sound at 9.98 s start at 9.98 s.
    writer_->startSessionAtSourceTime(CMTimeCompare(record.presentationTime, audioTime) < 0 ? record.presentationTime
                                                                                            : audioTime);
    if (!adaptor_->appendPixelBuffer(first, record.presentationTime) ||
        (sound && !audioInput_->appendSampleBuffer(sound))) {
        stop();
        return false;
    }
    // One report is expected from each pump.
    numToFinish_ = hasAudio ? 2 : 1;
    queue_ = dispatch_queue_create("the movie being recorded");
    dispatch_async(queue_, [this] { videoPump(); });
    if (hasAudio) dispatch_async(queue_, [this] { audioPump(); });
    return true;
}

// One frame per pass; the pass queues the next, so the two pumps take turns on the queue.
void QVVideoRecorder::videoPump() {
    if (cancel_ || !videoInput_->isReadyForMoreMediaData()) return finishVideo();
    // A skipped frame keeps its locked buffer, and the next ask reuses it.
    if (!pending_) {
        if (CVPixelBufferPoolCreatePixelBuffer(pool_, &pending_) != kCVReturnSuccess) return finishVideo();
        CVPixelBufferLockBaseAddress(pending_, 0);
    }
    QVVideoFrameRecord record = PresetRecord(pending_);
    // The delegate is called on the main thread, and the record is filled in before the pump reads
    // it.
    dispatch_sync(dispatch_get_main_queue(), [&] { delegate_->getVideoFrame(&record); });
    if (cancel_ || !record.frameReady) return finishVideo();
    if (!record.skip) {
        CVPixelBufferUnlockBaseAddress(pending_, 0);
        const CVPixelBufferRef buffer = std::move(pending_);
        pending_.reset();
        if (!adaptor_->appendPixelBuffer(buffer, record.presentationTime)) return finishVideo();
    }
    dispatch_async(queue_, [this] { videoPump(); });
}

void QVVideoRecorder::audioPump() {
    if (cancel_ || !audioInput_->isReadyForMoreMediaData()) return finishAudio();
    CMSampleBufferRef sound;
    dispatch_sync(dispatch_get_main_queue(), [&] { delegate_->getAudioSample(&sound); });
    if (cancel_ || !sound || !audioInput_->appendSampleBuffer(sound)) return finishAudio();
    dispatch_async(queue_, [this] { audioPump(); });
}

void QVVideoRecorder::finishVideo() {
    if (pending_) CVPixelBufferUnlockBaseAddress(pending_, 0);
    pending_.reset();
    dispatch_sync(dispatch_get_main_queue(), [this] { finishedWithSamples(); });
}

void QVVideoRecorder::finishAudio() {
    dispatch_sync(dispatch_get_main_queue(), [this] { finishedWithSamples(); });
}

void QVVideoRecorder::finishedWithSamples() {
    // The first pump to end only counts down; the last one finishes the file.
    if (--numToFinish_ > 0) return;
    // The writer's status tells whether every append went in: only a complete movie is named.
    const bool complete = writer_->finishWriting();
    const std::string finished = complete ? filename_ : std::string();
    stop();
    delegate_->finishedRecording(finished);
}

void QVVideoRecorder::stop() {
    // While pumps run this only asks them to stop; the last finishedWithSamples calls stop again
    // once the count is 0, and that call tears down.
    if (numToFinish_ > 0) {
        cancel_ = true;
        return;
    }
    // A writer that has already finished or failed is not cancelled.
    if (writer_ && writer_->status() == AVAssetWriterStatus::Writing) writer_->cancelWriting();
    adaptor_.reset();
    writer_.reset();
    videoInput_.reset();
    audioInput_.reset();
    pool_.reset();
    cancel_ = false;
}
