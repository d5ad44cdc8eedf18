// The input driver on the manual clock: the mouse mapped to touches (clicks, force presses,
// two-finger rotation and pinch, the wheel), keys mapped to device events, window events to
// the life cycle, and screenshots (named in a notice, a failed one said in an alert).
#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Dispatch.h"
#include "platform/imageio/ImageIO.h"
#include "platform/mediaplayer/MPMusicPlayerController.h"
#include "platform/uikit/UIAlertPresentation.h"
#include "platform/uikit/UINoticePresentation.h"
#include "support/TouchHarness.h"
#include "support/TouchRecorder.h"

namespace {

// Each case gets a TouchRecorder view at (100, 100) points, 150 square, in the harness window, and
// collects the notifications it asks for into posted. The driver's mouse inputs are in window
// pixels and reach the view at half their values, less the view's origin: the pixel (300, 320) is
// the point (150, 160), which is (50, 60) in the view.
class InputDriverTest : public ::testing::Test {
protected:
    // Each case leaves the process's one application as it found it, however it ends (a
    // closed window terminates it).
    InputDriverTest() : state(UIApplication::sharedApplication().applicationState()) {}
    // The destructor runs after TearDown, so the state read when the fixture was built is put back
    // even when a case closed the window.
    ~InputDriverTest() override { UIApplication::sharedApplication().resumeForTesting(state); }

    // The red background is what the F12 case looks for in its screenshot; multiple touch is on so
    // both fingers of a Ctrl drag can reach the recorder.
    void SetUp() override {
        view = std::make_shared<TouchRecorder>(CGRectMake(100, 100, 150, 150));
        view->setMultipleTouchEnabled(true);
        view->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
        ui.window->addSubview(view);
    }
    // The notifications of these names, in order.
    void observe(const std::vector<NSNotificationName>& names) {
        // Every name is registered with this fixture as the observer, which lets TearDown drop
        // them all with one call; each delivery appends the whole notification, so posted keeps
        // the order of delivery.
        for (const auto& name : names)
            NSNotificationCenter::defaultCenter().addObserver(this, name,
                                                              [this](const NSNotification& n) { posted.push_back(n); });
    }
    // The observing lambdas capture this, so they are removed here, before the fixture they write
    // into is gone.
    void TearDown() override { NSNotificationCenter::defaultCenter().removeObserver(this); }

    const UIApplicationState state;
    TouchHarness ui;
    std::shared_ptr<TouchRecorder> view;
    std::vector<NSNotification> posted;
};

// Puts a space after every name, the last included, so an empty list gives an empty string and
// every expectation ends in a space.
std::string names(const std::vector<NSNotification>& posted) {
    std::string s;
    for (const auto& n : posted) s += n.name + " ";
    return s;
}

// Takes every wheel event it is offered, answering true, and records the location in its own
// coordinates with the delta in points.
class ScrollSink : public UIView {
public:
    using UIView::UIView;
    bool scrollWheel(CGPoint location, CGSize delta) override {
        scrolls.emplace_back(location, delta);
        return true;
    }
    std::vector<std::pair<CGPoint, CGSize>> scrolls;
};

}  // namespace

// The count of 2 passed with the press becomes the touch's tap count; the lift at (310, 320)
// pixels is recorded at (55, 60) in the view.
TEST_F(InputDriverTest, AClickAtWindowPixelsTouchesAtHalfThosePointsWithItsClickCount) {
    ui.driver->mouseDown(UIMouseButton::Left, {300, 320}, 2);
    ui.driver->mouseMove({310, 320});
    ui.driver->mouseUp(UIMouseButton::Left, {310, 320});
    ui.driver->mouseMove({320, 320});  // no button down: nothing
    ASSERT_EQ(view->phases(), "bme");
    EXPECT_EQ(view->records[0].location, (CGPoint{50, 60}));
    EXPECT_EQ(view->records[0].tapCount, 2);
    EXPECT_EQ(view->records[2].location, (CGPoint{55, 60}));
}

