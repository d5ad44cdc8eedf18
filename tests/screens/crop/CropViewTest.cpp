// The crop editor on a phone screen: fitting the picture, aspect ratios, stored rectangles,
// dragging the handles with the automatic zoom and the refit, the aspect lock held exactly in the
// photo through every drag, and refused degenerate input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/uikit/UIApplication.h"
#include "screens/crop/CropView.h"
#include "support/TouchHarness.h"
#include "CropPictures.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each test gets a fresh harness, a 4000 by 3000 point picture and an editor filling the window.
// The editor is laid out once, so the crop window already exists when the test starts.
class CropViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui = std::make_unique<TouchHarness>();
        // 4000 x 3000 points held in a small bitmap: the geometry is what counts here.
        photo = quadrantPicture({4000, 3000}, 0.1);
        crop = std::make_shared<CropView>(ui->window->bounds());
        crop->setImage(photo);
        ui->window->addSubview(crop);
        crop->layoutIfNeeded();
    }
    // Status bar orientation belongs to the shared application, so it is restored to portrait
    // after every test. The turned-interface test changes it.
    void TearDown() override {
        UIApplication::sharedApplication().resetStatusBarOrientation(UIInterfaceOrientation::Portrait);
    }
    // Adds up all four numbers of both rectangles. A single NaN or infinity makes the sum
    // non-finite, so one check covers all eight values.
    bool finiteFrames() const {
        for (const CGRect r : {crop->cropRect(), crop->cropRectView()->frame()})
            if (!std::isfinite(r.origin.x + r.origin.y + r.size.width + r.size.height)) return false;
        return true;
    }
    std::unique_ptr<TouchHarness> ui;
    UIImagePtr photo;
    std::shared_ptr<CropView> crop;
};

// The picture fitted to the 335-point editing width: its height is 335 × 3000 / 4000 = 251.25, and
// centring it in the 587-point height gives y = 40 + (587 − 251.25) / 2 = 207.875.
const CGRect kFit{{20, 207.875}, {335, 251.25}};

}  // namespace

TEST_F(CropViewTest, AnUntouchedWindowCoversTheWholeFittedPicture) {
    expectRect(crop->cropRect(), kFit, 1e-9, "window");
    expectRect(crop->cropRectView()->frame(), kFit, 1e-9, "rectangle");
    expectRect(crop->relativeCroppedImageRect(), {{0, 0}, {1, 1}}, 1e-6, "relative");
    EXPECT_FALSE(crop->isCropped());
    // The 375 by 667 window inset by 20 at the sides and 40 at top and bottom: 667 − 80 = 587.
    EXPECT_EQ(crop->editingRect(), (CGRect{{20, 40}, {335, 587}}));
    EXPECT_EQ(crop->imageCropRect(), CGRectZero);
    EXPECT_EQ(crop->rotation(), CGAffineTransformIdentity);
    // Without a picture nothing is laid out and nothing is cropped.
    CropView empty({{0, 0}, {375, 667}});
    empty.layoutIfNeeded();
    EXPECT_EQ(empty.imageView(), nullptr);
    EXPECT_FALSE(empty.isCropped());
}

TEST_F(CropViewTest, ASquareAspectFillsTheWidthAndDimsTheRest) {
    crop->setCropAspectRatio(1.0);
    // The square takes the full 335-point width and is centred: 40 + (587 − 335) / 2 = 166. In the
    // picture it covers the full 3000-point height, centred across the 4000-point width, so x =
    // 500.
    expectRect(crop->cropRect(), {{20, 166}, {335, 335}}, 1e-9, "window");
    expectRect(crop->zoomedCropRect(), {{500, 0}, {3000, 3000}}, 1, "picture points");
    EXPECT_TRUE(crop->isCropped());
    const struct {
        CropView::Overlay which;
        CGRect frame;
    } overlays[] = {
        {CropView::TopOverlay, {{0, -200}, {375, 366}}},
        {CropView::LeftOverlay, {{0, 166}, {20, 335}}},
        {CropView::RightOverlay, {{355, 166}, {20, 335}}},
        {CropView::BottomOverlay, {{0, 501}, {375, 366}}},
    };
    for (const auto& o : overlays) expectRect(crop->overlayView(o.which)->frame(), o.frame, 1e-9, "overlay");
    ui->advance(0.5);
    // Inside the window the red quarter shows as it is; beside it, the picture continues
    // under the dimming; above it, only the dimmed black.
    expectColor(ui->meanColor({{60, 200}, {40, 40}}), {1, 0, 0, 1}, "inside");
    expectColor(ui->meanColor({{4, 240}, {12, 20}}), {0.4, 0, 0, 1}, "dimmed picture beside");
    expectColor(ui->meanColor({{100, 120}, {40, 20}}), {0, 0, 0, 1}, "above");
    // The border lies on the window's edge.
    const CGColor edge = ui->meanColor({{150, 165}, {60, 2}});
    EXPECT_GT(edge.r + edge.g + edge.b, 0.6) << "border drawn";
}

