// The store look-up and what follows it: the address, the fetch and parse on the look-up
// thread, the outcome on the main thread, the alert and its buttons, the texts and the store
// page.
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLocalizedString.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "screens/rating/RatingPrompt.h"

namespace {

// An unset variable comes back as an empty string, so callers only test for empty, for example to
// fall back from an injected address to the environment.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Keeps letters, digits and "-._~" as they are and writes every other byte as "%" plus two
// uppercase hex digits. A space (0x20) becomes "%20", because 0x20 >> 4 is 2 and 0x20 & 15 is 0.
std::string PercentEncoded(const std::string& text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// A positive integer given as a number or as digits that fit 64 bits; 0 for anything else.
uint64_t PositiveInteger(const nlohmann::json& value) {
    // A negative JSON integer, a float or a boolean all yield 0, so 0 means "no usable ID" to the
    // callers.
    if (value.is_number_unsigned()) return value.get<uint64_t>();
    if (value.is_number_integer()) return value.get<int64_t>() > 0 ? static_cast<uint64_t>(value.get<int64_t>()) : 0;
    if (!value.is_string()) return 0;
    const std::string& digits = value.get_ref<const std::string&>();
    // More than 20 digits cannot fit in 64 bits, so such a string is refused before the loop runs.
    if (digits.empty() || digits.size() > 20) return 0;
    uint64_t n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return 0;
        const uint64_t d = static_cast<uint64_t>(c - '0');
        // The check runs before the multiply so it cannot wrap. The digits one past the 64-bit
        // maximum return 0 rather than a truncated value. A string of zeros also returns 0.
        if (n > (UINT64_MAX - d) / 10) return 0;
        n = n * 10 + d;
    }
    return n;
}

// Versions compared with runs of digits as numbers ("1.10" after "1.9").
int CompareVersions(const std::string& a, const std::string& b) {
    // Digit runs are compared as numbers and other characters one by one. Comparing "1.10" with
    // "1.9": "1" equals "1", "." equals ".", then "10" beats "9" because it is longer after
    // leading zeros are stripped.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
            std::string x = a.substr(i, ei - i), y = b.substr(j, ej - j);
            // Leading zeros are stripped so "007" and "7" compare equal. An all-zero run becomes
            // empty, because find_first_not_of returns npos and the min clamps it to the size.
            x.erase(0, std::min(x.find_first_not_of('0'), x.size()));
            y.erase(0, std::min(y.find_first_not_of('0'), y.size()));
            // Once leading zeros are gone, the longer run of digits is the larger number. Equal
            // lengths fall back to a plain string comparison, which matches numeric order for
            // same-length digits.
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (x != y) return x < y ? -1 : 1;
            i = ei, j = ej;
        } else {
            if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
            ++i, ++j;
        }
    }
    // When one string is a prefix of the other, the longer one counts as newer, so "1.2.1" is
    // after "1.2".
    return i < a.size() ? 1 : j < b.size() ? -1 : 0;
}

// The user's preferred languages: LANGUAGE's list, then the locale variables' language.
std::vector<std::string> PreferredLanguages() {
    std::vector<std::string> languages;
    // Drops any ".charset" or "@modifier" part and adds the full tag, then its bare language.
    // "de_AT.UTF-8" adds "de_AT" and then "de".
    const auto add = [&languages](const std::string& tag) {
        const std::string full = tag.substr(0, tag.find_first_of(".@"));
        // "C" and "POSIX" name no language, so they add nothing. Duplicates are not removed.
        if (full.empty() || full == "C" || full == "POSIX") return;
        languages.push_back(full);
        const size_t underscore = full.find('_');
        if (underscore != std::string::npos) languages.push_back(full.substr(0, underscore));
    };
    std::stringstream list(Environment("LANGUAGE"));
    for (std::string item; std::getline(list, item, ':');) add(item);
    // Only the first non-empty variable of LC_ALL, LC_MESSAGES and LANG counts. LC_ALL=C still
    // stops the search even though add keeps nothing from it.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string value = Environment(name);
        if (!value.empty()) {
            add(value);
            break;
        }
    }
    return languages;
}

