/*
 * Opens photo libraries over a PhotoStore and runs their changes on each library's own dispatch
 * queue. A change block runs with two thread-local lists set, one collecting the change requests
 * made in it and one the staged render paths handed out; the requests then record into a
 * ChangeSet. Deletions and reverts raise questions put one at a time to the library's asker, and
 * only when all are allowed is the change committed and observers told. Changes that arrive while
 * a question is open wait in waiting_ and run in order after it. The shared library is opened
 * lazily under a mutex, and a library that polls watches the store's data version on a main-thread
 * timer.
 */
#include "platform/photos/PHPhotoLibrary.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/authorization/AuthorizationStore.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/photos/PHChange.h"
#include "platform/photos/PHChangeRequest.h"
#include "platform/photos/ThumbnailCache.h"

namespace {

// Guards sharedLibrary and sharedFailure; held through the whole open, so concurrent first calls
// open the library once.
std::mutex sharedMutex;
std::shared_ptr<PHPhotoLibrary> sharedLibrary;
// Why the last try to open the shared library failed (null after a success).
NSErrorPtr sharedFailure;

// Points at recordOnQueue's list only while a change block runs on this thread; null elsewhere,
// which is how enlist tells a request made outside a block.
thread_local std::vector<std::shared_ptr<PHChangeRequest>>* changeRequestsUnderWay = nullptr;

}  // namespace

std::string PHPhotoLibrary::defaultLibraryPath() {
    // A set, non-empty variable wins; an empty one falls back to the application support folder.
    if (const char* path = std::getenv("TAVORIN_PHOTO_LIBRARY"); path && path[0]) return path;
    return NSSearchPathForDirectory(NSSearchPathDirectory::ApplicationSupport) + "/PhotoLibrary";
}

std::shared_ptr<PHPhotoLibrary> PHPhotoLibrary::sharedPhotoLibrary(NSErrorPtr* error) {
    std::lock_guard lock(sharedMutex);
    if (!sharedLibrary) {
        NSErrorPtr failure;
        // A library once opened is kept; after a failure nothing is kept, so the next call tries
        // to open again.
        sharedLibrary = openAt(defaultLibraryPath(), &failure);
        if (sharedLibrary) {
            // The application's library: the person is asked before photos are reverted or deleted.
            sharedLibrary->setAsker(askWithAlert);
            sharedFailure = nullptr;
        } else {
            if (!failure)
                failure = photos::PhotosError(photos::kPhotosErrorInternal, "The photo library could not be opened.",
                                              defaultLibraryPath());
            // Said once: a library that stays broken is asked for again at every turn.
            const bool repeated = sharedFailure &&
                                  sharedFailure->localizedDescription() == failure->localizedDescription() &&
                                  sharedFailure->localizedFailureReason() == failure->localizedFailureReason();
            if (!repeated)
                std::fprintf(stderr, "tavorin: %s (%s)\n", failure->localizedDescription().c_str(),
                             failure->localizedFailureReason().c_str());
            sharedFailure = failure;
        }
    }
    if (error) *error = sharedLibrary ? nullptr : sharedFailure;
    return sharedLibrary;
}

// Only the shared reference goes: holders of the old library keep using it, and the next
// sharedPhotoLibrary opens a new one.
void PHPhotoLibrary::resetSharedPhotoLibrary() {
    std::lock_guard lock(sharedMutex);
    sharedLibrary.reset();
    sharedFailure = nullptr;
}

std::shared_ptr<PHPhotoLibrary> PHPhotoLibrary::openAt(const std::string& folder, NSErrorPtr* error, Options options) {
    NSErrorPtr ignored;
    if (!error) error = &ignored;
    auto store = photos::PhotoStore::open(folder, error);
    if (!store) return nullptr;
    std::shared_ptr<PHPhotoLibrary> library(new PHPhotoLibrary);
    library->store_ = std::move(store);
    library->thumbnails_ = std::make_unique<ThumbnailCache>(ThumbnailCache::standardFolder());
    library->options_ = options;
    library->queue_ = dispatch_queue_create("the photo library's work");
    library->dataVersion_ = library->store_->dataVersion();
    if (options.pollsOtherProcesses) {
        std::weak_ptr<PHPhotoLibrary> weak = library;
        // Weak references on both sides keep the repeating one-second timer from holding the
        // library alive; the timer is scheduled on the main thread, where the destructor
        // invalidates it.
        auto schedule = [weak] {
            if (auto self = weak.lock()) {
                self->pollTimer_ = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [weak](NSTimer&) {
                    if (auto l = weak.lock()) l->pollForChanges();
                });
            }
        };
        if (NSThread::isMainThread()) schedule();
        else NSRunLoop::mainRunLoop().performBlock(schedule);
    }
    return library;
}

