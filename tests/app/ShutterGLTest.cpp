// The camera screen's shutter on the launched application: what each press saves into the
// photo library as the settings say, presses that must take one photo only, the album button's
// picture, a stopped preview, a failing capture, a library that cannot take the photo, and the
// front/back swap's fades and the flash button that follows the camera swapped in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/buttons/FlashButtonView.h"
#include "platform/imageio/ImageIO.h"
#include "platform/foundation/NSLocalizedString.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/UIAlertPresentation.h"
#include "support/AppHarness.h"
#include "support/ReadOnlyTree.h"
#include "ui/widgets/AmbrelActivityView.h"

namespace {

// Each test gets its own AppHarness in `app`. The helpers below press the shutter through it and
// read back what reached the photo library.
class ShutterTest : public ::testing::Test {
protected:
    // Long enough for the focus wait, the capture, the indicator in and out and the saves.
    void pressAndWait(int presses = 1) {
        // Every press is tapped before any time passes, so with presses=2 the second tap lands
        // while the first capture is still under way. Only then are 3.5 s of app time advanced,
        // once for all presses.
        for (int i = 0; i < presses; ++i) app.tap(AppHarness::phoneShutter());
        app.advance(3.5);
    }
    // Returns the photos past the first `before`, in app.photos() order. `before` is clamped to
    // the current count, so a larger count gives an empty list rather than an iterator past the
    // end. For example, before=3 with 5 photos returns the last 2.
    std::vector<AppHarness::LibraryPhoto> newPhotos(std::size_t before) const {
        auto all = app.photos();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end()};
    }
    // A file that fails to decode gives (0, 0). Two undecodable files would therefore compare
    // equal, which is why the original's width is also checked against 0 below.
    static std::pair<int, int> pixelSize(const std::filesystem::path& file) {
        auto image = platform::DecodeImageFile(file.string());
        return image ? std::pair{static_cast<int>(image->bitmap.width), static_cast<int>(image->bitmap.height)}
                     : std::pair{0, 0};
    }

    AppHarness app;
};

TEST_F(ShutterTest, EachPressSavesAsTheSettingsSay) {
    struct Case {
        const char* what;
        bool saveOriginal;
        SaveMethod method;
        SaveType type;
        // The new photos' original file types, oldest first; the last one carries the edit when
        // `edited`.
        std::vector<std::string> types;
        bool edited;
    };
    // Trace of the second case: with saveOriginal on, one press adds two JPEG photos. The first is
    // the plain capture without an edit; the second is the capture carrying the rendering as its
    // edit.
    const std::vector<Case> cases = {
        {"a copy: the capture with the rendering as its edit",
         false,
         SaveMethodSaveAsCopy,
         SaveTypeJPEG,
         {"public.jpeg"},
         true},
        {"the plain capture first", true, SaveMethodSave, SaveTypeJPEG, {"public.jpeg", "public.jpeg"}, true},
        {"export", false, SaveMethodExport, SaveTypeJPEG, {"public.jpeg"}, false},
        {"PNG exports", false, SaveMethodSave, SaveTypePNG, {"public.png"}, false},
        {"TIFF exports", false, SaveMethodSaveAsCopy, SaveTypeTIFF, {"public.tiff"}, false},
    };
    AmbrelAppSettings& settings = AmbrelAppSettings::sharedInstance();
    // The settings instance is shared, so each case sets all three values itself rather than
    // relying on what the previous case left behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings.setSaveOriginal(c.saveOriginal);
        settings.setCameraSaveMethod(c.method);
        settings.setSaveType(c.type);
        // Counted per case, so each case checks only the photos its own press added.
        const std::size_t before = app.photos().size();
        pressAndWait();
        EXPECT_FALSE(AmbrelViewController::shutterBusy());
        const auto added = newPhotos(before);
        // A fatal check, so the loop below never reads c.types past its end.
        ASSERT_EQ(added.size(), c.types.size());
        for (std::size_t i = 0; i < added.size(); ++i) {
            EXPECT_EQ(added[i].record.originalType, c.types[i]);
            // Only the newest photo of an edited case carries the edit. In the two-photo case, i=0
            // expects none and i=1 expects one.
            const bool edited = c.edited && i + 1 == added.size();
            EXPECT_EQ(added[i].record.edit.has_value(), edited);
            if (edited) {
                ASSERT_TRUE(added[i].state) << "the adjustment data decodes";
                // The decoded adjustment data must equal the state the screen was in at the press.
                EXPECT_EQ(*added[i].state, State::currentState());
                // The original is the capture, the render the processed photo of the same size.
                EXPECT_EQ(pixelSize(added[i].original), pixelSize(added[i].render));
            }
            EXPECT_NE(pixelSize(added[i].original).first, 0);
        }
    }
}