NSErrorPtr LookupError(long code, const std::string& description) {
    return NSError::errorWithDomain(RatingPromptErrorDomain, code, description);
}

// Shared by the look-up thread's "not found" result and finishLookup's own "nothing to rate"
// failure, so both report the same text under code 2.
const std::string kNotFoundDescription = "The application could not be found on the App Store.";

}  // namespace

// What the main thread hands the look-up thread, and what comes back.
struct RatingPrompt::Lookup {
    // Request.
    std::string url, bundleID, version;
    // Copied from the prompt's settings on the main thread, so the look-up thread reads no member
    // of the prompt except the cancel flag.
    bool onlyLatest = true, preview = false, customPage = false;
    // Zero means no store ID is known yet. Together with customPage, it decides whether a missing
    // entry is an error.
    uint64_t knownID = 0;
    double timeout = kDefaultLookupTimeout;
    // Outcome.
    NSErrorPtr error;
    // Set once the store's entry carries this program's bundle ID. Only then does finishLookup
    // take genreID and trackID.
    bool matched = false;
    uint64_t trackID = 0, genreID = 0;
    // Collected here and written out by finishLookup on the main thread, not logged from this
    // thread.
    std::vector<std::string> verboseLines;

    // Fetches the address, checks the status and the JSON shape, takes the last element of
    // "results" as the entry, and matches its bundle ID. It sets error (codes 1 to 3 in the
    // prompt's domain), matched, and the IDs. When nothing is found but a custom page exists and
    // no ID is known, it returns with only a verbose line and no error.
    void run(const std::function<HTTPResponse(const std::string&, double, const std::atomic<bool>&)>& fetch,
             const std::atomic<bool>& cancel) {
        // An injected fetch replaces the HTTP client entirely. The cancel flag is passed along so
        // a long request can stop early.
        const HTTPResponse response = fetch ? fetch(url, timeout, cancel) : HTTPClient::get(url, timeout, &cancel);
        if (response.error) {
            error = response.error;
            return;
        }
        if (response.status != 200) {
            error = NSError::errorWithDomain(HTTPResponseErrorDomain, response.status,
                                             "The server returned a " + std::to_string(response.status) + " error");
            return;
        }
        // Parsing with exceptions off yields a discarded value on bad input. That value is not an
        // object, so it lands in the "could not be read" branch.
        const nlohmann::json answer = nlohmann::json::parse(response.body, nullptr, false);
        const auto results = answer.is_object() ? answer.find("results") : answer.end();
        // A missing "results" key is accepted and treated as "not found". Only a "results" that is
        // present but not an array counts as unreadable.
        if (!answer.is_object() || (results != answer.end() && !results->is_array())) {
            error = NSError::errorWithDomain(RatingPromptJSONErrorDomain, 1, "The store's answer could not be read.");
            return;
        }
        const nlohmann::json* entry =
            results != answer.end() && !results->empty() && results->back().is_object() ? &results->back() : nullptr;
        const auto bundle = entry ? entry->find("bundleId") : answer.end();
        if (!entry || bundle == entry->end() || !bundle->is_string()) {
            if (knownID == 0 && customPage) {
                verboseLines.push_back(
                    "RatingPrompt could not find your app on iTunes. If your app is not yet on the store "
                    "or is not intended for App Store release then don't worry about this");
                return;
            }
            verboseLines.push_back(
                "RatingPrompt could not find this application on iTunes. If your app is not intended "
                "for App Store release then you must specify a custom ratingsURL. If this is the first "
                "release of your application then it's not a problem that it cannot be found on the "
                "store yet");
            error = LookupError(2, kNotFoundDescription);
            return;
        }
        const std::string storeBundle = bundle->get<std::string>();
        if (storeBundle != bundleID) {
            verboseLines.push_back("RatingPrompt found that the application bundle ID (" + bundleID +
                                   ") does not match the bundle ID of the app found on iTunes (" + storeBundle +
                                   ") with the specified App Store ID (" + std::to_string(knownID) + ")");
            error = LookupError(1, "Application bundle ID does not match expected value of " + storeBundle);
            return;
        }
        matched = true;
        // Genre and track are taken before the version check, so an "outdated version" error still
        // leaves them available to finishLookup.
        if (const auto genre = entry->find("primaryGenreId"); genre != entry->end()) genreID = PositiveInteger(*genre);
        if (const auto track = entry->find("trackId"); track != entry->end()) trackID = PositiveInteger(*track);
        const auto storeVersion = entry->find("version");
        // Only a strictly newer store version fails. Preview mode, or onlyLatest off, skips the
        // check, and an equal or older store version passes.
        if (onlyLatest && !preview && storeVersion != entry->end() && storeVersion->is_string() &&
            CompareVersions(storeVersion->get<std::string>(), version) > 0) {
            verboseLines.push_back("RatingPrompt found that the installed application version (" + version +
                                   ") is not the latest version on the App Store, which is " +
                                   storeVersion->get<std::string>());
            error = LookupError(3, "Installed app is not the latest version available");
        }
    }
};