PHPhotoLibrary::~PHPhotoLibrary() {
    if (!pollTimer_) return;
    // Timers belong to the main thread; the last reference may go on the library's queue.
    if (NSThread::isMainThread()) pollTimer_->invalidate();
    else NSRunLoop::mainRunLoop().performBlock([timer = pollTimer_] { timer->invalidate(); });
}

int PHPhotoLibrary::authorizationStatus() { return AuthorizationStore::shared().status(AuthorizationService::Photos); }

void PHPhotoLibrary::requestAuthorization(std::function<void(int)> handler) {
    AuthorizationStore::shared().requestAccessAsync(AuthorizationService::Photos, std::move(handler));
}

bool PHPhotoLibrary::hasAccess() const {
    // A library opened without requiresAuthorization always has access.
    return !options_.requiresAuthorization || authorizationStatus() == PHAuthorizationStatusAuthorized;
}

std::vector<std::shared_ptr<PHChangeRequest>>* PHPhotoLibrary::currentChangeRequests() {
    return changeRequestsUnderWay;
}

namespace {
thread_local std::vector<std::string>* stagedOutputsUnderWay = nullptr;
}  // namespace

std::string PHPhotoLibrary::stagingPathForOutput() {
    std::string path = store_->stagingPath("jpg");
    // Inside a change block the path is recorded with the change, which removes the file when it
    // ends; outside one the caller keeps it.
    if (stagedOutputsUnderWay) stagedOutputsUnderWay->push_back(path);
    return path;
}

bool PHChangeRequest::enlist(const std::shared_ptr<PHChangeRequest>& request) {
    if (!changeRequestsUnderWay) {
        std::fprintf(stderr, "tavorin: a photo library change request was made outside a change block\n");
        return false;
    }
    changeRequestsUnderWay->push_back(request);
    return true;
}

// What a change block recorded, and the staged renders it was given: those are the library's
// own once the change ends, whatever its end, so they go with the record.
struct PHPhotoLibrary::Recorded {
    photos::ChangeSet changes;
    std::vector<std::string> outputs;
    // Before the change answers, so that its caller finds them gone.
    void release() {
        for (auto& path : outputs) ::unlink(path.c_str());
        outputs.clear();
    }
    // A record dropped without release still removes its files when its last reference goes.
    ~Recorded() { release(); }
};

std::shared_ptr<PHPhotoLibrary::Recorded> PHPhotoLibrary::recordOnQueue(const std::function<void()>& changeBlock,
                                                                        NSErrorPtr* error) {
    if (!hasAccess()) {
        *error = photos::PhotosError(photos::kPhotosErrorAccessUserDenied,
                                     "Tavorin is not allowed to change the photo library.");
        return nullptr;
    }
    auto recorded = std::make_shared<Recorded>();
    std::vector<std::shared_ptr<PHChangeRequest>> requests;
    // The lists are set only for the block's run on this thread: requests made on another thread,
    // or after it returns, are not collected.
    changeRequestsUnderWay = &requests;
    stagedOutputsUnderWay = &recorded->outputs;
    if (changeBlock) changeBlock();
    changeRequestsUnderWay = nullptr;
    stagedOutputsUnderWay = nullptr;

    // Requests record in the order they were made, after the block has returned.
    for (auto& request : requests) request->record(recorded->changes);
    // Also the staged renders of outputs made before the block.
    const std::string staging = store_->root() + "/staging/";
    for (auto& edit : recorded->changes.edits)
        if (edit.renderSource.rfind(staging, 0) == 0) recorded->outputs.push_back(edit.renderSource);
    return recorded;
}