TEST_F(ShutterTest, QuickPressesAndTheVolumeKeyTakeOnePhotoEach) {
    // Taken before any press, so the comparison below proves the album button's image was
    // replaced.
    const UIImagePtr placeholder = app.controller().albumButtonView()->image();
    pressAndWait(2);
    EXPECT_EQ(app.photos().size(), 1u) << "the second press falls in the first's capture";
    const UIImagePtr thumbnail = app.controller().albumButtonView()->image();
    ASSERT_TRUE(thumbnail);
    EXPECT_NE(thumbnail, placeholder);
    // The thumbnail's longest side is measured in pixels: points times scale. For example, a
    // 60-point side at scale 2 is 120 pixels, compared against kThumbnailSide.
    EXPECT_LE(std::max(thumbnail->size().width * thumbnail->scale(), thumbnail->size().height * thumbnail->scale()),
              AmbrelViewController::kThumbnailSide);

    // A second trigger, the volume key, adds exactly one more photo after the first capture has
    // finished.
    app.key("VolumeUp");
    app.advance(3.5);
    EXPECT_EQ(app.photos().size(), 2u);
}

// A tap on the picture just before the shutter: the shutter waits for that tap's focus, and the
// photo goes on from the camera's focus observer. What it hands to the library is still the
// photo's: a wait that gives up on it names the photo alone, where it named "the photo
// library's work" beside it.
TEST_F(ShutterTest, APhotoTakenAfterAFocusTapIsNamedAloneWithWhatItHandsToTheLibrary) {
    // A tap on the picture itself, not on a button, which starts a focus before the shutter tap
    // that follows.
    app.tap({187, 300});
    app.tap(AppHarness::phoneShutter());
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    // The current limit is saved so it can be restored after the probe. With the limit at 0, the
    // first advance that finds work under way throws at once.
    const NSTimeInterval patience = loop.settleLimit();
    loop.setSettleLimit(0);  // the first step that finds the photo's saves under way says so
    std::string said, underWay;
    // At most 150 frames of 1/30 s, which is 5 s of app time. The loop stops at the first timeout
    // caught.
    for (int frame = 0; frame < 150 && said.empty(); ++frame) {
        try {
            app.advance(1.0 / 30);
        } catch (const NSRunLoopSettleTimeout& timeout) {
            said = timeout.what();
            underWay = loop.workUnderWay();
        }
    }
    // Restored before the final advance, so the rest of the test waits for the photo to finish
    // instead of throwing.
    loop.setSettleLimit(patience);
    EXPECT_EQ(said, "still waiting after 0 s for work under way: the photo just taken");
    EXPECT_EQ(underWay, "the photo just taken");
    app.advance(3.5);
    EXPECT_EQ(app.photos().size(), 1u);
}

TEST_F(ShutterTest, AStoppedPreviewTakesNothingAndLeavesTheShutterFree) {
    AmbrelViewController& screen = app.controller();
    // Stops the preview before the tap. settle() lets that change finish first.
    screen.animateCameraEnabled(false);
    app.settle();
    app.tap(AppHarness::phoneShutter());
    EXPECT_FALSE(AmbrelViewController::shutterBusy());
    // Interaction stays enabled because no capture started a wait for focus.
    EXPECT_FALSE(UIApplication::sharedApplication().isIgnoringInteractionEvents()) << "no capture waits for focus";
    app.advance(3.5);
    EXPECT_EQ(app.photos().size(), 0u);
    EXPECT_EQ(UIAlertPresentation::shown(), nullptr) << "nothing was tried, so nothing failed";
    EXPECT_FALSE(AmbrelViewController::shutterBusy());
    // After the preview restarts and is given 1 s, a press saves normally. This shows the refused
    // tap left no state behind.
    screen.animateCameraEnabled(true);
    app.advance(1);
    pressAndWait();
    EXPECT_EQ(app.photos().size(), 1u);
}

TEST_F(ShutterTest, AFailingCaptureSavesNothingIsSaidAndFreesTheShutter) {
    AmbrelViewController& screen = app.controller();
    app.tap(AppHarness::phoneShutter());
    // Checked right after the tap, with no time advanced, so the capture is still in flight when
    // the camera is stopped below.
    EXPECT_TRUE(AmbrelViewController::shutterBusy());
    // The camera stops before the still is taken.
    screen.animateCameraEnabled(false);
    app.advance(3.5);
    EXPECT_EQ(app.photos().size(), 0u);
    EXPECT_FALSE(AmbrelViewController::shutterBusy());
    UIAlertPresentation* alert = UIAlertPresentation::shown();
    ASSERT_NE(alert, nullptr) << "the failure is said";
    EXPECT_EQ(alert->title, "Share Error");
    // The message is the failure and its reason, joined by the localized delimiter.
    EXPECT_EQ(alert->message,
              "The photo could not be taken." + NSLocalizedString("ErrorDelimiterKey") + "The camera is not running.");
    // No second alert is queued behind the shown one.
    EXPECT_EQ(UIAlertPresentation::waitingCount(), 0u) << "once";
    // OK is found by its drawn frame and tapped at its centre, the way a user would dismiss it.
    const CGRect ok = alert->buttonFrame(alert->indexOfButton("OK"));
    app.tap({CGRectGetMidX(ok), CGRectGetMidY(ok)});
    app.advance(0.5);
    EXPECT_EQ(UIAlertPresentation::shown(), nullptr);
    screen.animateCameraEnabled(true);
    app.advance(1);
    pressAndWait();
    EXPECT_EQ(app.photos().size(), 1u) << "the shutter is free again";
}

