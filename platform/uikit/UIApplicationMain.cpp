#include "platform/uikit/UIApplicationMain.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ostream>
#include <thread>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PendingFiles.h"
#include "platform/foundation/ProcessEnd.h"
#include "platform/uikit/UIHostWindow.h"
#include "platform/uikit/UIInputDriver.h"
#include "platform/uikit/UIScriptRunner.h"
#include "platform/uikit/UIWindow.h"

namespace {

constexpr int kEndSignals[2] = {SIGINT, SIGTERM};
// What the two signals did before the application took them (restored when it returns).
struct sigaction gBeforeTheApplication[2];

// The SIGINT or SIGTERM that asked the application to end, 0 before one came. Set by the
// handler (a lock-free exchange is safe there), read by the loops between their steps.
std::atomic<int> gEndAsked{0};

void askForTheEnd(int signal) {
    if (gEndAsked.exchange(signal, std::memory_order_relaxed) == 0) {
        // A script waiting for work lets go of it: the end waits for that work, saying so.
        NSRunLoop::stopWaitingForWork();
        return;
    }
    // A second one, while the end finishes the work under way, ends the program as the signal
    // does where nothing takes it, a write in the middle leaving no file behind.
    PendingFiles::RemoveAll();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// While the application runs, SIGINT (Ctrl+C in a terminal) and SIGTERM end it as a closed
// window does, shown or headless alike: the input stops and the work under way is finished.
// A signal the process was started ignoring stays ignored.
class EndOnSignals {
public:
    EndOnSignals() {
        gEndAsked = 0;
        struct sigaction action {};
        action.sa_handler = askForTheEnd;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (int s : kEndSignals) sigaddset(&action.sa_mask, s);
        for (int i = 0; i < 2; ++i) {
            installed_[i] = ::sigaction(kEndSignals[i], nullptr, &gBeforeTheApplication[i]) == 0 &&
                            gBeforeTheApplication[i].sa_handler != SIG_IGN;
            if (installed_[i]) ::sigaction(kEndSignals[i], &action, nullptr);
        }
    }
    ~EndOnSignals() {
        for (int i = 0; i < 2; ++i)
            if (installed_[i]) ::sigaction(kEndSignals[i], &gBeforeTheApplication[i], nullptr);
    }
    EndOnSignals(const EndOnSignals&) = delete;
    EndOnSignals& operator=(const EndOnSignals&) = delete;

    static bool asked() { return gEndAsked.load(std::memory_order_relaxed) != 0; }
    static const char* askedBy() { return gEndAsked.load(std::memory_order_relaxed) == SIGINT ? "SIGINT" : "SIGTERM"; }

private:
    bool installed_[2] = {false, false};
};

}  // namespace

bool UIApplicationLaunch(UIApplicationDelegate& delegate) {
    UIApplication& application = UIApplication::sharedApplication();
    application.setDelegate(&delegate);
    if (!delegate.application(application, UIApplicationLaunchOptions{})) return false;
    application.transitionToState(UIApplicationState::Active);
    return true;
}

void UIApplicationPerformShortcut(const std::string& type) {
    UIApplication& application = UIApplication::sharedApplication();
    if (UIApplicationDelegate* delegate = application.delegate())
        delegate->application(application, UIApplicationShortcutItem{type, type}, [](bool) {});
}

int UIApplicationMain(const UIApplicationRunOptions& options, std::unique_ptr<UIApplicationDelegate> delegate,
                      std::ostream& err) {
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    const EndOnSignals signals;
    if (options.headless) {
        loop.useManualClock(0);
        loop.setSettleLimit(options.settleLimit);
    }
    // A launch that failed may have started work too.
    auto failed = [&err](const char* why) {
        err << why << "\n";
        const int status = ProcessEnd::Finish(UIApplicationExitFailure, err);
        UIApplication::sharedApplication().setDelegate(nullptr);
        return status;
    };
    if (!UIApplicationLaunch(*delegate)) return failed("the application did not launch");
    UIWindow* key = UIWindow::keyWindow();
    if (!key) return failed("the application showed no window");
    auto window = std::static_pointer_cast<UIWindow>(key->shared_from_this());
    UIInputDriver driver(window);
    if (!options.shortcut.empty()) UIApplicationPerformShortcut(options.shortcut);

    int status = 0;
    if (options.headless) {
        loop.runUntilIdle();
        UIScriptRunner runner(driver, options.screenshots.empty() ? "." : options.screenshots);
        // Frame by frame, each giving what runs in real time (a webcam's or a filter graph's
        // frames, a program a photo was handed to) a moment; the clock itself waits for the
        // work the program started (library writes, thumbnails, access answers).
        runner.setWait([&driver, &loop](NSTimeInterval seconds) {
            constexpr NSTimeInterval kFrame = 1.0 / 60;
            for (NSTimeInterval left = seconds; left > 1e-9 && !EndOnSignals::asked(); left -= kFrame) {
                driver.wait(std::min(kFrame, left));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                loop.runUntilIdle();
            }
        });
        runner.setStopRequest(EndOnSignals::asked);
        std::string error;
        if (!runner.runFile(options.script, &error)) {
            err << options.script << ": " << error << "\n";
            status = UIApplicationExitUsage;
        } else if (const int line = runner.stoppedAtLine()) {
            err << options.script << ": line " << line << ": stopped by " << EndOnSignals::askedBy() << "\n";
        }
    } else {
        std::string error;
        auto shown = UIHostWindow::open(driver, options.title, &error);
        if (!shown) {
            err << error << "; without a display run headless: --headless --script FILE [--screenshots DIR]\n";
            status = UIApplicationExitUsage;
        } else {
            shown->run(EndOnSignals::asked);
        }
    }
    UIApplication& application = UIApplication::sharedApplication();
    application.terminate();
    // While the application's objects are all still there: what its work may touch.
    status = ProcessEnd::Finish(status, err);
    application.setDelegate(nullptr);
    return status;
}