TEST_F(CropViewTest, ImageRectanglesRoundTripAndDegenerateOnesOnlyReset) {
    // Each expected value is the set rectangle intersected with the 4000 by 3000 picture: −1000 to
    // 1000 across keeps 0 to 1000. An intersection that is empty, only an edge or not finite
    // leaves the whole picture.
    const struct {
        CGRect set;
        CGRect expected;
        const char* what;
    } cases[] = {
        {{{1000, 750}, {2000, 1500}}, {{1000, 750}, {2000, 1500}}, "inside"},
        {{{400, 300}, {1200, 2400}}, {{400, 300}, {1200, 2400}}, "inside, tall"},
        {{{-1000, 0}, {2000, 3000}}, {{0, 0}, {1000, 3000}}, "partly outside keeps the inside part"},
        {{{5000, 0}, {100, 100}}, {{0, 0}, {4000, 3000}}, "outside"},
        {{{4000, 0}, {100, 100}}, {{0, 0}, {4000, 3000}}, "touching only"},
        {{{1000, 1000}, {0, 500}}, {{0, 0}, {4000, 3000}}, "empty"},
        {{{kNaN, 0}, {100, 100}}, {{0, 0}, {4000, 3000}}, "not finite"},
    };
    for (const auto& c : cases) {
        crop->setImageCropRect({{1000, 1000}, {800, 800}});  // something else first
        crop->setImageCropRect(c.set);
        expectRect(crop->zoomedCropRect(), c.expected, 1, c.what);
        EXPECT_TRUE(finiteFrames()) << c.what;
        // The window must stay inside the editing area; the 0.01 inset allows for rounding at the
        // edges.
        EXPECT_TRUE(containsRect(crop->editingRect(), CGRectInset(crop->cropRect(), 0.01, 0.01))) << c.what;
    }
}

TEST_F(CropViewTest, DegenerateZoomsAndRatiosChangeNothing) {
    crop->setImageCropRect({{1000, 750}, {2000, 1500}});
    const CGRect window = crop->cropRect();
    const CGFloat zoom = crop->scrollView()->zoomScale();
    // A zoom to the present window, or to an empty or non-finite rectangle, must change neither
    // the window nor the zoom, and must start no animation.
    const CGRect rects[] = {window,
                            CGRectZero,
                            {{30, 300}, {0, 40}},
                            {{30, 300}, {kNaN, 40}},
                            {{30, 300}, {100, std::numeric_limits<double>::infinity()}}};
    for (const CGRect r : rects) {
        crop->zoomToCropRect(r, true);
        EXPECT_EQ(crop->cropRect(), window);
        EXPECT_EQ(crop->scrollView()->zoomScale(), zoom);
        EXPECT_TRUE(crop->scrollView()->layer()->animationKeys().empty()) << "no animation";
    }
    for (const double ratio : {0.0, -1.5, kNaN, std::numeric_limits<double>::infinity()}) {
        crop->setCropAspectRatio(ratio);
        EXPECT_EQ(crop->cropRect(), window) << ratio;
    }
    EXPECT_TRUE(finiteFrames());
}