// The clock starts at 2 so the full-force move's timestamp, 2 + 0.8 = 2.8, is told apart from the
// hold's length. At 0.79 s only the beginning, at the peek force, is recorded; the next 0.01 s
// adds a move at the maximum force.
TEST_F(InputDriverTest, ARightButtonHoldPeeksAtOnceAndReachesFullForceAfter08Seconds) {
    ui.advance(2);
    ui.driver->mouseDown(UIMouseButton::Right, {300, 300});
    ui.advance(0.79);
    ASSERT_EQ(view->phases(), "b");
    EXPECT_EQ(view->records[0].force, UIInputDriver::kPeekForce);
    EXPECT_LT(UIInputDriver::kPeekForce, UIInputDriver::kFullForce);
    ui.advance(0.01);
    ASSERT_EQ(view->phases(), "bm");
    EXPECT_EQ(view->records[1].force, UITouchMaximumPossibleForce);
    EXPECT_DOUBLE_EQ(view->records[1].timestamp, 2.8);
    ui.driver->mouseUp(UIMouseButton::Left, {300, 300});  // the other button: still pressing
    ui.driver->mouseUp(UIMouseButton::Right, {300, 300});
    EXPECT_EQ(view->phases(), "bme");

    ui.driver->mouseDown(UIMouseButton::Right, {300, 300});  // released early: never full
    ui.advance(0.5);
    ui.driver->mouseUp(UIMouseButton::Right, {300, 300});
    ui.advance(1);
    // A hold of 0.5 s adds only a beginning and an end, and the second waited after the lift adds
    // nothing more.
    EXPECT_EQ(view->phases(), "bmebe");
}

// Pixels (350, 350) are points (175, 175), the view's (75, 75). The fingers begin level, so their
// angle is 0; 120 pixels are 60 points, which turn them by one radian about the press point while
// their distance stays the same.
TEST_F(InputDriverTest, CtrlDragTurnsTwoFingersAboutThePressPointAndCtrlWheelSpreadsThem) {
    // Distance and angle between the two records starting at first, which hold the two fingers of
    // one phase: 0 and 1 are the beginnings, 2 and 3 the moves.
    auto fingerGap = [&](std::size_t first) {
        const CGPoint a = view->records[first].location, b = view->records[first + 1].location;
        return std::pair{std::hypot(a.x - b.x, a.y - b.y), std::atan2(a.y - b.y, a.x - b.x)};
    };
    ui.driver->mouseDown(UIMouseButton::Left, {350, 350}, 1, true);  // press at (75, 75) in the view
    ui.driver->mouseMove({470, 350});                                // 60 points sideways: one radian
    ui.driver->mouseUp(UIMouseButton::Left, {470, 350});
    ASSERT_EQ(view->phases(), "bbmmee");
    EXPECT_NEAR(fingerGap(0).second, 0, 1e-9);
    EXPECT_NEAR(fingerGap(2).second, 1, 1e-9);
    EXPECT_NEAR(fingerGap(2).first, fingerGap(0).first, 1e-9);
    const CGPoint mid{(view->records[2].location.x + view->records[3].location.x) / 2,
                      (view->records[2].location.y + view->records[3].location.y) / 2};
    EXPECT_NEAR(mid.x, 75, 1e-9);
    EXPECT_NEAR(mid.y, 75, 1e-9);

    view->records.clear();
    // Two Ctrl notches grow the fingers' distance by 1.1 × 1.1 = 1.21, ten per cent a notch, in a
    // single beginning, move and end.
    ui.driver->wheel({350, 350}, 0, 2, true);
    ASSERT_EQ(view->phases(), "bbmmee");
    EXPECT_NEAR(fingerGap(2).first / fingerGap(0).first, 1.21, 1e-9);
}