std::string RatingPrompt::lookupURL() {
    // An injected address wins over the environment variable. Trailing slashes are trimmed so the
    // joins below never give "//".
    std::string base = services_.lookupAddress ? *services_.lookupAddress : Environment("TAVORIN_STORE_LOOKUP_URL");
    while (!base.empty() && base.back() == '/') base.pop_back();
    // An empty base returns an empty string, which promptIfNetworkAvailable reports as error code
    // 4.
    if (base.empty()) return {};
    const std::string& country = appStoreCountry_;
    // The country is inserted only if it is exactly two ASCII letters. Base "B/" with country "de"
    // and ID 42 gives "B/de/lookup?id=42". With no ID, "?bundleId=" plus the encoded bundle ID is
    // used instead.
    const bool twoLetters = country.size() == 2 && std::isalpha(static_cast<unsigned char>(country[0])) &&
                            std::isalpha(static_cast<unsigned char>(country[1])) &&
                            static_cast<unsigned char>(country[0]) < 128 &&
                            static_cast<unsigned char>(country[1]) < 128;
    std::string url = base + (twoLetters ? "/" + PercentEncoded(country) : "") + "/lookup";
    const uint64_t id = appStoreID();
    url += id ? "?id=" + std::to_string(id) : "?bundleId=" + PercentEncoded(applicationBundleID_);
    return url;
}

void RatingPrompt::promptIfNetworkAvailable() {
    // A second call while a look-up is pending does nothing. The flag is cleared only by
    // connectionError or connectionSucceeded.
    if (checkingForPrompt_) return;
    checkingForPrompt_ = true;
    auto lookup = std::make_shared<Lookup>();
    lookup->url = lookupURL();
    if (lookup->url.empty()) {
        connectionError(LookupError(4, "No store look-up address is configured"));
        return;
    }
    verbose("RatingPrompt is checking " + lookup->url + " to retrieve the App Store details...");
    lookup->bundleID = applicationBundleID_;
    lookup->version = applicationVersion_;
    lookup->onlyLatest = onlyPromptIfLatestVersion_;
    lookup->preview = previewMode_;
    lookup->customPage = !customRatingsURL_.empty();
    lookup->knownID = appStoreID();
    lookup->timeout = lookupTimeout_;
    // Assigning to a std::thread that is still joinable would terminate the program, so the
    // previous worker is joined first.
    if (worker_.joinable()) worker_.join();  // the last look-up has posted its outcome
    // The posted block holds only this weak reference to the prompt's lifetime token. If the
    // prompt has been destroyed by then, finishLookup is skipped.
    std::weak_ptr<int> alive = alive_;
    // Work under way until its outcome is posted, so that a manual clock waits for it.
    auto work = std::make_shared<NSRunLoopWork>("the store look-up");
    // The worker's lambda owns `work` until the thread finishes, that is, after the outcome block
    // has been posted.
    worker_ = std::thread([this, lookup, alive, fetch = services_.fetch, work] {
        lookup->run(fetch, cancel_);
        NSRunLoop::mainRunLoop().performBlock([this, lookup, alive] {
            if (alive.lock()) finishLookup(lookup);
        });
    });
}