bool PHPhotoLibrary::commitOnQueue(const Recorded& recorded, NSErrorPtr* error) {
    // An empty change writes nothing but still tells observers.
    if (!recorded.changes.empty() && !store_->commit(recorded.changes, error)) return false;
    notifyObservers();
    return true;
}

namespace {

// The questions a change raises, deletions first.
std::vector<PHPhotoLibrary::Question> questionsFor(const photos::ChangeSet& changes) {
    std::vector<PHPhotoLibrary::Question> questions;
    // For example, 2 deletions and edits Revert, Save, Revert give Delete 2 then Revert 2; a
    // change with neither gives no questions.
    if (!changes.deletions.empty())
        questions.push_back({PHPhotoLibrary::Question::Kind::Delete, changes.deletions.size()});
    const auto reverts = static_cast<std::size_t>(
        std::count_if(changes.edits.begin(), changes.edits.end(),
                      [](const photos::AssetEdit& edit) { return edit.kind == photos::AssetEdit::Kind::Revert; }));
    if (reverts > 0) questions.push_back({PHPhotoLibrary::Question::Kind::Revert, reverts});
    return questions;
}

NSErrorPtr notAllowed(const PHPhotoLibrary::Question& question) {
    const bool one = question.count == 1;
    const bool deletes = question.kind == PHPhotoLibrary::Question::Kind::Delete;
    return photos::PhotosError(
        photos::kPhotosErrorUserCancelled,
        std::string(one ? "The photo was not " : "The photos were not ") + (deletes ? "deleted." : "reverted."),
        "It was not allowed.");
}

// Calls the answer once: the first call, or "not allowed" when dropped uncalled.
class OnceAnswer {
public:
    explicit OnceAnswer(std::function<void(bool)> answer) : answer_(std::move(answer)) {}
    // std::exchange returns the old flag, so only the first give, or this destructor's false,
    // reaches the answer.
    ~OnceAnswer() { give(false); }
    void give(bool allowed) {
        if (std::exchange(given_, true)) return;
        if (answer_) answer_(allowed);
        answer_ = nullptr;
    }

private:
    std::function<void(bool)> answer_;
    bool given_ = false;
};

}  // namespace

void PHPhotoLibrary::performOnQueue(const std::function<void()>& changeBlock, const Completion& completion) {
    NSErrorPtr error;
    auto recorded = recordOnQueue(changeBlock, &error);
    // A change that cannot be recorded answers at once, with no question asked.
    if (!recorded) {
        if (completion) completion(false, error);
        return;
    }
    auto questions = questionsFor(recorded->changes);
    askOnQueue(std::move(recorded), std::move(questions), 0, completion);
}

void PHPhotoLibrary::askOnQueue(std::shared_ptr<Recorded> recorded, std::vector<Question> questions, std::size_t next,
                                Completion completion) {
    Asker asker;
    {
        std::lock_guard lock(mutex_);
        asker = asker_;
    }
    // A library with no asker, as openAt makes it, commits without asking; so does a change once
    // every question is allowed.
    if (next >= questions.size() || !asker) {
        NSErrorPtr error;
        const bool ok = commitOnQueue(*recorded, &error);
        recorded->release();
        if (completion) completion(ok, ok ? nullptr : error);
        return;
    }
    // While set, performChanges parks new changes in waiting_ instead of running them.
    asking_ = true;
    const Question question = questions[next];
    auto self = shared_from_this();
    // The answer may come on another thread, as askWithAlert's does from the main queue, so it is
    // carried back onto the library's queue before the next question or the refusal.
    auto once = std::make_shared<OnceAnswer>([self, recorded, questions, next, completion](bool allowed) {
        dispatch_async(self->queue_, [self, recorded, questions, next, completion, allowed] {
            self->asking_ = false;
            if (allowed) self->askOnQueue(recorded, questions, next + 1, completion);
            else {
                // A refused change commits nothing, and its staged renders are removed before the
                // completion runs.
                recorded->release();
                if (completion) completion(false, notAllowed(questions[next]));
            }
            // A later question of the same change keeps the others waiting.
            if (!self->asking_) self->resumeOnQueue();
        });
    });
    // The asker gets a callback holding the once-answer: if it drops the callback uncalled, the
    // last copy's destruction answers not allowed.
    asker(question, [once](bool allowed) { once->give(allowed); });
}

