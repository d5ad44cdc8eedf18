// The built program in a real window on a virtual X display (Xvfb), on the real clock, used
// with the X server's pointer and keyboard as a person uses it: a click on the shutter takes a
// photo, a click on the album button shows the grid, F12 keeps a screenshot of what the window
// shows, and closing the window ends the program, as does SIGTERM, which leaves a photo just
// taken in the library, as a close just after the volume key does, however soon after the click
// or the key it comes. Judged by what the X server shows of the window, the screenshot file and
// the library's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "PhoneScreen.h"
#include "Screenshot.h"
#include "Sentence.h"
#include "TavorinProfile.h"
#include "Wallpapers.h"
#include "XWindowDriver.h"
#include "support/HangGuard.h"
#include "support/VirtualDisplay.h"

namespace acceptance {
namespace {

namespace fs = std::filesystem;

TEST(Window, ClicksTakeAPhotoAndOpenTheAlbumF12KeepsWhatTheWindowShowsAndClosingEndsTheProgram) {
    VirtualDisplay display(hangguard::SecondsLeft());
    ASSERT_TRUE(display.ready()) << "Xvfb did not start";
    TavorinProfile profile("window");
    profile.returningUser();
    const fs::path photo = profile.scaledPhotograph(kMountains, 512);
    ASSERT_EQ(profile.import({photo}).status, 0);

    // The camera looks at a sunset.
    const fs::path seen = profile.scaledPhotograph(kSunset, 640);
    const pid_t pid = profile.start({"--camera", TavorinProfile::CameraSeeing(seen)}, /*display=*/true);
    TavorinProfile::Started program(profile, pid);
    XWindowDriver x;
    ASSERT_TRUE(x.connected());
    const bool shown = x.waitForWindow("Tavorin", pid);
    if (!shown) std::printf("the display shows: %s\n", x.windows().c_str());
    ASSERT_SENTENCE(shown, "the program shows its window, titled Tavorin");
    // The camera screen once the splash has gone: the live shutter's blue disc.
    const Region disc{phone::kShutter.x - 15, phone::kShutter.y - 15, 30, 30};
    double took = 0;
    const bool cameraShown = XWindowDriver::waitUntil([&] { return x.capture().meanSaturation(disc) > 0.5; }, &took);
    if (!cameraShown) {
        x.capture().write(profile.folder() / "window.png");
        std::printf("the display shows: %s\n", x.windows().c_str());
    }
    ASSERT_SENTENCE(cameraShown, Said("the window shows the camera screen with its shutter (after ", took, " s)"));

    x.tap(phone::kShutter.x, phone::kShutter.y);
    const bool taken = XWindowDriver::waitUntil([&] { return profile.photos().size() == 2u; }, &took);
    EXPECT_SENTENCE(taken, Said("a click on the shutter put a photo into the library (it holds ",
                                profile.photos().size(), " after ", took, " s)"));

    // The album: the grid of both photos, the newest first. Until the busy logo has gone the
    // application takes no touch, and on a loaded machine the window may look at rest before
    // it has: as a person would, the test clicks again when a click was not taken.
    const bool idle =
        XWindowDriver::waitUntil([&] { return x.capture().meanSaturation(disc) > 0.5; }) && x.waitUntilStill();
    EXPECT_TRUE(idle) << "the shutter came back and the busy logo went";
    int clicks = 0;
    auto clicked = std::chrono::steady_clock::now();
    x.tap(phone::kAlbumButton.x, phone::kAlbumButton.y);
    ++clicks;
    const bool grid = XWindowDriver::waitUntil([&] {
        const Screenshot shown = x.capture();
        if (shown.brightnessSpread(phone::GridCellRegion(0)) > 0.05 &&
            shown.brightnessSpread(phone::GridCellRegion(1)) > 0.05 &&
            shown.brightnessSpread(phone::GridCellRegion(2)) < 0.02)
            return true;
        // Still the camera (its blue shutter) well after the click: the click was not taken.
        if (std::chrono::steady_clock::now() - clicked > std::chrono::seconds(5) && shown.meanSaturation(disc) > 0.5) {
            x.tap(phone::kAlbumButton.x, phone::kAlbumButton.y);
            ++clicks;
            clicked = std::chrono::steady_clock::now();
        }
        return false;
    });
    if (clicks > 1) std::printf("the album button took %d clicks\n", clicks);
    if (!grid) x.capture().write(profile.folder() / "window.png");
    EXPECT_SENTENCE(grid, "a click on the album button shows the grid with the two photos");

    // What the window shows when F12 is pressed (a notice may follow over it, naming the file).
    // On a loaded machine a thumbnail may still come in after the grid looked still for a
    // while, so the window is looked at just before the key and again once the file is there:
    // the screenshot holds what it showed at one of those moments.
    EXPECT_TRUE(x.waitUntilStill()) << "the grid came to rest";
    const Screenshot window = x.capture();
    x.key("F12");
    const fs::path kept = profile.folder() / "screenshot-1.png";
    const bool written = XWindowDriver::waitUntil([&] { return fs::exists(kept) && fs::file_size(kept) > 0; });
    ASSERT_SENTENCE(written, "F12 wrote screenshot-1.png into the program's folder");
    const Screenshot after = x.capture();
    const Screenshot file(kept);
    const double apart =
        std::min(file.meanDifference(window, window.whole()), file.meanDifference(after, after.whole()));
    EXPECT_SENTENCE(apart < 0.02, Said("the screenshot holds what the window shows (", apart, " apart)"));

    x.close();
    const Outcome end = program.finish();
    EXPECT_SENTENCE(end.status == 0, Said("closing the window ends the program with status ", end.status));
    if (end.status != 0) std::printf("%s", end.err.c_str());
}

// The program's window found and showing the camera screen at rest: the live shutter and the
// bottom bar around it still (the live picture above them changes every frame).
void WaitForTheCameraAtRest(XWindowDriver& x, pid_t pid) {
    ASSERT_TRUE(x.connected());
    ASSERT_SENTENCE(x.waitForWindow("Tavorin", pid), "the program shows its window, titled Tavorin");
    const Region disc{phone::kShutter.x - 15, phone::kShutter.y - 15, 30, 30};
    ASSERT_SENTENCE(XWindowDriver::waitUntil([&] { return x.capture().meanSaturation(disc) > 0.5; }) &&
                        x.waitUntilStill(phone::kCameraBottomBar),
                    "the window shows the camera screen at rest");
}

// The one photo taken is in the library with its edit; otherwise what the program said.
void ExpectThePhotoKept(const TavorinProfile& profile, const Outcome& end, const std::string& photo) {
    const std::vector<LibraryRow> rows = profile.photos();
    EXPECT_SENTENCE(rows.size() == 1u && !rows[0].render.empty() && fs::exists(rows[0].render),
                    Said(photo, " is in the library with its edit (", rows.size(), " photos)"));
    if (rows.size() != 1u) std::printf("%s", end.err.c_str());
}

// SIGTERM soon after a click on the shutter, before the photo reached the library: the end
// waits for the capture and its save, as for any work under way. The photo was lost, unsaid.
TEST(Window, SIGTERMRightAfterAClickOnTheShutterStillPutsThePhotoIntoTheLibrary) {
    VirtualDisplay display(hangguard::SecondsLeft());
    ASSERT_TRUE(display.ready()) << "Xvfb did not start";
    TavorinProfile profile("sigterm-after-shutter");
    profile.returningUser();
    const pid_t pid = profile.start({"--camera", "simulated"}, /*display=*/true);
    TavorinProfile::Started program(profile, pid);
    XWindowDriver x;
    ASSERT_NO_FATAL_FAILURE(WaitForTheCameraAtRest(x, pid));

    // SIGTERM as soon as the window shows the press taken (the picture's iris closing): a fixed
    // pause could end, on a busy machine, before the click was read at all.
    const Screenshot atRest = x.capture();
    x.tap(phone::kShutter.x, phone::kShutter.y);
    ASSERT_SENTENCE(XWindowDriver::waitUntil([&] { return x.capture().meanDifference(atRest, atRest.whole()) > 0.01; }),
                    "the window shows the click on the shutter taken");
    ::kill(pid, SIGTERM);
    const Outcome end = program.finish();
    EXPECT_SENTENCE(end.status == 0, Said("SIGTERM ends the program with status ", end.status));
    ExpectThePhotoKept(profile, end, "the click's photo");
}

// SIGTERM as soon as the X server has handed the window a click on the shutter or the volume
// key (PageDown), before the window read it: the end came before the input it already had, and
// the photo was lost, unsaid, with status 0. The window manager's close, behind the input in
// the window's queue, kept it.
TEST(Window, SIGTERMRightAfterAClickOnTheShutterOrTheVolumeKeyStillPutsThePhotoIntoTheLibrary) {
    VirtualDisplay display(hangguard::SecondsLeft());
    ASSERT_TRUE(display.ready()) << "Xvfb did not start";
    struct Round {
        const char* name;
        const char* photo;
        void (*press)(XWindowDriver&);
    } rounds[] = {
        {"shutter", "the click's photo", [](XWindowDriver& x) { x.tap(phone::kShutter.x, phone::kShutter.y); }},
        {"volume-key", "the volume key's photo", [](XWindowDriver& x) { x.key("Next"); }},
    };
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.name);
        TavorinProfile profile(std::string("sigterm-at-once-after-") + round.name);
        profile.returningUser();
        const pid_t pid = profile.start({"--camera", "simulated"}, /*display=*/true);
        TavorinProfile::Started program(profile, pid);
        XWindowDriver x;
        ASSERT_NO_FATAL_FAILURE(WaitForTheCameraAtRest(x, pid));
        round.press(x);  // returns once the X server has handed it on
        ::kill(pid, SIGTERM);
        const Outcome end = program.finish();
        EXPECT_SENTENCE(end.status == 0, Said("SIGTERM ends the program with status ", end.status));
        ExpectThePhotoKept(profile, end, round.photo);
    }
}

// The volume key (PageDown) and the window's close at once: the press reaches the application
// only through the main queue, and the close came first, so the photo was lost, unsaid, with
// status 0 (none of five kept with 0.05 s between them). Each round a new close just after a
// press keeps its photo.
TEST(Window, ClosingTheWindowJustAfterTheVolumeKeyStillPutsItsPhotoIntoTheLibrary) {
    VirtualDisplay display(hangguard::SecondsLeft());
    ASSERT_TRUE(display.ready()) << "Xvfb did not start";
    for (int round = 1; round <= 2; ++round) {
        TavorinProfile profile("close-after-volume-key-" + std::to_string(round));
        profile.returningUser();
        const pid_t pid = profile.start({"--camera", "simulated"}, /*display=*/true);
        TavorinProfile::Started program(profile, pid);
        XWindowDriver x;
        ASSERT_NO_FATAL_FAILURE(WaitForTheCameraAtRest(x, pid));
        x.key("Next");
        x.close();
        const Outcome end = program.finish();
        EXPECT_SENTENCE(end.status == 0, Said("closing the window ends the program with status ", end.status));
        ExpectThePhotoKept(profile, end, "round " + std::to_string(round) + ": the volume key's photo");
    }
}

}  // namespace
}  // namespace acceptance