TEST_F(ShutterTest, APhotoTheLibraryCannotTakeIsSaidAndTheShutterComesBack) {
    const std::filesystem::path library = PHPhotoLibrary::defaultLibraryPath();
    const struct {
        const char* what;
        std::filesystem::path readOnly;
        bool reopened;  // as at a start with the library in that state
    } cases[] = {
        {"a read-only library", library, false},
        {"a library read-only from the start", library, true},
        {"a library whose originals cannot be written", library / "originals", false},
    };
    // Three cases, each run with and without saving the original: six runs, each beginning with a
    // good press.
    for (bool saveOriginal : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (saveOriginal ? ", the original saved too" : ""));
            AmbrelAppSettings::sharedInstance().setSaveOriginal(saveOriginal);
            // A press made before the damage, so there is a saved count and an album thumbnail to
            // compare against afterwards.
            pressAndWait();
            const std::size_t count = app.photos().size();
            const UIImagePtr thumbnail = app.controller().albumButtonView()->image();
            ASSERT_TRUE(thumbnail);
            {
                // The damage lasts until this block closes. If it cannot be made, GTEST_SKIP ends
                // the whole test, so the remaining cases are skipped too.
                ReadOnlyTree damage(c.readOnly);
                if (!damage.made()) GTEST_SKIP() << damage.why();
                // Resets the shared library so it is opened again while already read-only.
                if (c.reopened) PHPhotoLibrary::resetSharedPhotoLibrary();
                pressAndWait();
                UIAlertPresentation* alert = UIAlertPresentation::shown();
                ASSERT_NE(alert, nullptr) << "the failure is said";
                EXPECT_EQ(alert->title, "Share Error");
                const std::string delimiter = NSLocalizedString("ErrorDelimiterKey");
                // The delimiter must appear and be followed by at least one character, so the
                // alert names a non-empty reason.
                const std::size_t at = alert->message.find(delimiter);
                EXPECT_NE(at, std::string::npos) << "with its reason: " << alert->message;
                EXPECT_LT(at + delimiter.size(), alert->message.size()) << alert->message;
                EXPECT_EQ(UIAlertPresentation::waitingCount(), 0u) << "one alert for the press";
                // Compares the image pointer: the thumbnail from before the damage is still the
                // one shown.
                EXPECT_EQ(app.controller().albumButtonView()->image(), thumbnail) << "the album button keeps its photo";
                EXPECT_FALSE(AmbrelViewController::shutterBusy());
                EXPECT_EQ(AmbrelActivityView::modal().current(), nullptr);
                EXPECT_FALSE(UIApplication::sharedApplication().isIgnoringInteractionEvents());
                // OK, tapped where it is drawn.
                const CGRect ok = alert->buttonFrame(alert->indexOfButton("OK"));
                app.tap({CGRectGetMidX(ok), CGRectGetMidY(ok)});
                app.advance(0.5);
                EXPECT_EQ(UIAlertPresentation::shown(), nullptr);
            }
            // The tree is writable again here; the failed press must not have added a photo.
            EXPECT_EQ(app.photos().size(), count) << "nothing was written";
            // Mended, the next press saves and shows its photo.
            pressAndWait();
            EXPECT_EQ(UIAlertPresentation::shown(), nullptr);
            // Two new photos when the original is saved (the plain capture and the edited one),
            // otherwise one.
            EXPECT_EQ(app.photos().size(), count + (saveOriginal ? 2 : 1));
            EXPECT_NE(app.controller().albumButtonView()->image(), thumbnail);
        }
}