TEST_F(CropViewTest, AHandleBeyondTheEditingAreaZoomsAtOnceAndTheEndRefits) {
    const struct {
        CGFloat past;
        bool zooms;
    } cases[] = {{5, false}, {6, true}};
    for (const auto& c : cases) {
        crop->setImageCropRect({{1000, 750}, {2000, 1500}});  // zoomed in 2x on the middle
        ui->advance(0.5);
        const CGRect window = crop->cropRect();
        auto& rect = *crop->cropRectView();
        auto& right = *rect.handle(CropRectView::Right);
        rect.cropRectResizeViewDidBeginResizing(right);
        EXPECT_TRUE(crop->isResizing());
        // The translation moves the window's right edge exactly c.past points beyond the editing
        // area's right edge.
        right.setTranslation({CGRectGetMaxX(crop->editingRect()) + c.past - CGRectGetMaxX(window), 0});
        rect.cropRectResizeViewDidResize(right);
        EXPECT_EQ(crop->cropRect() != window, c.zooms) << c.past;
        if (!c.zooms) {
            EXPECT_DOUBLE_EQ(rect.frame().size.width, window.size.width + c.past);
            // A layout pass while resizing leaves the rectangle alone.
            crop->setNeedsLayout();
            crop->layoutIfNeeded();
            EXPECT_DOUBLE_EQ(rect.frame().size.width, window.size.width + c.past);
        } else {
            EXPECT_TRUE(containsRect(crop->editingRect(), CGRectInset(crop->cropRect(), 0.01, 0.01)));
        }
        rect.cropRectResizeViewDidEndResizing(right);
        // Lets the refit that follows the end of the drag finish before the next case sets the
        // rectangle again.
        ui->advance(1.5);
    }
    // Pull the right edge in by 100 points: at the end the window refits to the editing area
    // and shows the part of the picture the rectangle held.
    crop->setImageCropRect({{1000, 750}, {2000, 1500}});
    auto& rect = *crop->cropRectView();
    auto& right = *rect.handle(CropRectView::Right);
    rect.cropRectResizeViewDidBeginResizing(right);
    right.setTranslation({-100, 0});
    rect.cropRectResizeViewDidResize(right);
    // In the zooming view the picture lies at its fitted scale, 335 points for 4000 picture
    // points. Dividing by k = 0.08375 turns the held frame into picture points, so 100 view points
    // become about 1194 picture points.
    const CGRect held = crop->zoomingView()->convertRectFromView(rect.frame(), crop.get());
    const CGFloat k = 335.0 / 4000;
    const CGRect expected{{held.origin.x / k, held.origin.y / k}, {held.size.width / k, held.size.height / k}};
    rect.cropRectResizeViewDidEndResizing(right);
    EXPECT_FALSE(crop->isResizing());
    ui->advance(0.3);
    expectRect(crop->zoomedCropRect(), expected, 0.5, "kept through the refit");
    EXPECT_NEAR(crop->cropRect().size.width, 335, 1e-6) << "the narrower window fills the editing width";
    expectRect(crop->cropRectView()->frame(), crop->cropRect(), 1e-9, "rectangle on the window");
}

TEST_F(CropViewTest, TouchesDragHandlesAndPanThePicture) {
    ui->advance(0.1);
    // The bottom-right corner dragged in: the window refits, still on the picture.
    ui->drag(355, 459, 255, 400);
    ui->advance(0.5);
    EXPECT_TRUE(crop->isCropped());
    EXPECT_FALSE(crop->isResizing());
    const CGRect zoomed = crop->zoomedCropRect();
    // Only the bottom-right corner moved, so the region keeps the picture's top-left. Its width is
    // about 4000 × 235 / 335 ≈ 2806 picture points.
    EXPECT_NEAR(zoomed.origin.x, 0, 1);
    EXPECT_NEAR(zoomed.origin.y, 0, 1);
    EXPECT_LT(zoomed.size.width, 3000);
    // A drag inside the window pans the picture and stops where the finger lifts.
    const CGPoint before = crop->scrollView()->contentOffset();
    const CGRect w = crop->cropRect();
    // An 80-point drag to the left in 0.1 seconds moves the picture left under the window, which
    // raises contentOffset.x.
    ui->drag(CGRectGetMidX(w) + 40, CGRectGetMidY(w), CGRectGetMidX(w) - 40, CGRectGetMidY(w), 0.1);
    const CGPoint lifted = crop->scrollView()->contentOffset();
    EXPECT_GT(lifted.x, before.x);
    ui->advance(1);
    EXPECT_EQ(crop->scrollView()->contentOffset(), lifted) << "no momentum";
    // A touch on the dimmed area off the picture goes to no handle and pans nothing.
    EXPECT_EQ(crop->hitTest({187, 20}), crop.get());
}