void RatingPrompt::finishLookup(const std::shared_ptr<Lookup>& lookup) {
    for (const std::string& line : lookup->verboseLines) verbose(line);
    if (lookup->matched) {
        // A genre already known is kept. A track ID is stored only when no store ID exists yet, so
        // a configured ID is never replaced.
        if (appStoreGenreID_ == 0) appStoreGenreID_ = lookup->genreID;
        if (appStoreID() == 0 && lookup->trackID != 0) {
            storeAppStoreID(lookup->trackID);
            verbose("RatingPrompt found the app on iTunes. The App Store ID is " + std::to_string(lookup->trackID));
        }
    }
    NSErrorPtr error = lookup->error;
    // Found nothing to rate and nowhere else to send the user: that is a failure too.
    if (!error && appStoreID() == 0 && customRatingsURL_.empty() && !previewMode_)
        error = LookupError(2, kNotFoundDescription);
    if (error) connectionError(error);
    else connectionSucceeded();
}

void RatingPrompt::connectionSucceeded() {
    // Guards against completing after the check has already ended, so the delegate's veto and the
    // alert happen at most once per check.
    if (!checkingForPrompt_) return;
    checkingForPrompt_ = false;
    RatingPromptDelegate* d = delegate();
    if (d && !d->ratingPromptShouldPromptForRating()) {
        verbose(
            "RatingPrompt did not display the rating prompt because the RatingPromptShouldPromptForRating delegate "
            "method returned NO");
        return;
    }
    promptForRating();
}

void RatingPrompt::connectionError(const NSErrorPtr& error) {
    // Clears the flag before notifying the delegate, so the delegate may start another check from
    // inside ratingPromptCouldNotConnectToAppStore.
    checkingForPrompt_ = false;
    log(error ? "RatingPrompt rating process failed because: " + error->localizedDescription()
              : "RatingPrompt rating process failed because an unknown error occured");
    if (RatingPromptDelegate* d = delegate()) d->ratingPromptCouldNotConnectToAppStore(error);
}

// ---- JSON text reader -------------------------------------------------------------------------

namespace {

// A depth-first search in document order. A key at an object's level is tested before that value
// is descended into, so in {"a":{"k":1},"k":2} the key "k" finds 1. Scalars end the search with
// null.
const nlohmann::ordered_json* FirstValue(const nlohmann::ordered_json& node, const std::string& key) {
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (it.key() == key) return &it.value();
            if (const nlohmann::ordered_json* inner = FirstValue(it.value(), key)) return inner;
        }
    } else if (node.is_array()) {
        for (const nlohmann::ordered_json& element : node)
            if (const nlohmann::ordered_json* inner = FirstValue(element, key)) return inner;
    }
    return nullptr;
}

}  // namespace

std::optional<std::string> RatingPrompt::valueForKeyInJSON(const std::string& key, const std::string& json) {
    const nlohmann::ordered_json document = nlohmann::ordered_json::parse(json, nullptr, false);
    if (document.is_discarded()) return std::nullopt;
    const nlohmann::ordered_json* value = FirstValue(document, key);
    if (!value) return std::nullopt;
    // A string comes back without its quotes, and any other value as its compact JSON text, so the
    // number 5 gives "5". Invalid JSON or a missing key gives nullopt.
    return value->is_string() ? value->get<std::string>() : value->dump();
}

// ---- Alert ----------------------------------------------------------------------------------

class RatingPrompt::AlertDelegate : public UIAlertViewDelegate {
public:
    // Holds a raw pointer and forwards the dismissal to the prompt that owns it through
    // alertDelegate_.
    explicit AlertDelegate(RatingPrompt* prompt) : prompt_(prompt) {}
    void alertViewDidDismissWithButtonIndex(UIAlertView&, int buttonIndex) override {
        prompt_->alertViewDidDismissWithButtonIndex(buttonIndex);
    }

private:
    RatingPrompt* prompt_;
};

