/*
 * Turns host-window input and scripted gestures into what the application sees: touch reports sent
 * to the `UIWindow`, application state changes, volume-button presses, orientation changes,
 * shortcut items and screenshots. A mouse press is held in `press_`, with `pressPoint_` and
 * `pressForce_`. `mouseDown` starts a press, `mouseMove` and `mouseUp` continue it, and only one
 * press exists at a time. Key handlers, the volume action and the in-flight volume press live in
 * function-local statics shared by every driver. `closed` waits on that press before terminating.
 * Scripted gestures pace themselves through `wait`, which either advances a manual clock or runs
 * the main loop in real time.
 */
#include "platform/uikit/UIInputDriver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/UIAlertPresentation.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINoticePresentation.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextField.h"

namespace {

// Also the divisor for the rotation angle: moving the pointer 60 points sideways turns the finger
// pair by one radian.
constexpr CGFloat kRotationRadius = 60;  // points from the press point to each finger
constexpr CGFloat kPinchSpread = 60;     // points from the pointer to each finger before a pinch
// With notchesY = 2 the fingers end 60 × 1.1² ≈ 72.6 points from the pointer; with -1, 60 / 1.1 ≈
// 54.5.
constexpr CGFloat kPinchStep = 1.1;      // spread factor per wheel notch
constexpr CGFloat kWheelPoints = 40;     // points scrolled per wheel notch
// `drag` moves in steps of about this length.
constexpr NSTimeInterval kMoveInterval = 1.0 / 60;
// Names the delayed full-force step so that `mouseUp` can cancel exactly that request.
const char* const kFullForceKey = "fullForce";

// One registry for all drivers, keyed by the ids `addKeyHandler` hands out; the map keeps them in
// ascending order, which `key` reverses.
std::map<int, UIInputDriver::KeyHandler>& keyHandlers() {
    static std::map<int, UIInputDriver::KeyHandler> handlers;
    return handlers;
}

// Holds a single action; setting a new one replaces the old.
UIInputDriver::VolumeButtonAction& volumeButtonAction() {
    static UIInputDriver::VolumeButtonAction action;
    return action;
}

// The newest volume-key press until it has reached the application. Presses reach it in
// order, so when the newest has, all have. Main thread only.
std::weak_ptr<const NSRunLoopWork>& pressOnItsWay() {
    static std::weak_ptr<const NSRunLoopWork> press;
    return press;
}

// Does nothing when no action is set, so `pressOnItsWay` then keeps pointing at an earlier press
// or at none.
void pressVolumeButton(bool up) {
    const auto& action = volumeButtonAction();
    if (!action) return;
    // The press reaches the application only through the main queue, as the system's volume
    // notification does: it is work under way until all it posted there has run (what is
    // posted for a piece of work holds it), so that a close just after it waits for it.
    auto press = std::make_shared<NSRunLoopTimedWork>("the volume-key press");
    // Recorded before the action runs, so that `closed` sees the press even if the action posts
    // work that has not run yet.
    pressOnItsWay() = press;
    // The `Doing` value owns the only strong reference here, so the weak pointer expires once the
    // action has returned and whatever it posted has let go.
    const NSRunLoopWork::Doing doing(std::move(press));
    action(up);
}

}  // namespace

// "Ctrl+" is matched once, case-sensitively, before an exact name: "Ctrl+Esc" gives Escape with
// control, while "ctrl+Up" or an unknown name gives nullopt.
std::optional<UIKeyPress> UIKeyPress::named(const std::string& name) {
    static const std::map<std::string, UIKeyCode> codes = {
        {"Escape", UIKeyCode::Escape},
        {"Esc", UIKeyCode::Escape},
        {"PageUp", UIKeyCode::PageUp},
        {"PageDown", UIKeyCode::PageDown},
        {"VolumeUp", UIKeyCode::VolumeUp},
        {"VolumeDown", UIKeyCode::VolumeDown},
        {"Left", UIKeyCode::Left},
        {"Right", UIKeyCode::Right},
        {"Up", UIKeyCode::Up},
        {"Down", UIKeyCode::Down},
        {"F1", UIKeyCode::F1},
        {"F2", UIKeyCode::F2},
        {"F3", UIKeyCode::F3},
        {"F4", UIKeyCode::F4},
        {"F12", UIKeyCode::F12},
        {"Return", UIKeyCode::Return},
        {"Backspace", UIKeyCode::Backspace},
    };
    const std::string prefix = "Ctrl+";
    const bool control = name.starts_with(prefix);
    auto found = codes.find(control ? name.substr(prefix.size()) : name);
    if (found == codes.end()) return std::nullopt;
    return UIKeyPress{found->second, control};
}

