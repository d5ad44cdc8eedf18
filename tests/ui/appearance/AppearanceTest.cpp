// The application's look: the palette against the device, the kept tint, special colours
// installed behind views (and left alone by a view they moved away from), their layers
// following layout on screen, and the shared background's cross-fades.
#include <gtest/gtest.h>

#include <memory>

#include "model/DeviceUtility.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/quartzcore/CACompositor.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIBlurEffect.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "support/ImageRegions.h"
#include "ui/appearance/AppAppearance.h"
#include "ui/appearance/UIColor+AppearanceUtility.h"
#include "ui/appearance/UIColor+ColorUtility.h"
#include "ui/appearance/UIView+AppearanceUtility.h"

namespace {

// Every test starts on the manual clock at 0, so fades and layout passes happen only when a test
// calls advance(). TearDown drains the loop before putting back the kept tint and the phone
// profile, so the next test starts from the defaults.
class AppearanceTest : public ::testing::Test {
protected:
    void SetUp() override { loop.useManualClock(0); }
    void TearDown() override {
        loop.runUntilIdle();
        AppAppearance::setTintColor(std::nullopt);
        UIDeviceProfile::setCurrent(UIDeviceProfile::phone());
    }
    // Composes the view's layer tree at scale 2 into an image of the bounds' size, so regions read
    // from it are given in points with scale 2.
    CGImageRef shot(UIView& view) { return CACompositor::compose(*view.layer(), view.bounds().size, 2); }
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
};

// Turns a UIColor into its component form so that expectColor can compare channels within a
// tolerance.
CGColor rgb(const UIColor& c) { return c.CGColor(); }

TEST_F(AppearanceTest, SecondaryColoursFollowTheTransparentCameraView) {
    struct Case {
        const char* profile;
        UIDeviceProfile device;
        double grey;
        CGColor title;
    };
    // The greys are on a 0 to 255 scale and are divided below; for the phone, 152 gives about
    // 0.596 on each channel.
    const Case cases[] = {
        {"phone", UIDeviceProfile::phone(), 152, {223.4 / 255, 223.4 / 255, 215.0 / 255, 1}},
        {"pad", UIDeviceProfile::pad(), 182, {232.4 / 255, 232.4 / 255, 224.0 / 255, 1}},
    };
    for (const Case& c : cases) {
        UIDeviceProfile::setCurrent(c.device);
        expectColor(rgb(AppAppearance::defaultSecondaryColor()), {c.grey / 255, c.grey / 255, c.grey / 255, 1},
                    c.profile, 1e-9);
        // The expand/collapse colour must equal the secondary colour of the same profile, not a
        // fixed value.
        expectColor(rgb(AppAppearance::defaultExpandCollapseColor()), rgb(AppAppearance::defaultSecondaryColor()),
                    c.profile, 1e-9);
        // The title colours have fractional components such as 223.4/255, so they are checked to
        // within 0.002 rather than exactly.
        expectColor(rgb(AppAppearance::defaultTitleColor()), c.title, c.profile, 0.002);
    }
}

TEST_F(AppearanceTest, KeptTintLeadsTheTypeBackgroundAndLeavesTheDefault) {
    const CGColor defaultTint = rgb(ColorUtility::colorWithHexString("2671a7"));
    expectColor(rgb(AppAppearance::tintColor()), defaultTint, "default until set", 1e-9);
    // Taken before any tint is set, so the later comparison shows that the kept tint changed the
    // type background.
    const std::vector<CGColor> before = AppearanceUtility::gradientColors(AppAppearance::defaultTypeBackgroundColor());
    AppAppearance::setTintColor(UIColor::redColor());
    expectColor(rgb(AppAppearance::tintColor()), {1, 0, 0, 1}, "the kept tint", 1e-9);
    expectColor(rgb(AppAppearance::defaultTintColor()), defaultTint, "default unchanged", 1e-9);
    const UIColor type = AppAppearance::defaultTypeBackgroundColor();
    ASSERT_TRUE(AppearanceUtility::isGradient(type));
    const std::vector<CGColor> after = AppearanceUtility::gradientColors(type);
    ASSERT_EQ(after.size(), 2u);
    // Expected first stop: the hex 32353c base moved a tenth of the way toward red.
    const CGColor expected =
        rgb(ColorUtility::blendWithColor(ColorUtility::colorWithHexString("32353c"), UIColor::redColor(), 0.1));
    expectColor(after[0], expected, "blended a tenth toward the tint", 1e-9);
    EXPECT_NE(after[0], before[0]);
    // The default tint stays a plain colour, even though the type background built from the kept
    // tint is a gradient.
    EXPECT_FALSE(AppearanceUtility::isGradient(AppAppearance::defaultTintColor()));
    EXPECT_EQ(type.alpha(), 0) << "a special colour paints nothing itself";
}

TEST_F(AppearanceTest, GradientInstallsBehindContentAndAPlainColourRemovesIt) {
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 40, 30));
    auto content = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    view->addSubview(content);
    const UIColor gradient = AppearanceUtility::colorWithGradient({UIColor::redColor(), UIColor::blueColor()});
    view->setBackgroundColor(gradient);
    std::shared_ptr<CALayer> installed = AppearanceUtility::backgroundLayer(*view);
    // The installed layer is the very object carried by the colour, not a copy made for this view.
    ASSERT_EQ(installed, gradient.carriedObject());
    // The first sublayer is drawn first, which puts the gradient under the content's layer.
    EXPECT_EQ(view->layer()->sublayers().front(), installed) << "behind the content";
    EXPECT_EQ(installed->frame(), view->bounds());
    EXPECT_TRUE(view->clipsToBounds());
    // A plain colour must undo all three parts of the install: detach the layer, clear the layer
    // key and report no background layer.
    view->setBackgroundColor(UIColor::greenColor());
    EXPECT_EQ(installed->superlayer(), nullptr);
    EXPECT_EQ(view->layer()->objectForKey(AppearanceUtility::kCustomBackgroundKey), nullptr);
    EXPECT_EQ(AppearanceUtility::backgroundLayer(*view), nullptr);

    // An effect colour: a blur view whose layer goes behind the content.
    auto blur = UIBlurEffect::effectWithStyle(UIBlurEffectStyle::Dark);
    const UIColor effect = AppearanceUtility::colorWithVisualEffect(blur, UIColor::redColor());
    EXPECT_TRUE(AppearanceUtility::isVisualEffect(effect));
    EXPECT_FALSE(AppearanceUtility::isGradient(effect));
    EXPECT_EQ(AppearanceUtility::visualEffect(effect), blur);
    EXPECT_EQ(AppearanceUtility::visualEffect(gradient), nullptr);
    view->setBackgroundColor(effect);
    // An effect colour carries a visual-effect view whose layer, not the view itself, becomes the
    // background.
    auto effectView = std::static_pointer_cast<UIVisualEffectView>(effect.carriedObject());
    EXPECT_EQ(AppearanceUtility::backgroundLayer(*view), effectView->layer());
    // The effect view takes no touches of its own.
    EXPECT_FALSE(effectView->isUserInteractionEnabled());
    // The colour given beside the blur becomes the fill of the effect's content view.
    EXPECT_EQ(effectView->contentView()->backgroundColor(), UIColor::redColor());

    // A colour carrying a view installs that view's layer, not the view itself.
    auto carried = std::make_shared<UIView>();
    view->setBackgroundColor(AppearanceUtility::colorWithView(carried));
    EXPECT_EQ(AppearanceUtility::backgroundLayer(*view), carried->layer());
    EXPECT_EQ(carried->superview(), nullptr);
    // The only subview is still the content, so a carried view never joins the view hierarchy.
    EXPECT_EQ(view->subviews().size(), 1u);
}