// Pixels (120, 720) are points (60, 360), over the plain inner view; the scroll goes to the sink
// that contains it, whose origin (0, 300) makes that (60, 60). Pixels (10, 10) are points (5, 5),
// outside the sink.
TEST_F(InputDriverTest, TheWheelScrollsTheNearestScrollingViewUnderThePointer) {
    auto scroller = std::make_shared<ScrollSink>(CGRectMake(0, 300, 200, 200));
    auto inner = std::make_shared<UIView>(CGRectMake(50, 50, 50, 50));
    ui.window->addSubview(scroller);
    scroller->addSubview(inner);
    ui.driver->wheel({120, 720}, 0, -3);  // (60, 360) points: on the inner view
    ui.driver->wheel({10, 10}, 0, 1);     // nothing scrolls there
    ASSERT_EQ(scroller->scrolls.size(), 1u);
    EXPECT_EQ(scroller->scrolls[0].first, (CGPoint{60, 60}));
    EXPECT_EQ(scroller->scrolls[0].second, (CGSize{0, -120})) << "40 points a notch";
}

TEST_F(InputDriverTest, KeysBecomeVolumePressesOrientationsAndShortcuts) {
    // The delegate keeps only the type of the shortcut item chosen; each item is given as type,
    // then title.
    struct Delegate : UIApplicationDelegate {
        void application(UIApplication&, const UIApplicationShortcutItem& item, std::function<void(bool)>) override {
            chosen.push_back(item.type);
        }
        std::vector<std::string> chosen;
    } delegate;
    UIApplication& app = UIApplication::sharedApplication();
    app.setDelegate(&delegate);
    app.setShortcutItems({{"Low Light Photo", "Low Light"}, {"Enhance Photo", "Enhance"}});
    UIDevice::currentDevice().beginGeneratingDeviceOrientationNotifications();
    observe({AVSystemControllerSystemVolumeDidChangeNotification, UIDeviceOrientationDidChangeNotification});
    // The volume starts at the top of its range; the change this makes is delivered by
    // runUntilIdle and then cleared, so posted holds only what the keys cause.
    MPMusicPlayerController::applicationMusicPlayer().setVolume(1);
    NSRunLoop::mainRunLoop().runUntilIdle();
    posted.clear();

    for (const char* key : {"PageUp", "VolumeDown", "Left", "Ctrl+Left", "F2", "F3", "Escape"}) ui.key(key);
    NSRunLoop::mainRunLoop().runUntilIdle();  // volume changes are posted on the run loop, as the system's are
    // The orientation change comes first although the volume keys are pressed before it, because
    // the volume changes wait for the run loop.
    EXPECT_EQ(names(posted), UIDeviceOrientationDidChangeNotification + " " +
                                 AVSystemControllerSystemVolumeDidChangeNotification + " " +
                                 AVSystemControllerSystemVolumeDidChangeNotification + " ");
    ASSERT_EQ(posted.size(), 3u);
    // Up at the top of the range cannot move the volume, and still counts as a press.
    EXPECT_EQ(std::any_cast<float>(posted[1].userInfo.at(AVSystemControllerAudioVolumeNotificationParameter)), 1.0f);
    // One press down from 1 gives 0.9375, a step of 1/16.
    EXPECT_EQ(std::any_cast<float>(posted[2].userInfo.at(AVSystemControllerAudioVolumeNotificationParameter)), 0.9375f);
    EXPECT_EQ(std::any_cast<std::string>(
                  posted[2].userInfo.at(AVSystemControllerAudioVolumeChangeReasonNotificationParameter)),
              "ExplicitVolumeChange");
    EXPECT_EQ(UIDevice::currentDevice().orientation(), UIDeviceOrientation::LandscapeLeft);
    EXPECT_EQ(delegate.chosen, (std::vector<std::string>{"Enhance Photo"}));

    // The delegate is a local, so it is unset before it goes; orientation notifications and the
    // shortcut items are put back as well.
    UIDevice::currentDevice().endGeneratingDeviceOrientationNotifications();
    app.setDelegate(nullptr);
    app.setShortcutItems({});
}

