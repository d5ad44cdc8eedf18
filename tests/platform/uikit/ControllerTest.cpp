// Controllers on the manual clock: the navigation stack under its bar, the bars' look (the
// toolbar's pictures too) and items, and modal presentation full screen and as the pad's panel.
#include <gtest/gtest.h>

#include "platform/quartzcore/ExpectGeometry.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIToolbar.h"
#include "support/ControllerFixture.h"

namespace {

using Log = std::vector<std::string>;

// Fixture whose controllers all append their appearance calls to one shared log, so a test can
// check the order of will and did calls across several controllers. Tests clear the log just
// before the step whose calls they check.
class NavigationTest : public ControllerFixture {
protected:
    // Edges for extended layout start at none, so by default the controller's view begins below
    // the bar. The first test shows this: with no edges and a translucent, shown bar, the view's
    // top is at 44.
    std::shared_ptr<LoggingController> make(const std::string& name, UIColor color) {
        auto c = std::make_shared<LoggingController>(name, color, &log);
        c->setEdgesForExtendedLayout(UIRectEdgeNone);
        return c;
    }
    // Passed by address to each controller made here. Its entries read name, then + or - for
    // appearing or disappearing, then will or did, as the push and pop expectations spell out.
    Log log;
};

}  // namespace

TEST_F(NavigationTest, TheTopViewFillsTheScreenBelowTheBarUnlessItExtendsUnderATranslucentOne) {
    // y is where the root view's top lands, and the view runs to the 667-point bottom. With no
    // edges the content starts below the bar at 44, so the frame is 0, 44, 375, 623. With all
    // edges under a translucent bar it starts at 0. With all edges under an opaque bar it stays at
    // 44. A hidden bar gives 0.
    struct Case {
        UIRectEdge edges;
        bool translucent, barHidden;
        double y;
    } cases[] = {{UIRectEdgeNone, true, false, 44},
                 {UIRectEdgeAll, true, false, 0},
                 {UIRectEdgeAll, false, false, 44},
                 {UIRectEdgeNone, true, true, 0}};
    for (const Case& c : cases) {
        auto root = make("root", UIColor::redColor());
        root->setEdgesForExtendedLayout(c.edges);
        auto nav = std::make_shared<UINavigationController>(root);
        nav->navigationBar()->setTranslucent(c.translucent);
        nav->setNavigationBarHidden(c.barHidden);
        window->setRootViewController(nav);
        window->layoutIfNeeded();
        // A hidden bar is expected to stand just above the screen, at y -44, with its full size
        // kept.
        expectRect(nav->navigationBar()->frame(), CGRectMake(0, c.barHidden ? -44 : 0, 375, 44), "bar");
        expectRect(root->view()->frame(), CGRectMake(0, c.y, 375, 667 - c.y), "content " + std::to_string(c.edges));
        // The window is emptied between cases so that each navigation controller starts without
        // the previous one installed.
        window->setRootViewController(nullptr);
    }
}

TEST_F(NavigationTest, ALayoutWhileTheBarIsLiftedOutOfSightLeavesTheViewBelowTheBarsRestingPlace) {
    auto root = make("root", UIColor::redColor());
    auto nav = std::make_shared<UINavigationController>(root);
    window->setRootViewController(nav);
    window->layoutIfNeeded();
    const auto& bar = nav->navigationBar();
    // As the application does while it changes the bar's items: the bar up by its height,
    // a layout meanwhile, the bar back down.
    bar->setFrame(CGRectOffset(bar->frame(), 0, -44));
    // This layout runs while the bar stands at y -44. The content must not follow the bar to that
    // momentary place.
    nav->view()->setNeedsLayout();
    window->layoutIfNeeded();
    // With the bar back at rest, the content is expected at the bar's bottom: y 44 and height 667
    // - 44 = 623, not at the top of the screen.
    bar->setFrame(CGRectOffset(bar->frame(), 0, 44));
    window->layoutIfNeeded();
    expectRect(root->view()->frame(), CGRectMake(0, 44, 375, 623), "content");
    window->setRootViewController(nullptr);
}