void PHPhotoLibrary::resumeOnQueue() {
    asking_ = false;
    // Waiting changes run in arrival order; one that raises a question sets asking_ again and the
    // rest keep waiting.
    while (!asking_ && !waiting_.empty()) {
        auto change = std::move(waiting_.front());
        waiting_.pop_front();
        change();
    }
}

void PHPhotoLibrary::performChanges(std::function<void()> changeBlock, Completion completion) {
    auto self = shared_from_this();
    dispatch_async(queue_, [self, changeBlock = std::move(changeBlock), completion = std::move(completion)] {
        auto change = [self, changeBlock, completion] { self->performOnQueue(changeBlock, completion); };
        // The check runs on the queue, where asking_ is read and written, so a change cannot slip
        // past an open question.
        if (self->asking_) self->waiting_.push_back(std::move(change));
        else change();
    });
}

bool PHPhotoLibrary::performChangesAndWait(std::function<void()> changeBlock, NSErrorPtr* error) {
    bool ok = false;
    NSErrorPtr failure;
    // Records and commits directly with no questions, so deletes and reverts made here are not
    // asked about; calling it from the library's own queue would wait on itself.
    dispatch_sync(queue_, [&] {
        auto recorded = recordOnQueue(changeBlock, &failure);
        ok = recorded && commitOnQueue(*recorded, &failure);
        if (recorded) recorded->release();
    });
    if (error) *error = ok ? nullptr : failure;
    return ok;
}

void PHPhotoLibrary::registerChangeObserver(const std::shared_ptr<PHPhotoLibraryChangeObserver>& observer) {
    std::lock_guard lock(mutex_);
    observers_.push_back(observer);
}

void PHPhotoLibrary::unregisterChangeObserver(const PHPhotoLibraryChangeObserver* observer) {
    std::lock_guard lock(mutex_);
    // Entries whose observer has gone are dropped along with the one named.
    std::erase_if(observers_, [observer](const auto& weak) {
        auto strong = weak.lock();
        return !strong || strong.get() == observer;
    });
}

void PHPhotoLibrary::notifyObservers() {
    std::vector<std::shared_ptr<PHPhotoLibraryChangeObserver>> live;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(observers_, [](const auto& weak) { return weak.expired(); });
        // Observers are called outside the lock, on the copies taken here, so one may register or
        // unregister from its callback.
        for (auto& weak : observers_)
            if (auto strong = weak.lock()) live.push_back(strong);
    }
    const PHChange change(shared_from_this());
    for (auto& observer : live) observer->photoLibraryDidChange(change);
}

void PHPhotoLibrary::pollForChanges() {
    const std::int64_t version = store_->dataVersion();
    {
        std::lock_guard lock(mutex_);
        // An unchanged version ends the poll without notifying; data_version moves when another
        // connection commits.
        if (version == dataVersion_) return;
        dataVersion_ = version;
    }
    auto self = shared_from_this();
    dispatch_async(queue_, [self] { self->notifyObservers(); });
}

void PHPhotoLibrary::setAsker(Asker asker) {
    std::lock_guard lock(mutex_);
    asker_ = std::move(asker);
}

void PHPhotoLibrary::setRemoteAsset(const std::string& uuid, std::vector<double> progressSteps) {
    std::lock_guard lock(mutex_);
    // A uuid keeps one entry: setting it again replaces its steps.
    std::erase_if(remote_, [&](const auto& r) { return r.first == uuid; });
    remote_.emplace_back(uuid, std::move(progressSteps));
}

std::vector<double> PHPhotoLibrary::remoteProgressSteps(const std::string& uuid) const {
    std::lock_guard lock(mutex_);
    for (auto& [id, steps] : remote_)
        if (id == uuid) return steps;
    return {};
}

void PHPhotoLibrary::finishRemoteDownload(const std::string& uuid) {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(remote_, [&](const auto& r) { return r.first == uuid; });
    }
    auto self = shared_from_this();
    // Observers are told on the queue, so a photo that became local is seen as changed.
    dispatch_async(queue_, [self] { self->notifyObservers(); });
}
