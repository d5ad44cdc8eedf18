// The application's command line, apart from what runs the application: the program's launcher
// reads it too, before the program's libraries are loaded.
#include <cmath>
#include <map>
#include <stdexcept>

#include "app/ApplicationMode.h"

namespace ApplicationMode {

namespace {

// The application's options that take a value, and the flag.
const std::map<std::string, std::string Options::*> kValueOptions = {
    {"--device", &Options::device},
    {"--shortcut", &Options::shortcut},
    {"--script", &Options::script},
    {"--screenshots", &Options::screenshots},
};

// A finite number of seconds above 0, written whole.
std::optional<double> Seconds(const std::string& text) {
    // `used` counts the characters stod read; comparing it to the whole text refuses a trailing
    // rest, so "1.5" gives 1.5 but "5s" gives nothing.
    std::size_t used = 0;
    double seconds = 0;
    try {
        // stod throws on text with no number or one too large for a double; both become an empty
        // result.
        seconds = std::stod(text, &used);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // "inf" and "nan" are read whole but fail isfinite; "0" and "-2" fail the sign test.
    if (used != text.size() || !std::isfinite(seconds) || seconds <= 0) return std::nullopt;
    return seconds;
}

}  // namespace

// The loop only records whether any application option or render argument appeared. The checks
// after it then choose: both kinds together is an error, render arguments alone are handed on, and
// otherwise the options are checked against one another.
Command Parse(const std::vector<std::string>& arguments) {
    Options options;
    std::vector<std::string> rest;
    bool application = false, sample = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const auto value = kValueOptions.find(argument);
        // --camera and --settle-limit take a value but are not in the table, because their fields
        // are optionals that a pointer to a string member cannot reach.
        if (value != kValueOptions.end() || argument == "--camera" || argument == "--settle-limit") {
            // A value option given last is an error. The value itself may start with "--":
            // "--script --headless" takes "--headless" as the script's name.
            if (i + 1 >= arguments.size()) return UsageError{argument + " needs a value"};
            application = true;
            if (argument == "--camera") options.camera = arguments[++i];
            else if (argument == "--settle-limit") {
                options.settleLimit = Seconds(arguments[++i]);
                if (!options.settleLimit)
                    return UsageError{"--settle-limit takes seconds above 0, not \"" + arguments[i] + "\""};
            } else options.*(value->second) = arguments[++i];
        } else if (argument == "--headless") {
            application = options.headless = true;
        } else if (argument == "--no-force-touch") {
            application = true;
            options.forceTouch = false;
        } else if (argument == "--sample") {
            // --sample does not set `application`, because it belongs to the render job.
            sample = true;
        } else {
            // Anything else, a photo path or an unknown option, is kept in order for the render
            // job.
            rest.push_back(argument);
        }
    }
    // When `sample` is false, `rest` is not empty, so front() has an element. "--device pad a.jpg"
    // names a.jpg, and "--headless --sample" names --sample.
    if (application && (sample || !rest.empty()))
        return UsageError{"the application's options do not go with a render (" + (sample ? "--sample" : rest.front()) +
                          ")"};
    if (!application && (sample || !rest.empty())) return RenderArguments{std::move(rest), sample};
    if (options.device != "phone" && options.device != "pad")
        return UsageError{"--device is phone or pad, not \"" + options.device + "\""};
    if (options.headless && options.script.empty()) return UsageError{"--headless needs --script FILE"};
    if (!options.headless && (!options.script.empty() || !options.screenshots.empty() || options.settleLimit))
        return UsageError{"--script, --screenshots and --settle-limit go with --headless"};
    // An empty argument list reaches here and gives the default options: the windowed application
    // on the phone profile.
    return options;
}

}  // namespace ApplicationMode