void RatingPrompt::promptForRating() {
    // Nobody is there to answer once the program ends; the question waits for the next run.
    if (visibleAlert_ || UIApplication::sharedApplication().isTerminating()) return;
    // Made once and reused by every later alert.
    if (!alertDelegate_) alertDelegate_ = std::make_shared<AlertDelegate>(this);
    const std::string cancel = cancelButtonLabel();
    visibleAlert_ = UIAlertView::alertView(messageTitle(), message(), alertDelegate_,
                                           cancel.empty() ? std::nullopt : std::optional(cancel), {rateButtonLabel()});
    if (const std::string remind = remindButtonLabel(); !remind.empty()) visibleAlert_->addButtonWithTitle(remind);
    visibleAlert_->show();
    // The delegate is told only after show(), so a call that returns early above sends no
    // notification.
    if (RatingPromptDelegate* d = delegate()) d->ratingPromptDidPromptForRating();
}

void RatingPrompt::alertViewDidDismissWithButtonIndex(int buttonIndex) {
    // The button order follows promptForRating: cancel, rate, then remind. A cancel at index 0
    // puts rate at 1 and remind at 2. A negative cancel index, including no alert at all, puts
    // rate at 0 and remind at 1.
    const int cancelIndex = visibleAlert_ ? visibleAlert_->cancelButtonIndex() : -1;
    const int rateIndex = cancelIndex >= 0 ? 1 : 0;
    RatingPromptDelegate* d = delegate();
    if (buttonIndex == cancelIndex) {
        setDeclinedThisVersion(true);
        if (d) d->ratingPromptUserDidDeclineToRateApp();
    } else if (buttonIndex == rateIndex) {
        setRatedThisVersion(true);
        if (d) d->ratingPromptUserDidAttemptToRateApp();
        // Without a delegate the store page always opens. With one, the page opens only if
        // ratingPromptShouldOpenAppStore agrees.
        if (!d || d->ratingPromptShouldOpenAppStore()) openRatingsPageInAppStore();
    } else if (buttonIndex == rateIndex + 1) {
        setLastReminded(now());
        if (d) d->ratingPromptUserDidRequestReminderToRateApp();
    }
    // Cleared after every button, including an unknown index, so promptForRating can show a new
    // alert.
    visibleAlert_ = nullptr;
}

// ---- Store page -----------------------------------------------------------------------------

std::string RatingPrompt::ratingsURL() {
    // A custom page wins and needs no store ID.
    if (!customRatingsURL_.empty()) return customRatingsURL_;
    const uint64_t id = appStoreID();
    if (id == 0) {
        verbose(
            "RatingPrompt could not find the App Store ID for this application. If the application is not "
            "intended for App Store release then you must specify a custom ratingsURL.");
        return {};
    }
    std::string page = services_.reviewAddress ? *services_.reviewAddress : Environment("TAVORIN_STORE_REVIEW_URL");
    if (page.empty()) return {};
    // Every "{id}" in the template is replaced. With ID 42, a template containing "{id}" twice
    // gets "42" in both places.
    for (size_t at; (at = page.find("{id}")) != std::string::npos;) page.replace(at, 4, std::to_string(id));
    return page;
}

bool RatingPrompt::openRatingsPageInAppStore() {
    // Checked before ratingsURL so the missing ID is reported here, with ratingsURL's own verbose
    // line never reached.
    if (customRatingsURL_.empty() && appStoreID() == 0) {
        verbose("RatingPrompt was unable to open the App Store because the app store ID is not set.");
        return false;
    }
    const std::string url = ratingsURL();
    if (url.empty()) {
        log("RatingPrompt was unable to open the App Store because no store page address is configured.");
        return false;
    }
    verbose("RatingPrompt will open the App Store ratings page using the following URL: " + url);
    // An injected opener replaces the application's openURL, and its result is returned as is.
    const bool opened = services_.openURL ? services_.openURL(url) : UIApplication::sharedApplication().openURL(url);
    if (!opened) log("RatingPrompt could not open " + url);
    return opened;
}