TEST_F(NavigationTest, PushSlidesInFromTheRightIgnoringTouchesAndTheBackItemPops) {
    auto root = make("root", UIColor::redColor()), next = make("next", UIColor::blueColor());
    root->setTitle("Album");
    next->setTitle("Photo");
    auto nav = std::make_shared<UINavigationController>(root);
    window->setRootViewController(nav);
    EXPECT_EQ(log, (Log{"root+will", "root+did"}));
    log.clear();

    // Animated push: only the two will calls happen at once, and the application ignores touches
    // until the slide ends.
    nav->pushViewController(next, true);
    EXPECT_EQ(log, (Log{"root-will", "next+will"}));
    EXPECT_TRUE(UIApplication::sharedApplication().isIgnoringInteractionEvents());
    // x is how far the new view's centre lies right of the screen's centre. After 0.175 s it must
    // lie strictly between 20 and 355, so it is still sliding in from the right.
    advance(0.175);
    const double x = next->view()->layer()->presentation().position.x - 375.0 / 2;
    EXPECT_GT(x, 20);
    EXPECT_LT(x, 355) << "half-way in";
    advance(0.2);
    // The loop is drained so that the did calls have run before the log is checked.
    loop.runUntilIdle();
    EXPECT_EQ(log, (Log{"root-will", "next+will", "root-did", "next+did"}));
    EXPECT_FALSE(UIApplication::sharedApplication().isIgnoringInteractionEvents());
    // The covered root's view leaves the hierarchy altogether rather than staying beneath the
    // pushed one.
    EXPECT_EQ(root->view()->superview(), nullptr);
    expectRect(next->view()->frame(), CGRectMake(0, 44, 375, 623), "pushed");
    EXPECT_EQ(nav->navigationBar()->topItem()->title(), "Photo");

    // The back item sits at the left of the bar.
    const auto shown = nav->navigationBar()->shownItems();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->title(), "Back");
    // The point is 10 points into the back item's view at the bar's mid height, 22, converted to
    // window coordinates for the tap.
    const CGPoint back = shown[0]->view()->convertPointToView(CGPointMake(10, 22), nullptr);
    EXPECT_LT(back.x, 80);
    log.clear();
    tap(back);
    // The pop is also animated. After 0.4 s and a drained loop, next is off the stack, has no view
    // in the hierarchy and no parent, and root's view is back in the navigation view.
    advance(0.4);
    loop.runUntilIdle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(log, (Log{"next-will", "root+will", "next-did", "root+did"}));
    EXPECT_EQ(next->view()->superview(), nullptr);
    EXPECT_EQ(root->view()->superview(), nav->view().get());
    EXPECT_EQ(next->parentViewController(), nullptr);
}

TEST_F(NavigationTest, BarItemsSendTheirActionOnlyWhenEnabledAndTheToolbarSharesFlexibleSpace) {
    auto root = make("root", UIColor::whiteColor());
    auto nav = std::make_shared<UINavigationController>(root);
    window->setRootViewController(nav);
    int done = 0, trash = 0;
    auto doneItem = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItem::Done, [&](UIBarButtonItem&) { ++done; });
    root->navigationItem().setRightBarButtonItem(doneItem);
    window->layoutIfNeeded();
    const CGRect doneFrame = doneItem->view()->convertRectToView(doneItem->view()->bounds(), nullptr);
    // The right item ends 8 points from the screen's right edge: 375 - 8 = 367.
    EXPECT_NEAR(CGRectGetMaxX(doneFrame), 375 - 8, 0.5) << "at the right edge";
    tap({CGRectGetMidX(doneFrame), 22});
    // The second tap at the same spot comes after the item is disabled, so done must still be 1.
    doneItem->setEnabled(false);
    tap({CGRectGetMidX(doneFrame), 22});
    EXPECT_EQ(done, 1);

    nav->setToolbarHidden(false);
    auto trashItem =
        UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItem::Trash, [&](UIBarButtonItem&) { ++trash; });
    auto actionItem = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItem::Action);
    auto flexible = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItem::FlexibleSpace);
    auto fixed = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItem::FixedSpace);
    fixed->setWidth(20);
    // The same 20-point fixed item is placed at both ends, and the flexible space takes what is
    // left between them. So action starts at 8 + 20 = 28, and trash ends at 375 - 8 - 20 = 347.
    nav->toolbar()->setItems({fixed, actionItem, flexible, trashItem, fixed});
    window->layoutIfNeeded();
    const CGRect action = actionItem->view()->convertRectToView(actionItem->view()->bounds(), nullptr);
    const CGRect bin = trashItem->view()->convertRectToView(trashItem->view()->bounds(), nullptr);
    EXPECT_NEAR(action.origin.x, 8 + 20, 0.5);
    EXPECT_NEAR(CGRectGetMaxX(bin), 375 - 8 - 20, 0.5);
    // The toolbar is 44 high at the bottom, so its middle is at 667 - 22 = 645. The content then
    // fills the 579 points between the two bars.
    EXPECT_NEAR(CGRectGetMidY(bin), 667 - 22, 0.5);
    expectRect(root->view()->frame(), CGRectMake(0, 44, 375, 667 - 88), "between the bars");
    tap({CGRectGetMidX(bin), CGRectGetMidY(bin)});
    EXPECT_EQ(trash, 1);

    // The glyphs are drawn in the tint: blue where the trash can stands, not in the bar's grey.
    const CGImageRef shot = screenshot();
    // The inset leaves a 16-point-wide band at the item's middle, 14 points in from its top and
    // bottom, where the glyph is drawn.
    const CGColor glyph = meanAt(shot, CGRectInset(bin, bin.size.width / 2 - 8, 14));
    EXPECT_GT(glyph.b - glyph.r, 0.1);
    // This patch of plain bar lies between the items. Blue minus red near zero means grey, not the
    // tint.
    const CGColor bar = meanAt(shot, {{150, 667 - 40}, {40, 36}});
    EXPECT_NEAR(bar.b - bar.r, 0, 0.02);
    // A new tint on the toolbar reaches the glyphs drawn in it.
    nav->toolbar()->setTintColor(UIColor::redColor());
    const CGColor red = meanAt(screenshot(), CGRectInset(bin, bin.size.width / 2 - 8, 14));
    EXPECT_GT(red.r - red.b, 0.1);
}

