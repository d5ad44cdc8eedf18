/*
 * Runs a text script of input commands against a UIInputDriver, one command per line: tap, drag,
 * press, release, wait, key and shot. Before each command, and once more after the last line, the
 * driver waits zero seconds so work started by earlier lines lands first. A settle timeout from
 * that wait becomes the script's error. A finger held by press is remembered across lines until
 * release.
 */
#include "platform/uikit/UIScriptRunner.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/foundation/NSRunLoop.h"

namespace {

// The words of the line after the command, read as numbers; false unless there are exactly
// `count` finite ones.
bool numbers(std::istringstream& words, std::size_t count, std::vector<double>* out) {
    std::string word;
    while (words >> word) {
        std::size_t used = 0;
        double value = 0;
        try {
            value = std::stod(word, &used);
        } catch (const std::exception&) {
            return false;
        }
        // The used count catches trailing text, so "3x" fails, and isfinite rejects "inf" and
        // "nan". Extra words fail too: "tap 10 20 30" reads three numbers against a count of two.
        if (used != word.size() || !std::isfinite(value)) return false;
        out->push_back(value);
    }
    return out->size() == count;
}

}  // namespace

bool UIScriptRunner::runFile(const std::string& path, std::string* error) {
    std::ifstream file(path);
    if (!file) {
        if (error) *error = "cannot read the script " + path;
        return false;
    }
    return run(file, error);
}

bool UIScriptRunner::run(std::istream& script, std::string* error) {
    std::string line;
    int number = 1;
    // This stays zero unless stop_ ends the script, and then holds the line after which it ended.
    stoppedAt_ = 0;
    // Blank and comment lines still count, so reported numbers match the file's lines.
    for (; std::getline(script, line); ++number) {
        const std::string reason = runLine(line);
        if (!reason.empty()) {
            if (error) *error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
        // stop_ is asked after every line that ran without error. A stopped script still settles
        // before it succeeds.
        if (stop_ && stop_()) {
            stoppedAt_ = number;
            break;
        }
    }
    // What the last lines started (a photo being saved) ends before the script does.
    if (const std::string reason = settle(); !reason.empty()) {
        if (error) *error = "after the last line: " + reason;
        return false;
    }
    return true;
}

std::string UIScriptRunner::settle() {
    try {
        // A settle timeout becomes an error message instead of escaping the runner.
        driver_.wait(0);
    } catch (const NSRunLoopSettleTimeout& timeout) {
        return timeout.what();
    }
    return {};
}

std::string UIScriptRunner::runLine(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    // A blank line, or one whose first word starts with '#', is skipped without waiting.
    if (!(words >> command) || command.starts_with('#')) return {};
    try {
        driver_.wait(0);  // what the lines before started has landed
        return runCommand(command, words);
    } catch (const NSRunLoopSettleTimeout& timeout) {
        return timeout.what();
    }
}

std::string UIScriptRunner::runCommand(const std::string& command, std::istringstream& words) {
    std::vector<double> n;
    // Taps and drags are the same finger as a press.
    if (pressed_ && (command == "tap" || command == "drag"))
        return command + " while a finger is held (release it first)";
    if (command == "tap") {
        if (!numbers(words, 2, &n)) return "tap takes x and y";
        driver_.tap({n[0], n[1]});
    } else if (command == "drag") {
        // Zero seconds is allowed; only negative durations are refused.
        if (!numbers(words, 5, &n) || n[4] < 0) return "drag takes x1 y1 x2 y2 and the seconds (not negative)";
        driver_.drag({n[0], n[1]}, {n[2], n[3]}, n[4]);
    } else if (command == "press") {
        if (!numbers(words, 2, &n)) return "press takes x and y";
        if (pressed_) return "press while a finger is already held (release it first)";
        // The point is kept so that release lifts the finger where it went down.
        pressed_ = CGPoint{n[0], n[1]};
        driver_.touchDown(UIInputDriver::kMouseFinger, *pressed_);
    } else if (command == "release") {
        std::string extra;
        if (words >> extra) return "release takes nothing";
        if (!pressed_) return "release without a held finger (press first)";
        driver_.touchUp(UIInputDriver::kMouseFinger, *pressed_);
        pressed_.reset();
    } else if (command == "wait") {
        if (!numbers(words, 1, &n) || n[0] < 0) return "wait takes the seconds (not negative)";
        // An installed wait_ hook takes the wait over from the driver's clock.
        if (wait_) wait_(n[0]);
        else driver_.wait(n[0]);
    } else if (command == "key") {
        std::string name, extra;
        if (!(words >> name) || (words >> extra)) return "key takes one key name";
        auto press = UIKeyPress::named(name);
        if (!press) return "no key is named " + name;
        driver_.key(*press);
    } else if (command == "shot") {
        std::string name, extra;
        if (!(words >> name) || (words >> extra)) return "shot takes one file name";
        const std::filesystem::path file(name);
        // Only names like "a.png" pass. "dir/a.png" has a parent path, and ".png" alone has that
        // as its stem and no extension.
        if (file.has_parent_path() || file.extension() != ".png" || file.stem().empty())
            return "a screenshot is a plain file name ending in .png: " + name;
        std::string failure;
        // The file goes into folder_, and the driver's own error message is returned as the
        // reason.
        if (!driver_.writeScreenshot((std::filesystem::path(folder_) / file).string(), &failure)) return failure;
    } else {
        return "unknown command " + command;
    }
    return {};
}