TEST_F(AppearanceTest, GradientBehindAViewFollowsItsSizeAfterLayout) {
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 40, 40));
    view->setBackgroundColor(AppearanceUtility::colorWithGradient({UIColor::redColor(), UIColor::redColor()}));
    // The frame grows from 40x40 to 100x80, while the gradient layer keeps its old size until a
    // layout pass.
    view->setFrame(CGRectMake(0, 0, 100, 80));
    // Before the layout pass the grown part is empty; composing lays out first.
    EXPECT_EQ(AppearanceUtility::backgroundLayer(*view)->bounds().size, (CGSize{40, 40}));
    const CGImageRef image = shot(*view);
    // The region from (60, 50) to (100, 80) lies wholly outside the first 40x40, so it is red only
    // if the layer grew. Both stops are red, so any spot of the layer reads red.
    expectColor(meanColorInPoints(image, {{60, 50}, {40, 30}}, 2), {1, 0, 0, 1}, "the grown corner is red");
}

TEST_F(AppearanceTest, ViewLeavesAloneTheLayerItsColourMovedToAnotherView) {
    auto first = std::make_shared<UIView>(CGRectMake(0, 0, 40, 40));
    auto second = std::make_shared<UIView>(CGRectMake(0, 0, 90, 60));
    const UIColor gradient = AppearanceUtility::colorWithGradient({UIColor::redColor(), UIColor::blueColor()});
    first->setBackgroundColor(gradient);
    // Both views get the same colour and so the same carried layer, which can have only one
    // superlayer.
    second->setBackgroundColor(gradient);
    std::shared_ptr<CALayer> layer = AppearanceUtility::backgroundLayer(*second);
    EXPECT_EQ(layer->superlayer(), second->layer().get()) << "the one layer moved";
    // The first view's layout and new colour must not pull it out of the second view.
    first->setBounds(CGRectMake(0, 0, 20, 20));
    first->layoutIfNeeded();
    EXPECT_EQ(layer->bounds().size, (CGSize{90, 60}));
    first->setBackgroundColor(UIColor::whiteColor());
    EXPECT_EQ(layer->superlayer(), second->layer().get());
    EXPECT_EQ(AppearanceUtility::backgroundLayer(*first), nullptr);
    // Points 40 to 50 across are past the first view's width of 40, so they can only show the
    // second view's background. The loose tolerance allows for the gradient not being one flat
    // colour across the region.
    expectColor(meanColorInPoints(shot(*second), {{40, 0}, {10, 4}}, 2), {1, 0, 0, 1}, "still drawn in the second",
                0.1);
}