TEST_F(InputDriverTest, KeyHandlersSeeKeysFirstNewestFirst) {
    std::string seen;
    const int older = UIInputDriver::addKeyHandler([&](const UIKeyPress& press) {
        seen += "older ";
        return press.code == UIKeyCode::Escape;
    });
    const int newer = UIInputDriver::addKeyHandler([&](const UIKeyPress& press) {
        seen += "newer ";
        return press == UIKeyPress{UIKeyCode::F1, true};
    });
    // Esc reaches the newer handler, which declines, then the older, which takes it; Ctrl+F1 is
    // taken by the newer, so the older never sees it; once the newer is removed, Escape reaches
    // only the older.
    ui.key("Esc");
    ui.key("Ctrl+F1");
    UIInputDriver::removeKeyHandler(newer);
    ui.key("Escape");
    UIInputDriver::removeKeyHandler(older);
    EXPECT_EQ(seen, "newer older newer older ");
    // Names are matched as written: a bare modifier, a lower-case ctrl and names the driver does
    // not know are all refused.
    for (const char* bad : {"", "Ctrl+", "Tab", "ctrl+Left", "F5"}) EXPECT_FALSE(UIKeyPress::named(bad)) << bad;
}

TEST_F(InputDriverTest, F12WritesAPngThatDecodesToTheScreen) {
    // The process id keeps runs apart; shots inside are numbered from 1.
    const auto folder = std::filesystem::temp_directory_path() / ("tavorin-shots-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ui.driver->setScreenshotsFolder(folder.string());
    ui.key("F12");
    EXPECT_EQ(UINoticePresentation::shownText(), "Screenshot saved to " + (folder / "screenshot-1.png").string())
        << "where it went";
    ui.key("F12");
    EXPECT_EQ(ui.driver->lastScreenshotPath(), (folder / "screenshot-2.png").string()) << "never overwrites";
    EXPECT_EQ(UINoticePresentation::shownText(), "Screenshot saved to " + (folder / "screenshot-2.png").string());
    auto decoded = platform::DecodeImageFile((folder / "screenshot-1.png").string());
    ASSERT_TRUE(decoded);
    // The image is in pixels, two a point: 375 × 667 points.
    EXPECT_EQ(decoded->bitmap.width, 750u);
    EXPECT_EQ(decoded->bitmap.height, 1334u);
    auto pixel = [&](std::uint32_t x, std::uint32_t y) {
        const std::uint8_t* p = decoded->bitmap.pixel(x, y);
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    // Pixel (300, 300) is the point (150, 150), inside the view, which spans 100 to 250; pixel
    // (100, 100) is (50, 50), outside it.
    EXPECT_EQ(pixel(300, 300), (std::vector<int>{255, 0, 0, 255})) << "the red view";
    EXPECT_EQ(pixel(100, 100), (std::vector<int>{0, 0, 0, 255})) << "the black window";

    // This folder is never created, so the write fails; numbering in it starts at 1, which is the
    // file the alert names.
    ui.driver->setScreenshotsFolder((folder / "missing").string());
    ui.key("F12");
    EXPECT_EQ(ui.driver->lastScreenshotPath(), "") << "a failed write names no file";
    UIAlertPresentation* shown = UIAlertPresentation::shown();
    ASSERT_NE(shown, nullptr) << "a failed write is said";
    EXPECT_EQ(shown->title, "Screenshot Not Saved");
    EXPECT_NE(shown->message.find((folder / "missing" / "screenshot-1.png").string()), std::string::npos)
        << shown->message;
    // Dismissing with the cancel button leaves no alert shown for later cases.
    shown->dismissWithIndex(shown->cancelIndex());
    std::filesystem::remove_all(folder);
}

TEST_F(InputDriverTest, WindowEventsDriveTheLifeCycle) {
    UIApplication& app = UIApplication::sharedApplication();
    app.transitionToState(UIApplicationState::Active);
    observe({UIApplicationWillResignActiveNotification, UIApplicationDidEnterBackgroundNotification,
             UIApplicationWillEnterForegroundNotification, UIApplicationDidBecomeActiveNotification,
             UIApplicationWillTerminateNotification});
    // Two focus losses give one resignation; minimising enters the background, and restoring and
    // regaining the focus come back through the foreground to active.
    ui.driver->focusChanged(false);
    ui.driver->focusChanged(false);
    ui.driver->minimised();
    ui.driver->restored();
    ui.driver->focusChanged(true);
    // These are points, inside the view; the finger is still down when the window closes, and only
    // the first close posts resignation, background and termination.
    ui.driver->touchDown(1, {150, 150});
    ui.driver->closed();
    ui.driver->closed();
    EXPECT_EQ(names(posted),
              "UIApplicationWillResignActiveNotification UIApplicationDidEnterBackgroundNotification "
              "UIApplicationWillEnterForegroundNotification UIApplicationDidBecomeActiveNotification "
              "UIApplicationWillResignActiveNotification UIApplicationDidEnterBackgroundNotification "
              "UIApplicationWillTerminateNotification ");
    EXPECT_EQ(view->phases(), "bc") << "a touch down when the window closes is cancelled";
}

// A volume key and the window's close in one batch of events: the press reaches the
// application only through the main queue, so the close came first and the photo the press
// was to take was lost, unsaid. The close is taken once the press has reached it.
TEST_F(InputDriverTest, AVolumeKeyJustBeforeTheWindowsCloseReachesTheApplicationBeforeTheEnd) {
    // The queued block holds its own reference to the list, so the list is there whenever the main
    // queue runs it.
    auto order = std::make_shared<std::vector<std::string>>();
    auto center = &NSNotificationCenter::defaultCenter();
    // As the application hears it, through the main queue; removed however the case ends.
    struct Observer {
        // The handle addObserverForName returns; the destructor removes the observer by it.
        std::shared_ptr<void> token;
        ~Observer() { NSNotificationCenter::defaultCenter().removeObserver(token.get()); }
    } const press{center->addObserverForName(AVSystemControllerSystemVolumeDidChangeNotification, nullptr,
                                             dispatch_get_main_queue(),
                                             [order](const NSNotification&) { order->push_back("press"); })};
    observe({UIApplicationWillTerminateNotification});
    // No turn of the run loop is asked for between these two calls, so the order checked below is
    // what closed() does with work already queued.
    ui.driver->key(*UIKeyPress::named("PageDown"));
    ui.driver->closed();
    ASSERT_FALSE(order->empty()) << "the press had not reached the application when the close was taken";
    EXPECT_EQ(order->front(), "press");
    EXPECT_EQ(names(posted), "UIApplicationWillTerminateNotification ") << "and the close was taken after it";
}

TEST_F(InputDriverTest, InputOnAWindowWhoseFocusWentElsewhereMakesTheApplicationActive) {
    // Without a window manager a click does not bring the focus back: the input itself says
    // that the window is in use. A minimised window stays in the background.
    UIApplication& app = UIApplication::sharedApplication();
    const std::vector<std::pair<const char*, std::function<void()>>> inputs = {
        {"a click",
         [&] {
             ui.driver->tap({150, 150});
         }},
        {"a press of the right button",
         [&] {
             ui.driver->forcePress({150, 150}, 0.1);
         }},
        {"the wheel",
         [&] {
             ui.driver->wheel({300, 300}, 0, 1);
         }},
        {"a key",
         [&] {
             ui.driver->key({UIKeyCode::Escape, false});
         }},
    };
    // Each input starts from an active application whose window has just lost focus, which leaves
    // it inactive.
    for (const auto& [what, input] : inputs) {
        SCOPED_TRACE(what);
        app.transitionToState(UIApplicationState::Active);
        ui.driver->focusChanged(false);
        ASSERT_EQ(app.applicationState(), UIApplicationState::Inactive);
        input();
        EXPECT_EQ(app.applicationState(), UIApplicationState::Active);
    }
    // The last input left the application active; minimising puts it in the background, and a tap
    // there does not bring it back.
    ui.driver->minimised();
    ui.driver->tap({150, 150});
    EXPECT_EQ(app.applicationState(), UIApplicationState::Background);
    app.transitionToState(UIApplicationState::Active);
}