UIInputDriver::UIInputDriver(std::shared_ptr<UIWindow> window) : window_(std::move(window)) {}

// The full-force request captures `this`; cancelling it keeps the request from running on a
// destroyed driver.
UIInputDriver::~UIInputDriver() { NSRunLoop::mainRunLoop().cancelPreviousPerformRequests(this); }

// ---- Clock ---------------------------------------------------------------------------------

NSTimeInterval UIInputDriver::now() const { return NSRunLoop::mainRunLoop().now(); }

// Negative times count as zero. A manual clock is advanced (time passes without real waiting);
// otherwise the loop runs until the date arrives. Both use the input run-loop mode.
void UIInputDriver::wait(NSTimeInterval seconds) {
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    const NSRunLoopMode mode = UIApplication::sharedApplication().inputRunLoopMode();
    if (loop.hasManualClock()) loop.advance(std::max(seconds, 0.0), mode);
    else loop.runUntilDate(loop.now() + std::max(seconds, 0.0), mode);
}

// ---- Touches -------------------------------------------------------------------------------

void UIInputDriver::inputArrived() {
    // Only Inactive becomes Active here; a backgrounded application stays in the background until
    // it is restored.
    UIApplication& app = UIApplication::sharedApplication();
    if (!app.isTerminating() && app.applicationState() == UIApplicationState::Inactive)
        app.transitionToState(UIApplicationState::Active);
}

// Only a report that begins a touch counts as new input. All reports in one call share the same
// timestamp.
void UIInputDriver::sendTouches(const std::vector<UITouchReport>& reports) {
    if (std::any_of(reports.begin(), reports.end(),
                    [](const UITouchReport& r) { return r.phase == UITouchPhase::Began; }))
        inputArrived();
    window_->sendTouches(reports, now());
}

void UIInputDriver::touchDown(int finger, CGPoint point, CGFloat force, int tapCount) {
    sendTouches({{finger, UITouchPhase::Began, point, force, tapCount}});
}
void UIInputDriver::touchMove(int finger, CGPoint point, CGFloat force) {
    sendTouches({{finger, UITouchPhase::Moved, point, force, 1}});
}
// Lifting or cancelling carries no force and a tap count of 1.
void UIInputDriver::touchUp(int finger, CGPoint point) { sendTouches({{finger, UITouchPhase::Ended, point, 0, 1}}); }
void UIInputDriver::touchCancel(int finger, CGPoint point) {
    sendTouches({{finger, UITouchPhase::Cancelled, point, 0, 1}});
}

// The hold goes through `wait`, so under a manual clock the touch lasts exactly `hold` seconds of
// loop time.
void UIInputDriver::tap(CGPoint point, int tapCount, NSTimeInterval hold) {
    touchDown(kMouseFinger, point, kTouchForce, tapCount);
    wait(hold);
    touchUp(kMouseFinger, point);
}