void RatingPrompt::productViewControllerDidFinish() {
    if (RatingPromptDelegate* d = delegate()) d->ratingPromptDidDismissStoreKitModal();
}

void RatingPrompt::didRotate() {
    const auto orientation = static_cast<int64_t>(UIApplication::sharedApplication().statusBarOrientation());
    // Alerts lay themselves out on every supported system: only the orientation is recorded.
    if (orientation != previousOrientation_) previousOrientation_ = orientation;
}

// ---- Texts ----------------------------------------------------------------------------------

namespace {

std::string Replaced(std::string text, const std::string& name) {
    // Each "%@" is replaced by the name, and the search resumes after the inserted name, so a name
    // that contains "%@" is not replaced again. "Rate %@" with name "Foo" gives "Rate Foo".
    for (size_t at = 0; (at = text.find("%@", at)) != std::string::npos; at += name.size()) text.replace(at, 2, name);
    return text;
}

}  // namespace

std::string RatingPrompt::localizedStringForKey(const std::string& key, const std::string& defaultText) {
    namespace fs = std::filesystem;
    // The text folder is worked out once and cached. With all languages on, the first preferred
    // language that has a "<language>.lproj" folder in the bundle wins. Otherwise the bundle
    // itself is used.
    if (!textFolder_) {
        const std::string bundle = !services_.textBundlePath.empty()
                                       ? services_.textBundlePath
                                       : NSBundle::mainBundle().pathForResource("RatingPrompt", "bundle");
        textFolder_ = bundle;
        if (useAllAvailableLanguages_ && !bundle.empty()) {
            for (const std::string& language : PreferredLanguages()) {
                std::error_code ec;
                if (fs::is_directory(fs::path(bundle) / (language + ".lproj"), ec)) {
                    textFolder_ = (fs::path(bundle) / (language + ".lproj")).string();
                    break;
                }
            }
        }
    }
    std::string text = defaultText;
    // The JSON table is read again on every call. A missing or unreadable file, invalid JSON, or a
    // non-string entry keeps the default text.
    if (!textFolder_->empty()) {
        std::ifstream in(fs::path(*textFolder_) / "RatingPrompt.json");
        const nlohmann::json table = in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
        if (table.is_object()) {
            if (const auto it = table.find(key); it != table.end() && it->is_string()) text = it->get<std::string>();
        }
    }
    // The program's own table wins.
    return NSLocalizedStringWithDefault(key, text);
}

std::string RatingPrompt::messageTitle() {
    // A title set by the program is used in place of the table's text, and "%@" is still replaced
    // with the application name.
    return Replaced(messageTitle_ ? *messageTitle_ : localizedStringForKey("RatingPromptMessageTitle", "Rate %@"),
                    applicationName_);
}

std::string RatingPrompt::message() {
    if (message_) return Replaced(*message_, applicationName_);
    // The game genre picks the game key and the word "playing". Any other genre, including an
    // unknown 0, gets the app text.
    const bool game = appStoreGenreID_ == kGameGenreID;
    return Replaced(localizedStringForKey(game ? "RatingPromptGameMessage" : "RatingPromptAppMessage",
                                          std::string("If you enjoy ") + (game ? "playing" : "using") +
                                              " %@, would you mind taking a moment to rate it? It won\u2019t take "
                                              "more than a minute. Thanks for your support!"),
                    applicationName_);
}

// A cancel label set to an empty string removes the cancel button from the alert, and an empty
// remind label does the same for the remind button.
std::string RatingPrompt::cancelButtonLabel() {
    return cancelButtonLabel_ ? *cancelButtonLabel_ : localizedStringForKey("RatingPromptCancelButton", "No, Thanks");
}

std::string RatingPrompt::remindButtonLabel() {
    return remindButtonLabel_ ? *remindButtonLabel_
                              : localizedStringForKey("RatingPromptRemindButton", "Remind Me Later");
}

std::string RatingPrompt::rateButtonLabel() {
    return rateButtonLabel_ ? *rateButtonLabel_ : localizedStringForKey("RatingPromptRateButton", "Rate It Now");
}