TEST_F(AppearanceTest, SharedBackgroundStaysInTheFirstViewAndCrossFades) {
    auto firstScreen = std::make_shared<UIView>(AppConstants::screenBounds());
    auto secondScreen = std::make_shared<UIView>(AppConstants::screenBounds());
    std::shared_ptr<UIView> background = AppAppearance::backgroundView(*firstScreen);
    // Both screens get one and the same background view.
    EXPECT_EQ(AppAppearance::backgroundView(*secondScreen), background);
    EXPECT_EQ(background->superview(), firstScreen.get());
    EXPECT_EQ(firstScreen->subviews().front(), background);
    EXPECT_EQ(background->frame().origin.y, -44);
    // The background starts 44 points above the screen and is 44 taller, so it also covers the
    // band above the screen's top.
    EXPECT_EQ(background->frame().size.height, AppConstants::screenBounds().size.height + 44);
    // Iterates over a copy, because each removal changes the background's subview list.
    for (const auto& old : std::vector(background->subviews())) old->removeFromSuperview();

    // Two quick cross-fades: each removes what was first when it began.
    auto a = std::make_shared<UIView>(), b = std::make_shared<UIView>(), c = std::make_shared<UIView>();
    // Set without a fade; the short advance lets the change apply.
    AppAppearance::setBackgroundWithView(*secondScreen, a, false);
    loop.advance(0.01);
    ASSERT_EQ(background->subviews(), (std::vector<std::shared_ptr<UIView>>{a}));
    AppAppearance::setBackgroundWithView(*secondScreen, b, true);
    loop.advance(0.1);
    AppAppearance::setBackgroundWithView(*secondScreen, c, true);
    // While both fades run, a, b and c are all present.
    EXPECT_EQ(background->subviews().size(), 3u);
    loop.advance(0.21);
    // At 0.32 s the fade begun at 0.01 s has ended and removed a, the subview that was first when
    // it began.
    EXPECT_EQ(background->subviews(), (std::vector<std::shared_ptr<UIView>>{b, c})) << "the first fade removed a";
    loop.advance(0.1);
    // At 0.42 s the fade begun at 0.11 s has also ended. It too found a first, so b survives.
    EXPECT_EQ(background->subviews(), (std::vector<std::shared_ptr<UIView>>{b, c})) << "the second also named a";
    EXPECT_EQ(b->frame(), background->bounds());

    // A picture: blurred, veiled, over the background; none fades it out again.
    for (const auto& old : std::vector(background->subviews())) old->removeFromSuperview();
    AppAppearance::setBackgroundWithColor(*firstScreen, UIColor::whiteColor());
    loop.advance(0.01);
    UIGraphicsBeginImageContextWithOptions({64, 64}, true, 1);
    CGContextSetFillColorWithColor(UIGraphicsGetCurrentContext(), {1, 1, 0, 1});
    CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, 64, 64));
    UIImagePtr yellow = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    AppAppearance::setBackgroundWithImage(*firstScreen, yellow, false);
    loop.advance(0.01);
    // The white colour view and the picture both stay, the picture above the colour.
    ASSERT_EQ(background->subviews().size(), 2u);
    const CGImageRef image = shot(*firstScreen);
    // Yellow (1, 1, 0) under black at 0.65 alpha gives 1 − 0.65 = 0.35 on red and green, and 0 on
    // blue. The tolerance allows for the blur.
    expectColor(meanColorInPoints(image, {{100, 300}, {50, 50}}, UIScreen::mainScreen().scale()), {0.35, 0.35, 0, 1},
                "yellow under a 0.65 black veil", 0.03);
    // An animated nil image fades the picture out; after 0.31 s only the colour view remains.
    AppAppearance::setBackgroundWithImage(*firstScreen, nullptr, true);
    loop.advance(0.31);
    EXPECT_EQ(background->subviews().size(), 1u);
    AppAppearance::setBackgroundWithImage(*firstScreen, nullptr, true);
    loop.advance(0.31);
    EXPECT_EQ(background->subviews().size(), 1u) << "no picture: nothing changes";
}