void UIInputDriver::drag(CGPoint from, CGPoint to, NSTimeInterval seconds) {
    touchDown(kMouseFinger, from);
    // For example, 0.5 s gives 30 steps of 1/60 s, and 0 s gives one step with no wait. The small
    // epsilon keeps a quotient that lands a hair above a whole number, such as 0.05 × 60, from
    // adding an extra step.
    const int steps = std::max(1, static_cast<int>(std::ceil(seconds / kMoveInterval - 1e-9)));
    for (int i = 1; i <= steps; ++i) {
        wait(seconds / steps);
        const CGFloat t = CGFloat(i) / steps;
        touchMove(kMouseFinger, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    touchUp(kMouseFinger, to);
}

// Goes through the right-button path in pixels, because `mouseDown` turns pixels back into points.
// Full force comes only if `seconds` reaches the full-force delay; otherwise `mouseUp` cancels it
// first.
void UIInputDriver::forcePress(CGPoint point, NSTimeInterval seconds) {
    const CGFloat scale = UIScreen::mainScreen().scale();
    const CGPoint pixel{point.x * scale, point.y * scale};
    mouseDown(UIMouseButton::Right, pixel);
    wait(seconds);
    mouseUp(UIMouseButton::Right, pixel);
}

// ---- Mouse ---------------------------------------------------------------------------------

CGPoint UIInputDriver::pointOf(CGPoint pixel) const {
    // With a scale of 2, pixel (750, 1334) becomes point (375, 667).
    const CGFloat scale = UIScreen::mainScreen().scale();
    return {pixel.x / scale, pixel.y / scale};
}

std::vector<UITouchReport> UIInputDriver::rotationFingers(UITouchPhase phase, CGPoint pointer) const {
    // Only horizontal pointer movement turns the pair. At Began the pointer is on the press point,
    // so the angle is 0 and the two fingers sit 60 points to either side of it.
    const CGFloat angle = (pointer.x - pressPoint_.x) / kRotationRadius;
    const CGFloat dx = std::cos(angle) * kRotationRadius, dy = std::sin(angle) * kRotationRadius;
    return {{kMouseFinger, phase, {pressPoint_.x + dx, pressPoint_.y + dy}, kTouchForce, 1},
            {kSecondMouseFinger, phase, {pressPoint_.x - dx, pressPoint_.y - dy}, kTouchForce, 1}};
}

void UIInputDriver::mouseDown(UIMouseButton button, CGPoint pixel, int clicks, bool control) {
    // A second button pressed during a press is ignored, and its release is restored by `mouseUp`.
    if (press_ != Press::None) return;  // one button at a time
    pressPoint_ = pointOf(pixel);
    if (button == UIMouseButton::Right) {
        press_ = Press::Force;
        pressForce_ = kPeekForce;
        touchDown(kMouseFinger, pressPoint_, pressForce_);
        // The press starts at peek force and rises to full force after the delay, with a move at
        // the latest pointer point. The `press_` check skips the step once the press has become
        // another kind.
        NSRunLoop::mainRunLoop().performAfterDelay(this, kFullForceKey, kFullForceDelay, [this] {
            if (press_ != Press::Force) return;
            pressForce_ = kFullForce;
            touchMove(kMouseFinger, pressPoint_, pressForce_);
        });
    } else if (control) {
        press_ = Press::Rotation;
        sendTouches(rotationFingers(UITouchPhase::Began, pressPoint_));
    } else {
        press_ = Press::Touch;
        touchDown(kMouseFinger, pressPoint_, kTouchForce, clicks);
    }
}

void UIInputDriver::mouseMove(CGPoint pixel) {
    const CGPoint point = pointOf(pixel);
    switch (press_) {
    // Hover without a press sends nothing.
    case Press::None: return;
    case Press::Rotation: sendTouches(rotationFingers(UITouchPhase::Moved, point)); return;
    case Press::Force:
        // Keeps the press point current so the delayed full-force move lands where the pointer is.
        pressPoint_ = point;
        touchMove(kMouseFinger, point, pressForce_);
        return;
    case Press::Touch: touchMove(kMouseFinger, point); return;
    }
}

void UIInputDriver::mouseUp(UIMouseButton button, CGPoint pixel) {
    const CGPoint point = pointOf(pixel);
    // The press is cleared first and put back when the released button is not the one that started
    // it: a right release during a touch or rotation, or a left release during a force press.
    const Press press = std::exchange(press_, Press::None);
    if ((button == UIMouseButton::Right) != (press == Press::Force)) {
        press_ = press;  // the other button's release
        return;
    }
    // Stops a pending full-force step from firing after the release.
    NSRunLoop::mainRunLoop().cancelPreviousPerformRequests(this, kFullForceKey);
    if (press == Press::Rotation) sendTouches(rotationFingers(UITouchPhase::Ended, point));
    else if (press != Press::None) touchUp(kMouseFinger, point);
}

void UIInputDriver::wheel(CGPoint pixel, CGFloat notchesX, CGFloat notchesY, bool control) {
    // Any wheel input wakes an inactive application, even input that no view takes.
    inputArrived();
    const CGPoint point = pointOf(pixel);
    if (control) {
        // A pinch needs vertical notches and no press in progress.
        if (press_ != Press::None || notchesY == 0) return;
        const CGFloat spread = kPinchSpread * std::pow(kPinchStep, notchesY);
        auto fingers = [&](UITouchPhase phase, CGFloat d) {
            return std::vector<UITouchReport>{{kMouseFinger, phase, {point.x - d, point.y}, kTouchForce, 1},
                                              {kSecondMouseFinger, phase, {point.x + d, point.y}, kTouchForce, 1}};
        };
        // The whole pinch is sent at once, with no wait between Began, Moved and Ended.
        sendTouches(fingers(UITouchPhase::Began, kPinchSpread));
        sendTouches(fingers(UITouchPhase::Moved, spread));
        sendTouches(fingers(UITouchPhase::Ended, spread));
        return;
    }
    const CGSize delta{notchesX * kWheelPoints, notchesY * kWheelPoints};
    // Starting at the hit view and walking up through superviews, the first view whose
    // `scrollWheel` accepts the delta takes it. The window point is converted into each view's
    // coordinates.
    for (UIView* view = window_->hitTest(point); view; view = view->superview())
        if (view->scrollWheel(view->convertPointFromView(point, nullptr), delta)) return;
}

// ---- Keys ----------------------------------------------------------------------------------

int UIInputDriver::addKeyHandler(KeyHandler handler) {
    // Ids start at 1 and are never reused, so a stale id cannot remove a newer handler.
    static int next = 1;
    keyHandlers().emplace(next, std::move(handler));
    return next++;
}

void UIInputDriver::removeKeyHandler(int id) { keyHandlers().erase(id); }

void UIInputDriver::setVolumeButtonAction(VolumeButtonAction action) { volumeButtonAction() = std::move(action); }

void UIInputDriver::text(const std::string& typed) {
    // Text is dropped when no text field is first responder.
    if (UITextField* field = UITextField::firstResponder()) field->insertText(typed);
}

void UIInputDriver::key(UIKeyPress press) {
    inputArrived();
    // Newest first; a handler may add or remove handlers while it runs.
    std::vector<int> ids;
    // The ids are snapshotted, and each handler is copied before it is called. A handler can
    // therefore add handlers or remove itself while it runs.
    for (const auto& [id, handler] : keyHandlers()) ids.insert(ids.begin(), id);
    for (int id : ids) {
        auto found = keyHandlers().find(id);
        if (found == keyHandlers().end()) continue;
        KeyHandler handler = found->second;
        // The first handler that returns true consumes the key; if none does, the built-in actions
        // below apply.
        if (handler(press)) return;
    }
    UIDevice& device = UIDevice::currentDevice();
    switch (press.code) {
    case UIKeyCode::PageUp:
    // Page keys double as the volume keys.
    case UIKeyCode::VolumeUp: pressVolumeButton(true); break;
    case UIKeyCode::PageDown:
    case UIKeyCode::VolumeDown: pressVolumeButton(false); break;
    case UIKeyCode::Up:
        // The arrows change orientation only with control; plain arrows do nothing here.
        if (press.control) device.setOrientation(UIDeviceOrientation::Portrait);
        break;
    case UIKeyCode::Down:
        if (press.control) device.setOrientation(UIDeviceOrientation::PortraitUpsideDown);
        break;
    case UIKeyCode::Left:
        if (press.control) device.setOrientation(UIDeviceOrientation::LandscapeLeft);
        break;
    case UIKeyCode::Right:
        if (press.control) device.setOrientation(UIDeviceOrientation::LandscapeRight);
        break;
    // F1 to F4 perform shortcut items 0 to 3.
    case UIKeyCode::F1: UIApplication::sharedApplication().performShortcutItemAtIndex(0); break;
    case UIKeyCode::F2: UIApplication::sharedApplication().performShortcutItemAtIndex(1); break;
    case UIKeyCode::F3: UIApplication::sharedApplication().performShortcutItemAtIndex(2); break;
    case UIKeyCode::F4: UIApplication::sharedApplication().performShortcutItemAtIndex(3); break;
    case UIKeyCode::F12: writeNumberedScreenshot(); break;
    // These keys act only through handlers.
    case UIKeyCode::Escape:
    case UIKeyCode::Return:
    case UIKeyCode::Backspace: break;
    }
}

// ---- Window events -------------------------------------------------------------------------

void UIInputDriver::focusChanged(bool focused) {
    UIApplication& app = UIApplication::sharedApplication();
    if (app.isTerminating()) return;
    // Gaining focus moves to Active from any state. Losing focus leaves only Active, so a
    // background state is kept.
    if (focused) app.transitionToState(UIApplicationState::Active);
    else if (app.applicationState() == UIApplicationState::Active) app.transitionToState(UIApplicationState::Inactive);
}

void UIInputDriver::minimised() {
    UIApplication& app = UIApplication::sharedApplication();
    // Minimising moves to Background from any state.
    if (!app.isTerminating()) app.transitionToState(UIApplicationState::Background);
}

void UIInputDriver::restored() {
    UIApplication& app = UIApplication::sharedApplication();
    // Restoring goes only to Inactive; focus or input then makes it Active.
    if (!app.isTerminating() && app.applicationState() == UIApplicationState::Background)
        app.transitionToState(UIApplicationState::Inactive);
}

void UIInputDriver::closed() {
    // The input before the close reaches the application first, as it would have without the
    // close: a volume key's press is still on its way through the main queue, and the
    // application that terminates turns its volume buttons off. What a press posts runs in a
    // pass or two, each of which may draw a frame; a busy machine makes them slow, so the wait
    // is the run loop's own patience, not a guess at a frame's time.
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    // The run loop's settle limit, in seconds, is turned into a steady-clock deadline.
    const auto giveUp =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(loop.settleLimit()));
    // Ends early once the last volume press has fully reached the application, or at the deadline
    // if it never does.
    loop.runWhile([] { return !pressOnItsWay().expired(); }, giveUp);
    // Open touches are cancelled before termination, so views do not keep tracking fingers that
    // will never lift.
    window_->cancelAllTouches(now());
    UIApplication::sharedApplication().terminate();
    loop.stop();
}

// ---- Screenshots ---------------------------------------------------------------------------

CGImageRef UIInputDriver::screenshot() const { return window_->compose(); }

std::optional<platform::ImageBitmap> UIInputDriver::screenshotRGBA() const {
    const CGImageRef image = screenshot();
    if (!image) return std::nullopt;
    auto bitmap = platform::ImageBitmap::make(static_cast<std::uint32_t>(CGImageGetWidth(image)),
                                              static_cast<std::uint32_t>(CGImageGetHeight(image)));
    if (!bitmap) return std::nullopt;
    // Each pixel is converted by itself into straight RGBA bytes, with every channel clamped to
    // 0–1 and rounded to 0–255.
    for (std::uint32_t y = 0; y < bitmap->height; ++y)
        for (std::uint32_t x = 0; x < bitmap->width; ++x) {
            const CGColor c = CGImageGetPixel(image, x, y);
            const CGFloat channels[4] = {c.r, c.g, c.b, c.a};
            std::uint8_t* p = bitmap->pixel(x, y);
            for (int i = 0; i < 4; ++i)
                p[i] = static_cast<std::uint8_t>(std::lround(std::clamp(channels[i], 0.0, 1.0) * 255));
        }
    return bitmap;
}

bool UIInputDriver::writeScreenshot(const std::string& path, std::string* error) const {
    auto bitmap = screenshotRGBA();
    if (!bitmap) {
        if (error) *error = "the window shows nothing to save";
        return false;
    }
    platform::ImageIOError failure;
    // The bitmap is written as a PNG; an empty library message falls back to naming the path.
    if (platform::WriteImageFile(*bitmap, platform::ImageFileType::PNG, {}, path, &failure)) return true;
    if (error) *error = failure.message.empty() ? "cannot write " + path : failure.message;
    return false;
}

void UIInputDriver::writeNumberedScreenshot() {
    namespace fs = std::filesystem;
    // Cleared first, so after a failure it names no file.
    lastScreenshot_.clear();
    std::error_code ignored;
    // Takes the lowest unused number from 1 to 99999. An error while checking a name counts as the
    // name being free, and the write then reports the real problem.
    for (int n = 1; n < 100000; ++n) {
        const fs::path path = fs::path(screenshotsFolder_) / ("screenshot-" + std::to_string(n) + ".png");
        if (fs::exists(path, ignored)) continue;
        std::string error;
        if (!writeScreenshot(path.string(), &error)) {
            UIAlertPresentation::showFailure("Screenshot Not Saved", error);
            return;
        }
        lastScreenshot_ = path.string();
        // Taken after the picture, so the screenshot does not show it.
        const fs::path absolute = fs::absolute(path, ignored);
        // Shows the absolute path when it can be built, otherwise the path as joined.
        UINoticePresentation::show("Screenshot saved to " +
                                   UINoticePresentation::displayPath(absolute.empty() ? path : absolute));
        return;
    }
    // Reached only when all 99999 names already exist.
    UIAlertPresentation::showFailure("Screenshot Not Saved",
                                     "every name from screenshot-1.png on is taken in " + screenshotsFolder_);
}
