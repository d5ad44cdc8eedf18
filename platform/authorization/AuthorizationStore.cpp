/*
 * Keeps the answers to access requests in a JSON dictionary file keyed by "camera", "microphone",
 * "photos" or "location". The constructor reads the file once, and every setStatus rewrites it
 * whole under the store's mutex. requestAccess answers from a recorded state, or else from the
 * policy, and records what the policy decided. A file that cannot be read turns writing off, and
 * one that is damaged or not a dictionary is moved aside by the first write. Problems go to
 * stderr, and shared() builds one store for the process at the standard path.
 */
#include "platform/authorization/AuthorizationStore.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/StateFile.h"

namespace {

const char* serviceName(AuthorizationService s) {
    switch (s) {
    case AuthorizationService::Camera: return "camera";
    case AuthorizationService::Microphone: return "microphone";
    case AuthorizationService::Photos: return "photos";
    case AuthorizationService::Location: return "location";
    }
    return "unknown";
}

// Location alone goes up to kLocationAuthorizedWhenInUse; every other service stops at
// kAuthorizationAuthorized.
int highestState(AuthorizationService s) {
    return s == AuthorizationService::Location ? kLocationAuthorizedWhenInUse : kAuthorizationAuthorized;
}

std::mutex sharedMutex;
std::unique_ptr<AuthorizationStore> sharedStore;

}  // namespace

std::filesystem::path AuthorizationStore::standardStorePath() {
    std::filesystem::path base;
    // XDG_CONFIG_HOME counts only when it is absolute; otherwise HOME/.config is used, or
    // "/.config" when HOME is unset or empty, so HOME=/home/u gives
    // /home/u/.config/tavorin/authorization.json.
    if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && c[0] == '/') {
        base = c;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && home[0] ? home : "/") / ".config";
    }
    return base / "tavorin" / "authorization.json";
}

AuthorizationStore& AuthorizationStore::shared() {
    std::lock_guard lock(sharedMutex);
    // Built on the first call; after resetShared the next call builds a new store that reads the
    // file again.
    if (!sharedStore) sharedStore = std::make_unique<AuthorizationStore>(standardStorePath());
    return *sharedStore;
}

void AuthorizationStore::resetShared() {
    std::lock_guard lock(sharedMutex);
    sharedStore.reset();
}

AuthorizationStore::AuthorizationStore(std::filesystem::path file) : file_(std::move(file)) {
    StateFile::Reading reading = StateFile::read(file_);
    switch (reading.outcome) {
    // No file yet: the store starts empty and writes normally.
    case StateFile::Outcome::Missing: return;
    // Writes are refused from now on.
    case StateFile::Outcome::Unreadable:
        unreadable_ = true;
        say(reading.problem + "; answers will not be kept");
        return;
    case StateFile::Outcome::Read:
        if (reading.document.is_object()) {
            for (const auto& [key, value] : reading.document.items()) {
                // Only a state some service has; anything else would be narrowed into one.
                if (value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
                    value.get<std::int64_t>() <= kLocationAuthorizedWhenInUse)
                    states_[key] = value.get<int>();
            }
            return;
        }
        // Valid JSON that is not an object is handled like a damaged file.
        reading.problem = "does not hold a dictionary";
        break;
    case StateFile::Outcome::Damaged: break;
    }
    // The answers start empty, and the file is set aside by the first write.
    corrupt_ = true;
    setAsidePending_ = true;
    say(reading.problem + "; starting without answers, it is moved aside (" + file_.filename().string() +
        ".corrupt-<time>) when one is recorded");
}

int AuthorizationStore::status(AuthorizationService service) const {
    std::lock_guard lock(mutex_);
    auto it = states_.find(serviceName(service));
    // The constructor accepts states up to the location-only one for any key, so a stored value
    // above this service's highest reads as not determined.
    if (it == states_.end() || it->second < 0 || it->second > highestState(service)) return kAuthorizationNotDetermined;
    return it->second;
}

bool AuthorizationStore::setStatus(AuthorizationService service, int state) {
    std::lock_guard lock(mutex_);
    // An out-of-range state is clamped to 0 up to the service's highest; the answer holds in
    // memory even when writing fails.
    states_[serviceName(service)] = std::clamp(state, 0, highestState(service));
    return writeLocked();
}

int AuthorizationStore::requestAccess(AuthorizationService service) {
    const int state = status(service);
    // A recorded answer is returned without consulting the policy.
    if (state != kAuthorizationNotDetermined) return state;
    int answer = kAuthorizationNotDetermined;
    switch (policy()) {
    case AuthorizationPolicy::Grant: answer = highestState(service); break;
    case AuthorizationPolicy::Deny: answer = kAuthorizationDenied; break;
    // Nothing is recorded, so the next request asks the policy again.
    case AuthorizationPolicy::NeverAnswer: return kAuthorizationNotDetermined;
    }
    setStatus(service, answer);
    return answer;
}

void AuthorizationStore::requestAccessAsync(AuthorizationService service, std::function<void(int)> handler) {
    // Under NeverAnswer the handler is never called.
    if (policy() == AuthorizationPolicy::NeverAnswer) return;
    static const dispatch_queue_t queue = dispatch_queue_create("the answer to the access request");
    // Decided and recorded now, so the answer does not depend on the store outliving the queue.
    const int state = requestAccess(service);
    dispatch_async(queue, [state, handler = std::move(handler)] {
        if (handler) handler(state);
    });
}

AuthorizationPolicy AuthorizationStore::policy() const {
    std::lock_guard lock(mutex_);
    return policy_;
}

void AuthorizationStore::setPolicy(AuthorizationPolicy policy) {
    std::lock_guard lock(mutex_);
    policy_ = policy;
}

bool AuthorizationStore::isAuthorized(AuthorizationService service, int state) {
    return state == kAuthorizationAuthorized ||
           (service == AuthorizationService::Location && state == kLocationAuthorizedWhenInUse);
}

std::optional<std::filesystem::path> AuthorizationStore::setAsidePath() const {
    std::lock_guard lock(mutex_);
    return setAside_;
}

void AuthorizationStore::say(const std::string& problem) const {
    // Once while it stays the same: every request writes.
    if (problem == lastProblem_) return;
    lastProblem_ = problem;
    std::fprintf(stderr, "tavorin: the access document %s %s\n", file_.c_str(), problem.c_str());
}

bool AuthorizationStore::writeLocked() const {
    // False on every write, and the cause was already printed.
    if (unreadable_) return false;  // said when it was read
    std::string problem;
    if (setAsidePending_) {
        // Kept beside, never overwritten: whatever it held may still matter to the user.
        setAside_ = StateFile::setAside(file_, &problem);
        std::error_code ec;
        // When the damaged file is still there, it is not overwritten, and the pending flag stays
        // set so the next write tries again.
        if (!setAside_ && std::filesystem::symlink_status(file_, ec).type() != std::filesystem::file_type::not_found) {
            say(problem + "; answers hold until the program ends");
            return false;
        }
        setAsidePending_ = false;  // moved, or gone meanwhile
    }
    nlohmann::json json = nlohmann::json::object();
    // Every kept key is written back, including those read from the file.
    for (const auto& [key, value] : states_) json[key] = value;
    if (StateFile::write(file_, json, &problem)) return true;
    say(problem + "; answers hold until the program ends");
    return false;
}