TEST_F(NavigationTest, TheBarPaintsItsTintTitleAndHairlineUnlessAnEmptyShadowImageIsSet) {
    auto root = make("root", UIColor::whiteColor());
    root->setTitle("Settings");
    auto nav = std::make_shared<UINavigationController>(root);
    window->setRootViewController(nav);
    const auto& bar = nav->navigationBar();
    bar->setBarTintColor(UIColor::redColor());
    bar->setTranslucent(false);
    CGImageRef shot = screenshot();
    expectColor(meanAt(shot, {{4, 4}, {40, 30}}), {1, 0, 0, 1}, "bar tint");
    const CGColor title = meanAt(shot, {{150, 14}, {75, 16}});
    EXPECT_LT(title.g + title.r, 0.95) << "dark title over red";
    // This is the half-point strip at the bar's bottom edge. A red value below 0.85 means
    // something other than the red tint is drawn there.
    const CGColor hairline = meanAt(shot, {{0, 43.5}, {375, 0.5}});
    EXPECT_LT(hairline.r, 0.85);

    // An image made with a null picture at scale 1. After it is set, the bottom strip must show
    // the bar tint alone.
    bar->setShadowImage(std::make_shared<UIImage>(nullptr, 1, UIImageOrientation::Up));  // an empty picture
    shot = screenshot();
    expectColor(meanAt(shot, {{0, 43.5}, {375, 0.5}}), {1, 0, 0, 1}, "no hairline");
}