TEST_F(CropViewTest, ATurnedInterfaceRefitsTheWindowKeepingThePictureRegion) {
    crop->setImageCropRect({{1000, 750}, {2000, 1500}});
    const CGRect region = crop->zoomedCropRect();
    UIApplication::sharedApplication().resetStatusBarOrientation(UIInterfaceOrientation::LandscapeLeft);
    crop->setFrame({{0, 0}, {667, 375}});
    crop->layoutIfNeeded();
    EXPECT_EQ(crop->interfaceOrientation(), UIInterfaceOrientation::LandscapeLeft);
    // In landscape the window is inset by 20 on every side: 667 − 40 by 375 − 40.
    EXPECT_EQ(crop->editingRect(), (CGRect{{20, 20}, {627, 335}}));
    EXPECT_TRUE(containsRect(crop->editingRect(), CGRectInset(crop->cropRect(), 0.01, 0.01)));
    // The 2000 by 1500 region is 4:3, so at the full height of 335 it is about 447 wide and fits
    // the 627-point width. The height therefore limits the window.
    EXPECT_NEAR(crop->cropRect().size.height, 335, 1e-6);
    expectRect(crop->cropRectView()->frame(), crop->cropRect(), 1e-9, "rectangle on the window");
    const CGRect after = crop->zoomedCropRect();
    EXPECT_NEAR(after.size.width / after.size.height, region.size.width / region.size.height, 1e-6);
    EXPECT_NEAR(CGRectGetMidX(after), CGRectGetMidX(region), 1);
}

TEST_F(CropViewTest, ResetAndANewPictureStartFromTheWholePicture) {
    crop->setCropAspectRatio(16.0 / 9);
    EXPECT_TRUE(crop->isCropped());
    crop->resetCropRect(true);
    expectRect(crop->cropRect(), kFit, 1e-9, "reset");
    EXPECT_FALSE(crop->isCropped());
    ui->advance(0.5);
    crop->setImageCropRect({{0, 0}, {1000, 1000}});
    // The earlier image rectangle does not carry over to a new picture. The square fills the
    // 335-point width at y = 166, unzoomed.
    crop->setImage(quadrantPicture({3000, 3000}, 0.1));
    crop->layoutIfNeeded();
    expectRect(crop->cropRect(), {{20, 166}, {335, 335}}, 1e-9, "square picture");
    EXPECT_EQ(crop->scrollView()->zoomScale(), 1);
    expectRect(crop->relativeCroppedImageRect(), {{0, 0}, {1, 1}}, 1e-6, "new picture uncropped");
}

TEST(CropViewLockTest, WithTheAspectLockEveryHandleDragKeepsTheRatioExactlyInThePhoto) {
    TouchHarness ui;
    const double ratios[] = {1.0, 1.6666666269302368, 0.5625, 0.800000011920929};
    // In, out, onto the dimmed area past the picture, and past the opposite side.
    const CGPoint travels[] = {{-37, -23}, {53, 31}, {-400, -600}, {500, 700}};
    for (const StandInPicture& p : kStandInPictures) {
        for (const double wanted : ratios) {
            auto crop = std::make_shared<CropView>(ui.window->bounds());
            crop->setImage(quadrantPicture(p.picture, 0.1));
            crop->setPhotoSize(p.photo);
            ui.window->addSubview(crop);
            crop->layoutIfNeeded();
            crop->setKeepingCropAspectRatio(true);
            crop->setCropAspectRatio(wanted);
            ui.advance(0.5);
            auto expectHeld = [&](const std::string& after) {
                const CGRect relative = crop->relativeCroppedImageRect();
                const double ratio = relative.size.width * p.photo.width / (relative.size.height * p.photo.height);
                EXPECT_NEAR(ratio / wanted, 1, 1e-9) << p.what << ", ratio " << wanted << ", " << after;
            };
            expectHeld("chosen");
            // Every handle, one drag after another.
            for (int which = CropRectView::TopLeft; which <= CropRectView::Right; ++which)
                for (const CGPoint travel : travels) {
                    dragHandle(*crop->cropRectView(), static_cast<CropRectView::Handle>(which), travel);
                    ui.advance(0.3);
                    expectHeld("handle " + std::to_string(which) + " moved " + std::to_string(travel.x) + ", " +
                               std::to_string(travel.y));
                }
            // The next editor is added to the same window, so this one is taken out first.
            crop->removeFromSuperview();
        }
    }
}
