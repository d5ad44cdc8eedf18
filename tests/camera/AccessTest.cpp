// Access tests and requests over the shared access store: the mapping of platform states,
// each policy of the store, the camera request answering the state read again, answers that
// persist, and a corrupt store document kept aside rather than overwritten.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "camera/capture/AccessViewController.h"
#include "platform/authorization/AuthorizationStore.h"
#include "support/HangGuard.h"

namespace {

namespace fs = std::filesystem;

// SetUp points XDG_CONFIG_HOME at a fresh directory and only then resets the shared store, so the
// store rebuilt afterwards sees the new variable; TearDown resets the store before deleting the
// directory.
class AccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, not a literal, because mkdtemp rewrites the six X's in place.
        char pattern[] = "/tmp/tavorin-access-XXXXXX";
        root = mkdtemp(pattern);
        ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        AuthorizationStore::resetShared();
    }
    void TearDown() override {
        AuthorizationStore::resetShared();
        fs::remove_all(root);
    }
    // The answer of a request, waited for (it comes from another queue).
    template <class Request>
    std::optional<int> Answer(Request request) {
        // The promise is shared with the callback, so it outlives this call even when the wait
        // below times out and the answer arrives later.
        auto promise = std::make_shared<std::promise<int>>();
        auto future = promise->get_future();
        request([promise](int access) { promise->set_value(access); });
        // A request that has not answered by the hang guard's deadline yields nullopt, which
        // compares unequal to every expected int.
        if (future.wait_until(hangguard::Deadline()) != std::future_status::ready) return std::nullopt;
        return future.get();
    }
    fs::path root;
};

// Each row is a platform state and the access expected from the photo, media and location
// mappings: 0 to 3 map to themselves, -1 and 5 to 0 in all three, and 4 to 0 except for location,
// where it gives 3.
TEST_F(AccessTest, PlatformStatesMapToAccess) {
    struct Case {
        int status, photo, media, location;
    } cases[] = {{-1, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}, {4, 0, 0, 3}, {5, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(AccessViewController::accessForPhotoStatus(c.status), c.photo);
        EXPECT_EQ(AccessViewController::accessForMediaAccess(c.status), c.media);
        EXPECT_EQ(AccessViewController::accessForLocationStatus(c.status), c.location);
    }
}

TEST_F(AccessTest, RequestsAnswerByThePolicyAndPersist) {
    auto& store = AuthorizationStore::shared();
    EXPECT_EQ(AccessViewController::hasCameraAccess(), 0);
    EXPECT_FALSE(AccessViewController::hasCameraAndPhotoAccess());

    store.setPolicy(AuthorizationPolicy::Deny);
    EXPECT_EQ(Answer(AccessViewController::requestMicrophoneAccess), 2);
    EXPECT_EQ(AccessViewController::hasMicrophoneAccess(), 2);

    // Under NeverAnswer the callback must never run, not even once the policy becomes Grant, as
    // the count of calls checked further down shows.
    store.setPolicy(AuthorizationPolicy::NeverAnswer);
    std::atomic<int> calls = 0;
    AccessViewController::requestCameraAccess([&](int) { ++calls; });
    EXPECT_EQ(AccessViewController::hasCameraAccess(), 0) << "still not determined";

    store.setPolicy(AuthorizationPolicy::Grant);
    EXPECT_EQ(Answer(AccessViewController::requestCameraAccess), 3);
    EXPECT_EQ(Answer(AccessViewController::requestPhotoAccess), 3);
    EXPECT_TRUE(AccessViewController::hasCameraAndPhotoAccess());
    // The 2 stored under Deny stands even though the policy now grants.
    EXPECT_EQ(Answer(AccessViewController::requestMicrophoneAccess), 2) << "a refusal stands";
    EXPECT_EQ(calls.load(), 0);

    // The camera request answers the state read again, not the platform's flag: a state set
    // while the request was on its way wins.
    store.setStatus(AuthorizationService::Camera, 1);
    EXPECT_EQ(Answer(AccessViewController::requestCameraAccess), 1);

    store.setStatus(AuthorizationService::Location, 4);
    EXPECT_EQ(AccessViewController::hasLocationAccess(), 3);
    // Resetting drops the shared store, so the checks below read what the earlier answers left
    // behind.
    AuthorizationStore::resetShared();
    EXPECT_EQ(AccessViewController::hasPhotoAccess(), 3) << "answers persist";
    EXPECT_EQ(AccessViewController::hasMicrophoneAccess(), 2);
    EXPECT_EQ(AccessViewController::hasCameraAccess(), 1);
}

TEST_F(AccessTest, ACorruptDocumentIsReportedAndKeptAside) {
    const fs::path file = AuthorizationStore::standardStorePath();
    fs::create_directories(file.parent_path());
    // The ofstream is a temporary, closed at the end of this statement and before shared() loads
    // the truncated document.
    std::ofstream(file) << "{\"camera\": 3,";
    auto& store = AuthorizationStore::shared();
    EXPECT_TRUE(store.foundCorruptDocument());
    EXPECT_EQ(AccessViewController::hasCameraAccess(), 0);
    // The corrupt document reads as 0, yet a request is still answered: 3, with no policy set.
    EXPECT_EQ(Answer(AccessViewController::requestPhotoAccess), 3);
    ASSERT_TRUE(store.setAsidePath());
    std::ifstream aside(*store.setAsidePath());
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>()),
              "{\"camera\": 3,");
    AuthorizationStore::resetShared();
    // The rebuilt store no longer reports corruption, and the photo answer given after the corrupt
    // read is still there.
    EXPECT_FALSE(AuthorizationStore::shared().foundCorruptDocument());
    EXPECT_EQ(AccessViewController::hasPhotoAccess(), 3);
}

}  // namespace