namespace {

// A picture of one colour, `height` points high.
UIImagePtr filled(const UIColor& color, CGFloat height = 1) {
    // A 1-point-wide image at scale 2. The tests expect its single colour to cover the toolbar's
    // body patch.
    UIGraphicsBeginImageContextWithOptions({1, height}, false, 2);
    CGContextSetFillColorWithColor(UIGraphicsGetCurrentContext(), color.CGColor());
    CGContextFillRect(UIGraphicsGetCurrentContext(), {{0, 0}, {1, height}});
    UIImagePtr image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

}  // namespace

TEST_F(NavigationTest, TheToolbarDrawsThePicturesOfItsPositionElseOfAnyAndAnEmptyShadowRemovesItsHairline) {
    auto root = make("root", UIColor::whiteColor());
    auto nav = std::make_shared<UINavigationController>(root);
    window->setRootViewController(nav);
    nav->setToolbarHidden(false);
    const auto& toolbar = nav->toolbar();
    toolbar->setBarTintColor(UIColor::redColor());
    toolbar->setTranslucent(false);
    window->layoutIfNeeded();
    // The toolbar's top is at 667 - 44 = 623. body is a 40 × 36 patch 4 points inside it, and edge
    // is the half-point strip along its top.
    const CGFloat top = 667 - 44;
    const CGRect body{{4, top + 4}, {40, 36}}, edge{{0, top}, {375, 0.5}};
    CGImageRef shot = screenshot();
    expectColor(meanAt(shot, body), {1, 0, 0, 1}, "bar tint without pictures");
    EXPECT_LT(meanAt(shot, edge).r, 0.85) << "the hairline along the top edge";

    const UIColor green = UIColor::colorWithRed(0, 1, 0, 1), blue = UIColor::colorWithRed(0, 0, 1, 1);
    toolbar->setBackgroundImage(filled(green), UIBarPosition::Any, UIBarMetrics::Default);
    toolbar->setBackgroundImage(filled(blue), UIBarPosition::Top, UIBarMetrics::Default);
    toolbar->setBackgroundImage(filled(UIColor::blackColor()), UIBarPosition::Bottom, UIBarMetrics::Compact);
    // Only the Any picture matches the bottom toolbar here. Top is another position, and the black
    // picture has Compact metrics.
    expectColor(meanAt(screenshot(), body), {0, 1, 0, 1}, "any position's picture; not the top's, not the compact");
    toolbar->setBackgroundImage(filled(blue), UIBarPosition::Bottom, UIBarMetrics::Default);
    expectColor(meanAt(screenshot(), body), {0, 0, 1, 1}, "the bottom's own picture first");
    // Asked for one position, the getter returns that position's own picture only, without falling
    // back to Any.
    EXPECT_EQ(toolbar->backgroundImageForToolbarPosition(UIBarPosition::TopAttached, UIBarMetrics::Default), nullptr)
        << "asked for one position, the picture of exactly that one";
    // Clearing the Bottom picture brings the Any picture back.
    toolbar->setBackgroundImage(nullptr, UIBarPosition::Bottom, UIBarMetrics::Default);
    expectColor(meanAt(screenshot(), body), {0, 1, 0, 1}, "removed: any position's again");

    toolbar->setShadowImage(std::make_shared<UIImage>(nullptr, 1, UIImageOrientation::Up), UIBarPosition::Any);
    shot = screenshot();
    expectColor(meanAt(shot, edge), {0, 1, 0, 1}, "an empty shadow picture: no hairline");
    // The 2-point blue shadow picture covers top to top + 2. The next 2 points are green
    // background again.
    toolbar->setShadowImage(filled(blue, 2), UIBarPosition::Bottom);
    shot = screenshot();
    expectColor(meanAt(shot, {{0, top}, {375, 2}}), {0, 0, 1, 1}, "the bottom's shadow picture, two points high");
    expectColor(meanAt(shot, {{0, top + 2}, {375, 2}}), {0, 1, 0, 1}, "and no higher");
}

TEST_F(NavigationTest, AnAnimatedChangeOfItemsCrossFadesTheBar) {
    auto root = make("root", UIColor::whiteColor());
    auto nav = std::make_shared<UINavigationController>(root);
    window->setRootViewController(nav);
    nav->navigationBar()->setBarTintColor(UIColor::blackColor());
    nav->navigationBar()->setTranslucent(false);
    nav->navigationBar()->setTintColor(UIColor::whiteColor());
    auto item = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItem::Trash);
    window->layoutIfNeeded();
    // Animated set: the new item fades in over the black bar rather than appearing at once.
    root->navigationItem().setRightBarButtonItem(item, true);
    const CGRect r = item->view()->convertRectToView(item->view()->bounds(), nullptr);
    // The inset leaves a 20-point-wide band at the glyph's centre, 12 points in from the item's
    // top and bottom.
    const CGRect glyph = CGRectInset(r, r.size.width / 2 - 10, 12);
    // The red channel of the white glyph over the black bar: near 0 at first, higher at 0.1 s, and
    // higher again at 0.3 s.
    const double before = meanAt(screenshot(), glyph).r;
    advance(0.1);
    const double mid = meanAt(screenshot(), glyph).r;
    advance(0.2);
    const double after = meanAt(screenshot(), glyph).r;
    EXPECT_LT(before, 0.05) << "the old bar shows at first";
    EXPECT_GT(mid, before + 0.02);
    EXPECT_GT(after, mid + 0.02) << "the new item fades in";
}