TEST_F(AppearanceTest, BarsAreTranslucentOnlyForATranslucentColourAndLoseTheirHairlineWithoutShadow) {
    struct Case {
        const char* name;
        UIColor colour;
        bool shadow, translucent;
    };
    // Translucency follows the colour alone: clear and half-transparent bars are translucent, the
    // opaque dark one is not, whatever the shadow flag.
    const Case cases[] = {
        {"clear, with hairline", UIColor::clearColor(), true, true},
        {"opaque, without", AppAppearance::defaultDarkColor(), false, false},
        {"half transparent", AppAppearance::defaultTransparentCameraBarColor(), false, true},
    };
    for (const Case& c : cases) {
        auto root = std::make_shared<UIViewController>();
        auto navigation = std::make_shared<UINavigationController>(root);
        AppAppearance::setNavigationBar(*root, c.colour, c.shadow);
        const UINavigationBar& bar = *navigation->navigationBar();
        EXPECT_EQ(bar.isTranslucent(), c.translucent) << c.name;
        EXPECT_EQ(bar.barStyle(), UIBarStyle::Black) << c.name;
        EXPECT_EQ(bar.barTintColor(), c.colour) << c.name;
        EXPECT_EQ(bar.tintColor(), AppAppearance::defaultSecondaryColor()) << c.name;
        // Every case sets a 1x1 background image, whatever the colour.
        ASSERT_NE(bar.backgroundImage(), nullptr) << c.name;
        EXPECT_EQ(bar.backgroundImage()->size(), (CGSize{1, 1})) << c.name;
        // The shadow image is absent exactly when the hairline is asked for; otherwise it is an
        // empty image of size zero.
        EXPECT_EQ(bar.shadowImage() == nullptr, c.shadow) << c.name << ": none keeps the hairline";
        if (!c.shadow) {
            EXPECT_EQ(bar.shadowImage()->size(), CGSizeZero) << c.name;
        }
        // Configuring the bar also stops the root controller from extending under the bars and
        // from adjusting scroll-view insets.
        EXPECT_EQ(root->edgesForExtendedLayout(), UIRectEdgeNone) << c.name;
        EXPECT_FALSE(root->automaticallyAdjustsScrollViewInsets()) << c.name;

        UIToolbar toolbar;
        // The toolbar follows the same rules as the navigation bar, read through its per-position
        // accessors.
        AppAppearance::setToolbar(toolbar, c.colour, c.shadow);
        EXPECT_EQ(toolbar.isTranslucent(), c.translucent) << c.name;
        EXPECT_EQ(toolbar.barStyle(), UIBarStyle::Black) << c.name;
        EXPECT_EQ(toolbar.barTintColor(), c.colour) << c.name;
        EXPECT_EQ(toolbar.tintColor(), AppAppearance::defaultSecondaryColor()) << c.name;
        const UIImagePtr background =
            toolbar.backgroundImageForToolbarPosition(UIBarPosition::Any, UIBarMetrics::Default);
        ASSERT_NE(background, nullptr) << c.name;
        EXPECT_EQ(background->size(), (CGSize{1, 1})) << c.name;
        const UIImagePtr shadow = toolbar.shadowImageForToolbarPosition(UIBarPosition::Any);
        EXPECT_EQ(shadow == nullptr, c.shadow) << c.name << ": none keeps the hairline";
        if (!c.shadow) {
            EXPECT_EQ(shadow->size(), CGSizeZero) << c.name;
        }
    }
}

TEST_F(AppearanceTest, TitleViewIsSizedToItsTextInTheTitleFont) {
    auto label = AppAppearance::titleViewWithString("Settings");
    EXPECT_EQ(label->font(), AppAppearance::defaultFontOfSize(14));
    EXPECT_EQ(label->font().fontName(), "STHeitiTC-Medium");
    // The label is sized to its text: its bounds equal what it reports fitting into an unbounded
    // size.
    EXPECT_EQ(label->bounds().size, label->sizeThatFits({0, 0}));
    // A width above 30 shows the text was actually measured rather than left empty.
    EXPECT_GT(label->bounds().size.width, 30);
}

}  // namespace