TEST_F(ShutterTest, TheFrontBackSwapFadesThePictureOutAndBackIn) {
    AmbrelViewController& screen = app.controller();
    UIView& picture = *screen.graphicsView();
    // Reads the presentation layer, the value on screen mid-animation, rather than the model
    // alpha.
    auto shownAlpha = [&picture] { return picture.layer()->presentationLayer()->opacity(); };
    // The same camera object is queried after the swap, which shows the swap turns this camera
    // rather than replacing it.
    GraphicsViewCamera* camera = screen.graphicsView()->graphicsView()->camera();
    ASSERT_NE(camera, nullptr);
    EXPECT_FALSE(camera->isFrontFacing());
    screen.animateFrontBackButtonAction();
    app.advance(AmbrelViewController::kSwapFadeOut);
    EXPECT_NEAR(shownAlpha(), 0, 0.01);
    // 0.3 s into the fade back in: the camera has turned, and opacity sits strictly between 0 and
    // 1.
    app.advance(0.3);
    EXPECT_TRUE(camera->isFrontFacing());
    EXPECT_GT(shownAlpha(), 0.01) << "coming back";
    EXPECT_LT(shownAlpha(), 0.99) << "over 0.8 s";
    app.advance(AmbrelViewController::kSwapFadeIn);
    EXPECT_EQ(shownAlpha(), 1);

    // A swap that cannot start brings the picture back at once.
    screen.animateCameraEnabled(false);
    app.settle();
    screen.animateFrontBackButtonAction();
    // Both fade durations plus 0.1 s have passed. The model alpha is checked because a swap that
    // never started leaves nothing to animate.
    app.advance(AmbrelViewController::kSwapFadeOut + AmbrelViewController::kSwapFadeIn + 0.1);
    EXPECT_EQ(picture.alpha(), 1);
}

TEST_F(ShutterTest, TheFlashButtonFollowsTheCameraSwappedInAndTheFlashChosenIsTheOneThePhotoIsTakenWith) {
    AmbrelViewController& screen = app.controller();
    // Taps the flash button's centre in window coordinates, which convertRectToView gives for a
    // null view. The advance then passes the button's transition. A failed ASSERT_NE here returns
    // from the lambda only.
    auto tapFlash = [&] {
        FlashButtonView* flash = screen.flashButtonView();
        ASSERT_NE(flash, nullptr);
        const CGRect r = flash->convertRectToView(flash->bounds(), nullptr);
        app.tap({CGRectGetMidX(r), CGRectGetMidY(r)});
        app.advance(FlashButtonView::kTransitionDuration + 0.1);
    };
    auto swap = [&] {
        screen.animateFrontBackButtonAction();
        app.advance(AmbrelViewController::kSwapFadeOut + AmbrelViewController::kSwapFadeIn + 0.3);
    };
    // The Exif Flash value of the newest photo's original. It is nullopt when there is no photo,
    // the file cannot be opened, or the tag is absent, and a nullopt fails the comparisons below.
    auto flashOfNewestPhoto = [&]() -> std::optional<std::int64_t> {
        const auto photos = app.photos();
        if (photos.empty()) return std::nullopt;
        auto source = platform::ImageSource::createWithFile(photos.back().original.string());
        if (!source) return std::nullopt;
        const platform::ImageProperties properties = source->propertiesAtIndex();
        const auto* flash = platform::ImagePropertyFind(properties, platform::kCGImagePropertyExifDictionary, "Flash");
        return flash ? std::optional(flash->integer()) : std::nullopt;
    };
    ASSERT_NE(screen.flashButtonView(), nullptr);
    EXPECT_EQ(screen.flashButtonView()->flashMode(), 0) << "the back camera's flash, off";

    swap();
    ASSERT_TRUE(screen.graphicsView()->graphicsView()->camera()->isFrontFacing());
    // -1 marks a camera without a flash. Two taps later it is still -1.
    EXPECT_EQ(screen.flashButtonView()->flashMode(), -1) << "the front camera has no flash";
    EXPECT_EQ(screen.flashButtonView()->button().imageForState(UIControlStateNormal), nullptr) << "and shows none";
    tapFlash();
    tapFlash();
    EXPECT_EQ(screen.flashButtonView()->flashMode(), -1) << "taps choose nothing for a camera without a flash";

    swap();
    ASSERT_FALSE(screen.graphicsView()->graphicsView()->camera()->isFrontFacing());
    EXPECT_EQ(screen.flashButtonView()->flashMode(), 0) << "the back camera's flash as it is";
    EXPECT_NE(screen.flashButtonView()->button().imageForState(UIControlStateNormal), nullptr);
    pressAndWait();
    EXPECT_EQ(flashOfNewestPhoto(), 0) << "off, as the button says";

    // Starting from 0, the first tap chooses auto and the second chooses on (1). The camera's own
    // mode follows the button, and the next photo records it.
    tapFlash();  // auto
    tapFlash();  // on
    EXPECT_EQ(screen.flashButtonView()->flashMode(), 1);
    EXPECT_EQ(screen.graphicsView()->flashMode(), 1) << "the camera's own";
    pressAndWait();
    EXPECT_EQ(flashOfNewestPhoto(), 1) << "taken with the flash";
}

}  // namespace
