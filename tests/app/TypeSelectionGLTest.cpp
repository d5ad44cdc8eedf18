// The editing controls in the running application, on the manual clock with synthetic touches:
// start-up and the chevron, header taps reaching the engine and the tint, the adjustment
// colours on both sides, the ring's timing, the slider, Reset and Crop, kind switches, turning
// with the device and the mode-information hint. Engine parameters are read back by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <variant>

#include "app/controls/CollectionView.h"
#include "app/controls/TypeSelectView.h"
#include "engine/view/GraphicsView.h"
#include "model/GraphicsTypeController.h"
#include "modes/ModeLibrary.h"
#include "platform/uikit/UIAlertPresentation.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"
#include "screens/help/HelpEditView.h"
#include "screens/help/HelpViewController.h"
#include "support/AppHarness.h"
#include "ui/appearance/AppAppearance.h"
#include "ui/animation/ViewUtility.h"
#include "ui/appearance/UIColor+ColorUtility.h"
#include "ui/widgets/CompareButtonView.h"
#include "ui/widgets/SettingsButtonView.h"
#include "ui/widgets/TextDisplayView.h"

namespace {

// Turns the centre of the view's bounds into window coordinates, since a null target view means
// the window. Every tap helper below aims there, so each synthetic touch lands on the middle of
// the view it names.
CGPoint onScreen(UIView& view) {
    return view.convertPointToView({CGRectGetMidX(view.bounds()), CGRectGetMidY(view.bounds())}, nullptr);
}

// For a pure rotation by θ the transform holds a = cosθ and b = sinθ, so atan2(b, a) gives θ back
// in (-π, π]. Equal scaling on both axes cancels out. For example, a quarter turn gives a = 0, b =
// 1 and π/2.
double angleOf(const UIView& view) { return std::atan2(view.transform().b, view.transform().a); }

// Each test builds its own harness through start(). Until then app is null, so TearDown does
// nothing for a test that never started.
class TypeSelectionTest : public ::testing::Test {
protected:
    void start(AppLaunch options = {}) { app = std::make_unique<AppHarness>(std::move(options)); }
    // The ring's fade is one pending pair for the whole process: let it end with its screen.
    void TearDown() override {
        // The 0.5 s beyond the ring's display duration gives the pending fade time to finish
        // inside this test's harness.
        if (app) app->advance(AmbrelViewController::kRingDisplayDuration + 0.5);
    }
    AmbrelViewController& screen() { return app->controller(); }
    CollectionView& picker() { return *screen().collectionView(); }
    // This is the shared instance, so the lists it returns are not owned by the fixture's harness.
    TypeController& lists() { return TypeController::sharedInstance(); }

    void tapView(UIView& view) { app->tap(onScreen(view)); }
    // One second covers the entry animations, which the start-up test sees finished after 0.1 +
    // 0.9 s.
    void expand() {
        tapView(*screen().expandCollapseView());
        app->advance(1.0);
    }
    // Taps a category's header once it is scrolled into view; the batch and bounce end.
    void tapHeader(const std::string& name, double wait = 0.8) {
        // Categories are matched by name. The header's section is the category's index in this
        // list, and its item is 0.
        const auto& categories = picker().categories();
        auto it = std::find_if(categories.begin(), categories.end(), [&](const auto& c) { return c->name() == name; });
        // An ASSERT inside a void helper returns only from the helper. The test goes on and fails
        // at its next expectation.
        ASSERT_NE(it, categories.end()) << name;
        picker().scrollToHeaderAtIndexPath(NSIndexPath::indexPathForItem(0, it - categories.begin()));
        // Headers outside the visible area are absent from visibleHeaderViews, so the scroll must
        // finish before the search.
        app->settle();
        std::shared_ptr<CollectionViewHeader> header;
        // The header is found by the category object it shows, not by its position.
        for (const auto& h : picker().visibleHeaderViews())
            if (h->object() == it->get()) header = h;
        ASSERT_TRUE(header) << name;
        tapView(*header);
        app->advance(wait);
    }
    // The default 0.1 s wait is for taps whose effect is immediate. The callers pass longer waits
    // where an alert or the ring must appear.
    void tapItem(CollectionObject* object, double wait = 0.1) {
        picker().scrollToItemAtIndexPath(*picker().indexOfObject(object, false));
        app->settle();
        // The item is scrolled into view and settled first, because cellForObject only finds a
        // cell that is on screen.
        CollectionViewCell* cell = picker().cellForObject(object);
        ASSERT_TRUE(cell) << object->name().value_or("?");
        tapView(*cell);
        app->advance(wait);
    }
    // The kind buttons are tagged with the TypeController selection constants. The 0.8 s wait
    // covers the shrink, the reload and the grow of a switch.
    void chooseKind(int kind) {
        tapView(*screen().typeSelectView()->buttonWithTag(kind));
        app->advance(0.8);
    }
    // This reads the presentation layer, which shows the opacity on screen partway through a fade.
    // The model value jumps to its target as soon as the animation starts.
    double ringAlpha() { return screen().circularProgressView()->layer()->presentationLayer()->opacity(); }

    std::unique_ptr<AppHarness> app;
};

TEST_F(TypeSelectionTest, StartUpInstallsTheModesAndTheChevronBringsTheControlsIn) {
    start();
    AmbrelViewController& s = screen();
    ASSERT_TRUE(s.typeSelectView() && s.collectionView());
    EXPECT_EQ(s.type(), &lists().modeType());
    EXPECT_EQ(s.typeSelectView()->type(), TypeController::TypeSelectionMode);
    EXPECT_EQ(picker().objects(), lists().modeType().objects()) << "the mode list is installed";
    // Before the chevron is tapped, the picker, the selector and the ring are all fully
    // transparent.
    EXPECT_EQ(picker().alpha(), 0);
    EXPECT_EQ(s.typeSelectView()->alpha(), 0);
    EXPECT_EQ(s.circularProgressView()->alpha(), 0);

    tapView(*s.expandCollapseView());
    app->advance(0.1);
    // At 0.1 s the picker's presentation x-translation (m41) is still below -50, and the
    // selector's y-translation (m42) is above 5. This means they are still travelling.
    EXPECT_LT(picker().layer()->presentationLayer()->transform().m41, -50) << "in from the left";
    EXPECT_GT(s.typeSelectView()->layer()->presentationLayer()->transform().m42, 5) << "up from below";
    // After 0.1 + 0.9 = 1.0 s, every entry animation has ended at an identity transform and full
    // opacity.
    app->advance(0.9);
    EXPECT_EQ(picker().alpha(), 1);
    EXPECT_TRUE(CGAffineTransformIsIdentity(picker().transform()));
    EXPECT_EQ(s.typeSelectView()->alpha(), 1);
    EXPECT_EQ(s.circularProgressView()->alpha(), 1);
    EXPECT_TRUE(CGAffineTransformIsIdentity(s.circularProgressView()->transform()));
    CollectionObject* mode = lists().modeType().selectedObject();
    ASSERT_TRUE(mode);
    EXPECT_EQ(s.circularProgressView()->displayText(), mode->name().value_or(""));
    EXPECT_FALSE(picker().categoryForObject(mode)->categoryCollapsed()) << "the default mode's category is open";
    EXPECT_EQ(picker().selectedObject(), mode);

    UINavigationItem& item = s.navigationItem();
    EXPECT_EQ(item.titleView(), s.infoButtonView());
    ASSERT_TRUE(item.leftBarButtonItem() && item.rightBarButtonItem());
    EXPECT_TRUE(std::dynamic_pointer_cast<SettingsButtonView>(item.leftBarButtonItem()->customView()));
    EXPECT_TRUE(std::dynamic_pointer_cast<CompareButtonView>(item.rightBarButtonItem()->customView()));
    // The info button shows the image of the selected mode's category.
    EXPECT_EQ(s.infoButtonView()->image(), picker().categoryForObject(mode)->image());
}

TEST_F(TypeSelectionTest, AHeaderTapAppliesTheCategorysFirstModeAndTintsTheScreen) {
    start();
    expand();
    tapHeader("Low Light");
    CollectionObject* lowLight = lists().modeType().objectNamed("Low Light 1");
    ASSERT_TRUE(lowLight);
    EXPECT_EQ(lists().modeType().selectedObject(), lowLight) << "selected through its item";
    // A header tap opens only its own category. The loop requires every other category to be
    // collapsed.
    for (const auto& category : picker().categories())
        EXPECT_EQ(category->categoryCollapsed(), category->name() != "Low Light") << category->name().value_or("");

    GraphicsView& view = *GraphicsView::sharedInstance();
    EXPECT_EQ(view.brightnessContrastUniqueId(), lowLight->uniqueId().value_or("?"));
    // The engine's adjustment strings are compared with the parameters stored for the mode, found
    // by its unique id.
    const Modes::AdjustmentDictionary& set = Modes::ModeLibrary::modeWithName(*lowLight->uniqueId())->parameters();
    const auto& excluded = GraphicsTypeController::adjustmentsToExcludeFromModes();
    int checked = 0;
    for (const auto& [name, value] : set) {
        // Excluded adjustments are skipped because modes do not set them.
        if (excluded.count(name)) continue;
        SCOPED_TRACE(name);
        // Float parameters go through the view's own value description, so both sides are
        // formatted the same way. String parameters are compared directly.
        if (const float* number = std::get_if<float>(&value))
            EXPECT_EQ(view.getAdjustmentString(name), view.adjustmentValueDescription(name, *number));
        else EXPECT_EQ(view.getAdjustmentString(name), std::get<std::string>(value));
        ++checked;
    }
    // Requiring more than ten checks keeps the loop from passing with nothing compared.
    EXPECT_GT(checked, 10);

    // The tint is the selected item's colour, and it is expected unchanged on every tinted
    // control.
    const UIColor tint = UIColor::colorWithCGColor(*lowLight->color());
    EXPECT_EQ(AppAppearance::tintColor().CGColor(), tint.CGColor());
    EXPECT_EQ(screen().albumEditDoneButtonView()->tintColor().CGColor(), tint.CGColor());
    EXPECT_EQ(screen().albumEditShareButtonView()->tintColor().CGColor(), tint.CGColor());
    EXPECT_EQ(screen().typeSelectView()->selectView().layer()->borderColor(), tint.CGColor());
    EXPECT_EQ(screen().circularProgressView()->displayText(), "Low Light 1");

    // Back on the camera: the shutter wears the tint.
    tapView(*screen().expandCollapseView());
    app->advance(1.0);
    const CGPoint shutter = onScreen(*screen().cameraButtonView());
    // This is the mean colour of a 12 × 12 pt square centred on the shutter button, as drawn.
    const CGColor seen = app->meanColor(CGRectMake(shutter.x - 6, shutter.y - 6, 12, 12));
    const CGColor want = tint.CGColor();
    // The sum of the absolute differences over the three channels must stay under 0.45, so the
    // match is loose, not exact.
    EXPECT_LT(std::abs(seen.r - want.r) + std::abs(seen.g - want.g) + std::abs(seen.b - want.b), 0.45)
        << seen.r << " " << seen.g << " " << seen.b;
}

TEST_F(TypeSelectionTest, AdjustmentColoursFollowTheModeOnBothSidesWithCropOnlyOnTheAlbumSide) {
    start();
    expand();
    const auto crop = TypeController::cropAdjustmentObject();
    // Each pass taps a different category, so the adjustment colours are checked against two
    // different tints.
    for (bool album : {false, true}) {
        SCOPED_TRACE(album ? "album side" : "camera");
        screen().setAlbumEditing(album);
        app->settle();
        tapHeader(album ? "Sky" : "Dramatic");
        // Adjust type's objects are the adjustment items the picker lists.
        const Type::Items& adjustments = lists().adjustType().objects();
        const bool cropListed = std::find(adjustments.begin(), adjustments.end(), crop) != adjustments.end();
        EXPECT_EQ(cropListed, album) << "Crop is offered only for an album photo";
        if (album) {
            // On the album side, Crop must be the final entry of the list.
            EXPECT_EQ(adjustments.back(), crop) << "last";
        }

        // On the camera side, Crop is appended by hand. The colour count then matches the album
        // side, and Crop's own colour is still checked against the last slot.
        Type::Items coloured = adjustments;
        if (!album) coloured.push_back(crop);
        const UIColor tint = AppAppearance::tintColor();
        // One analogous colour is made per entry, with a spread of 70. The list is reversed so
        // that the tint itself ends up last, in Crop's slot.
        auto colors = ColorUtility::analogousColors(tint, int(coloured.size()), 70);
        std::reverse(colors.begin(), colors.end());
        EXPECT_EQ(colors.back().CGColor(), tint.CGColor()) << "Crop's entry is the tint itself";
        for (std::size_t i = 0; i < coloured.size(); ++i) {
            // Each item's expected colour is its analogous colour blended with the secondary
            // colour at a weight of 0.2.
            const CGColor want =
                ColorUtility::blendWithColor(colors[i], AppAppearance::defaultSecondaryColor(), 0.2).CGColor();
            ASSERT_TRUE(coloured[i]->color()) << i;
            EXPECT_EQ(*coloured[i]->color(), want) << "item " << i;
        }
    }
}

TEST_F(TypeSelectionTest, TheRingShowsForOneAndAHalfSecondsAfterTheLastChange) {
    start();
    expand();
    // Two more seconds let the ring shown at start-up fade out completely, so the next change
    // starts from zero.
    app->advance(2.0);
    ASSERT_NEAR(ringAlpha(), 0, 1e-6) << "faded after the start";
    Type& modes = lists().modeType();
    const auto path = *picker().indexOfObject(modes.selectedObject(), false);
    // The test uses the section that holds the current mode, and needs at least three items in it
    // for the two taps below.
    const auto& section = picker().categoryObjects()[std::size_t(path.section)];
    ASSERT_GE(section.size(), 3u);

    // A tap on another item in the same section, followed by 0.3 s, shows the ring at full
    // opacity.
    tapItem(section[1].get(), 0.3);
    EXPECT_NEAR(ringAlpha(), 1, 1e-6);
    // 0.3 + 1.1 = 1.4 s after the tap, the ring is still fully shown.
    app->advance(1.4 - 0.3);
    EXPECT_NEAR(ringAlpha(), 1, 1e-6) << "still there at 1.4 s";
    // Then 0.1 more reaches the 1.5 s hold, and the fade plus a 0.05 s margin must leave it at
    // zero.
    app->advance(0.1 + AmbrelViewController::kRingFadeDuration + 0.05);
    EXPECT_NEAR(ringAlpha(), 0, 1e-6) << "gone 0.2 s after 1.5 s";

    // A second change at 1.0 s moves the fade to 2.5 s.
    tapItem(section[2].get(), 1.0);
    // The second tap comes 1.0 s after the first with no wait, which restarts the hold. At 1.4 s
    // after it, 2.4 s after the first, the ring is still at 1.
    tapItem(section[1].get(), 0);
    app->advance(1.4);
    EXPECT_NEAR(ringAlpha(), 1, 1e-6) << "at 2.4 s";
    app->advance(0.1 + AmbrelViewController::kRingFadeDuration + 0.05);
    EXPECT_NEAR(ringAlpha(), 0, 1e-6);

    // Collapsed: no ring.
    tapView(*screen().expandCollapseView());
    app->advance(1.0);
    // Once the controls are collapsed, a direct request for the ring still leaves its alpha at
    // zero after 0.5 s.
    screen().animateCircularProgressView();
    app->advance(0.5);
    EXPECT_NEAR(screen().circularProgressView()->alpha(), 0, 1e-6);
}

TEST_F(TypeSelectionTest, TheSliderSetsTheValueAndATapOnItsKnobNotItsNumberSpringsItBack) {
    start();
    expand();
    Type& modes = lists().modeType();
    SlideView& slider = *screen().slideView();
    const float before = AppHarness::parameter("CA Effect Strength");
    const double v0 = slider.value();
    // The value maps linearly onto the width left after padding on both sides.
    const double usable = slider.bounds().size.width - 2 * slider.padding();
    EXPECT_FLOAT_EQ(float(slider.value()), modes.value()) << "the controls come in showing the current value";
    // Above the picker, which lies over the slider's lower part.
    const CGPoint middle = slider.convertPointToView({slider.bounds().size.width / 2, 25}, nullptr);
    // The drag moves by (0.4 - v0) × usable width over 0.4 s. For example, with a usable width of
    // 300 and v0 = 0.5, that is -30 pt, ending at 0.4.
    app->drag(middle, {middle.x + CGFloat((0.4 - v0) * usable), middle.y}, 0.4);
    // The extra 0.3 s lets the throttled update reach the engine before its parameter is read.
    app->advance(0.3);
    // The value is only checked within 0.03, because the drag's end point is rounded to points.
    EXPECT_NEAR(modes.value(), 0.4, 0.03);
    EXPECT_FLOAT_EQ(float(slider.value()), modes.value());
    // The ring's progress follows the same value as the slider and the list.
    EXPECT_FLOAT_EQ(float(screen().circularProgressView()->progress()), modes.value());
    EXPECT_NE(AppHarness::parameter("CA Effect Strength"), before) << "the engine follows after the throttle";

    // The number above the knob only shows the value: a tap on it changes nothing.
    const float dragged = modes.value();
    ASSERT_TRUE(slider.textDisplayView());
    tapView(*slider.textDisplayView());
    app->advance(0.5);
    EXPECT_FLOAT_EQ(modes.value(), dragged) << "a tap on the number";

    // A tap on the knob resets the value.
    UIView& knob = *slider.indicatorView();
    tapView(knob);
    app->advance(0.1);
    // The reset is immediate in the model, even though the knob is still animating.
    EXPECT_FLOAT_EQ(modes.value(), modes.defaultValue()) << "the value jumps";
    // At 0.1 s the knob's presentation position is more than 1 pt from its model centre, which
    // shows that the move is animated.
    EXPECT_GT(std::abs(knob.layer()->presentationLayer()->position().x - knob.center().x), 1) << "the knob springs";
    app->advance(0.4);
    // By 0.5 s the spring has settled within 0.5 pt.
    EXPECT_NEAR(knob.layer()->presentationLayer()->position().x, knob.center().x, 0.5);
    EXPECT_FLOAT_EQ(modes.value(), modes.defaultValue());
    EXPECT_FLOAT_EQ(float(slider.value()), modes.defaultValue());
}

TEST_F(TypeSelectionTest, ResetAsksFirstAndActionItemsAreNeverSelected) {
    start();
    expand();
    chooseKind(TypeController::TypeSelectionAdjust);
    Type& adjust = lists().adjustType();
    ASSERT_EQ(screen().type(), &adjust);
    CollectionObject* selected = adjust.objectNamed("Vignette");
    CollectionObject* other = adjust.objectNamed("Saturation");
    ASSERT_TRUE(selected && other);
    tapItem(selected);
    ASSERT_EQ(adjust.selectedObject(), selected);
    // The selected item's value is set through the type and another item's value directly, so the
    // Reset test covers both the selected item and the others.
    adjust.setValue(0.9f);
    other->setValue(0.1f);
    ASSERT_NEAR(adjust.value(), 0.9f, 1e-3);
    ASSERT_NE(adjust.value(), selected->defaultValue());
    const float otherChanged = other->value();

    CollectionObject* reset = TypeController::resetAdjustmentObject().get();
    // Cancel runs first, leaving both values changed, so that OK's reset afterwards can be seen.
    for (const char* answer : {"Cancel", "OK"}) {
        SCOPED_TRACE(answer);
        tapItem(reset, 0.5);
        UIAlertPresentation* alert = UIAlertPresentation::shown();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title, "Reset Adjustments");
        EXPECT_EQ(alert->message, "Do you want to reset all adjustments?");
        // The alert reports each button's frame, and the tap lands at its centre.
        const CGRect button = alert->buttonFrame(alert->indexOfButton(answer));
        app->tap({CGRectGetMidX(button), CGRectGetMidY(button)});
        app->advance(0.05);
        // With either answer, Reset leaves the previous selection in place.
        EXPECT_EQ(adjust.selectedObject(), selected) << "Reset is never selected";
        if (std::string(answer) == "Cancel") {
            EXPECT_NEAR(adjust.value(), 0.9f, 1e-3) << "kept";
            EXPECT_EQ(other->value(), otherChanged) << "kept";
        }
    }
    EXPECT_FLOAT_EQ(adjust.value(), selected->defaultValue());
    EXPECT_FLOAT_EQ(other->value(), other->defaultValue());
    // This guards the reset check above: the other item really had moved away from its default.
    EXPECT_NE(otherChanged, other->defaultValue());
    EXPECT_FLOAT_EQ(float(screen().slideView()->value()), selected->defaultValue());
    CollectionViewCell* cell = picker().cellForObject(reset);
    ASSERT_TRUE(cell);
    // The Reset cell carries a rotation animation, and the ring shows "Reset" at full opacity.
    EXPECT_TRUE(cell->layer()->animationForKey("rotationAnimation")) << "the Reset cell turns";
    EXPECT_EQ(screen().circularProgressView()->displayText(), "Reset");
    EXPECT_NEAR(ringAlpha(), 1, 1e-6);

    // Crop, on the album side: never selected, the engine untouched.
    screen().setAlbumEditing(true);
    app->settle();
    // The picker is reloaded from adjust type's objects after the side changes, so the cell for
    // Crop exists to be tapped.
    picker().setObjects(adjust.objects(), adjust.selectedObject());
    app->settle();
    CollectionObject* crop = TypeController::cropAdjustmentObject().get();
    // The vignette parameter is read before Crop is tapped. Crop must not change it, select
    // anything or show an alert.
    const float vignette = AppHarness::parameter("CA Vignette Strength");
    tapItem(crop, 0.5);
    EXPECT_EQ(adjust.selectedObject(), selected);
    EXPECT_FALSE(UIAlertPresentation::shown());
    EXPECT_EQ(AppHarness::parameter("CA Vignette Strength"), vignette);
}

TEST_F(TypeSelectionTest, KindSwitchesKeepEachListsOffsetAndTheChosenKindDoesNothing) {
    start();
    expand();
    // The mode list is moved 120 pt along x, so that a restored offset can be told apart from the
    // start.
    picker().setContentOffset({picker().contentOffset().x + 120, 0});
    const CGPoint modeOffset = picker().contentOffset();
    chooseKind(TypeController::TypeSelectionAdjust);
    EXPECT_EQ(picker().objects(), lists().adjustType().objects());
    // The selector's highlight border takes adjust type's colour. An empty CGColor is the fallback
    // when the type has none.
    EXPECT_EQ(screen().typeSelectView()->selectView().layer()->borderColor(),
              lists().adjustType().color().value_or(CGColor{}));
    chooseKind(TypeController::TypeSelectionMode);
    EXPECT_EQ(picker().objects(), lists().modeType().objects());
    EXPECT_EQ(picker().contentOffset(), modeOffset) << "the list comes back where it was left";

    // The chosen kind again: no reload, no shrinking.
    tapView(*screen().typeSelectView()->buttonWithTag(TypeController::TypeSelectionMode));
    app->advance(0.1);
    for (const auto& cell : picker().visibleCells()) EXPECT_TRUE(CGAffineTransformIsIdentity(cell->transform()));

    // A switch shrinks the shown cells, reloads, and grows the new ones; the ring flips.
    tapView(*screen().typeSelectView()->buttonWithTag(TypeController::TypeSelectionColor));
    app->advance(0.1);
    bool shrinking = false;
    // At 0.1 s into a real switch, at least one visible cell is drawn with an x-scale (m11) below
    // 0.95.
    for (const auto& cell : picker().visibleCells())
        shrinking = shrinking || cell->layer()->presentationLayer()->transform().m11 < 0.95;
    EXPECT_TRUE(shrinking);
    // The ring changes with a squash transition animation.
    EXPECT_TRUE(screen().circularProgressView()->layer()->animationForKey("transition.squash"));
    app->advance(0.8);
    EXPECT_EQ(picker().objects(), lists().colorType().objects());
    // Opaque black is the fallback when the colour type has no colour.
    const UIColor look = UIColor::colorWithCGColor(lists().colorType().color().value_or(CGColor{0, 0, 0, 1}));
    // The highlight border is the colour brightened to a brightness of at least 0.7. The ring
    // takes the colour unchanged.
    EXPECT_EQ(screen().typeSelectView()->selectView().layer()->borderColor(),
              ColorAnalysisUtility::colorWithMinimumBrightness(look, 0.7).CGColor())
        << "the looks' highlight is brightened";
    EXPECT_EQ(*screen().circularProgressView()->progressColor(), look) << "the ring takes the colour as is";
}

// Every cell and header the picker shows, from one end of the list to the other, stands at
// its resting size and fully opaque once the animations have ended; the names of those that
// do not.
std::vector<std::string> itemsNotAtRest(CollectionView& picker, AppHarness& app) {
    std::vector<std::string> off;
    // The offset steps by half the width, so consecutive views overlap and no item falls between
    // two of them.
    const CGFloat step = picker.bounds().size.width / 2;
    // The first view is at minus the left inset, which is the very start of the content. The loop
    // always runs at least once.
    for (CGFloat x = -picker.contentInset().left;; x += step) {
        picker.setContentOffset({x, 0});
        app.settle();
        std::vector<std::shared_ptr<UIView>> shown;
        for (const auto& cell : picker.visibleCells()) shown.push_back(cell);
        for (const auto& header : picker.visibleHeaderViews()) shown.push_back(header);
        for (const auto& view : shown) {
            // A shown view is either a cell or a header. Anything else is named "?".
            const auto* cell = dynamic_cast<const CollectionViewCell*>(view.get());
            const auto* header = dynamic_cast<const CollectionViewHeader*>(view.get());
            CollectionObject* object = cell ? cell->object() : header ? header->object() : nullptr;
            const std::string name = object && object->name() ? *object->name() : "?";
            // Alpha only has to reach 0.99, but the transform must be exactly identity.
            if (!CGAffineTransformIsIdentity(view->transform()) || view->alpha() < 0.99)
                if (std::find(off.begin(), off.end(), name) == off.end()) off.push_back(name);
        }
        // The walk stops once the view's right edge reaches the end of the content plus the right
        // inset.
        if (x + picker.bounds().size.width >= picker.contentSize().width + picker.contentInset().right) break;
    }
    return off;
}

TEST_F(TypeSelectionTest, EveryItemIsAtItsRestingSizeAfterKindSwitchesHowEverLateTheirAnimationsEnd) {
    // `between` runs while the first switch's items are still shrinking, their completions not
    // yet due (the clock held back), as on a loaded machine.
    struct Case {
        const char* what;
        int first;
        std::function<void(AmbrelViewController&, AppHarness&)> between;
    };
    // In each case, the first switch starts and then, after 0.05 s, either the between step runs
    // or the switch is given a full second to end.
    const Case cases[] = {
        {"a switch to Adjust and back, each left to end", TypeController::TypeSelectionAdjust, nullptr},
        {"a switch to the colours while the one before it still shrinks", TypeController::TypeSelectionAdjust,
         [](AmbrelViewController& screen, AppHarness&) {
             screen.typeSelectView()->setType(TypeController::TypeSelectionColor);
         }},
        {"the categories reset while a switch shrinks (the way back from the album)",
         TypeController::TypeSelectionColor,
         [](AmbrelViewController& screen, AppHarness&) { screen.resetTypeSelectionCategories(); }},
        {"the shrinking cut short (its completions told it did not finish)", TypeController::TypeSelectionAdjust,
         [](AmbrelViewController& screen, AppHarness&) {
             for (const auto& cell : screen.collectionView()->visibleCells()) cell->layer()->removeAllAnimations();
             for (const auto& header : screen.collectionView()->visibleHeaderViews())
                 header->layer()->removeAllAnimations();
         }},
        {"three switches, each before the last has shrunk", TypeController::TypeSelectionColor,
         [](AmbrelViewController& screen, AppHarness& app) {
             screen.typeSelectView()->setType(TypeController::TypeSelectionAdjust);
             app.advance(0.05);
             screen.typeSelectView()->setType(TypeController::TypeSelectionColor);
             screen.resetTypeSelectionCategories();
         }},
    };
    start();
    expand();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        screen().typeSelectView()->setType(c.first);
        if (c.between) {
            app->advance(0.05);
            c.between(screen(), *app);
        } else {
            app->advance(1);
        }
        // After each case, the mode list is chosen again and given 1 s, and then every item along
        // it must be at rest.
        screen().selectModeTypeSelection();
        app->advance(1);
        EXPECT_EQ(picker().objects(), lists().modeType().objects());
        EXPECT_EQ(itemsNotAtRest(picker(), *app), std::vector<std::string>{}) << "the modes";
        // The colours' row, which the same cells show.
        screen().typeSelectView()->setType(TypeController::TypeSelectionColor);
        app->advance(1);
        EXPECT_EQ(itemsNotAtRest(picker(), *app), std::vector<std::string>{}) << "the colour looks";
        // Returning to the modes ends each case on the mode list, so the next case starts from the
        // same kind.
        screen().typeSelectView()->setType(TypeController::TypeSelectionMode);
        app->advance(1);
    }
}

TEST_F(TypeSelectionTest, LandscapeTurnsTheControlsContentExceptInAlbumEditing) {
    start();
    expand();
    for (bool album : {false, true}) {
        SCOPED_TRACE(album ? "album side" : "camera");
        screen().setAlbumEditing(album);
        app->key("Ctrl+Up");
        app->key("Ctrl+Left");
        app->advance(0.5);
        // On the camera side, content must turn by the orientation's angle. On the album side it
        // stays at 0.
        const double want = album ? 0 : AppConstants::angleForOrientation(AppConstants::orientation());
        // This check makes sure the key presses left a non-zero angle, so the camera-side
        // expectation is not trivially 0.
        EXPECT_NE(AppConstants::angleForOrientation(AppConstants::orientation()), 0);
        ASSERT_FALSE(picker().visibleCells().empty());
        for (const auto& cell : picker().visibleCells()) {
            auto& c = static_cast<CollectionViewCell&>(*cell);
            // A cell's content is its image view when it has one, and otherwise its label.
            UIView& content = c.imageView() ? static_cast<UIView&>(*c.imageView()) : *c.label();
            EXPECT_NEAR(angleOf(content), want, 1e-9);
        }
        EXPECT_NEAR(angleOf(*screen().circularProgressView()), want, 1e-9) << "the ring";
        // The slider's value label is only checked when the slider has one.
        if (TextDisplayView* label = screen().slideView()->textDisplayView()) {
            EXPECT_NEAR(angleOf(*label), want, 1e-9) << "the slider's value";
        }
        app->key("Ctrl+Up");
        app->advance(0.5);
    }
}

TEST_F(TypeSelectionTest, OnThePadTheSelectorIsWiderAndTheCellsStayUpright) {
    AppLaunch pad;
    pad.profile = UIDeviceProfile::pad();
    start(pad);
    const CGFloat width = screen().view()->bounds().size.width;
    // The selector spans 60% of the view's width plus 2 × 88 pt. For example, a width of 768 gives
    // 460.8 + 176 = 636.8.
    EXPECT_NEAR(screen().typeSelectView()->bounds().size.width, width * 0.6 + 2 * 88, 1e-9);
    EXPECT_EQ(screen().typeSelectView()->selectView().bounds().size.width, 80);
    expand();
    app->key("Ctrl+Left");
    app->advance(0.5);
    ASSERT_FALSE(picker().visibleCells().empty());
    for (const auto& cell : picker().visibleCells()) {
        auto& c = static_cast<CollectionViewCell&>(*cell);
        UIView& content = c.imageView() ? static_cast<UIView&>(*c.imageView()) : *c.label();
        // On the pad, after the same Ctrl+Left press, every cell's content keeps an angle of 0.
        EXPECT_NEAR(angleOf(content), 0, 1e-9);
    }
}

TEST_F(TypeSelectionTest, ANewCategoryPulsesTheInfoButton) {
    AppLaunch seen;
    // The settings mark the Normal and Sky categories as having had their help shown.
    seen.settings = [](AmbrelAppSettings& s) {
        s.setModeHelpShownNormal(true);
        s.setModeHelpShownSky(true);
    };
    start(seen);
    expand();
    UIButton& info = screen().infoButtonView()->button();
    EXPECT_TRUE(info.layer()->animationKeys().empty()) << "the open category was seen before";

    // The batch ends 0.3 s after the tap; the pulse starts 0.4 s after that.
    tapHeader("Low Light", 0.5);
    EXPECT_TRUE(info.layer()->animationKeys().empty()) << "not yet";
    // At 0.9 s after the tap, the pulse is running.
    app->advance(0.4);
    EXPECT_FALSE(info.layer()->animationKeys().empty()) << "a category never seen";
    // It is still running 2.5 s later, so it repeats rather than playing once.
    app->advance(2.5);
    EXPECT_FALSE(info.layer()->animationKeys().empty()) << "it repeats";
    // The pulse is stopped directly, so that the next header tap is judged on its own.
    screen().animateModeInfoButton(false);
    EXPECT_TRUE(info.layer()->animationKeys().empty());

    // Sky is marked as seen, so after its header is tapped no pulse starts within a second.
    tapHeader("Sky", 1.0);
    EXPECT_TRUE(info.layer()->animationKeys().empty()) << "a category seen before";
}

TEST_F(TypeSelectionTest, TheFirstExpandExplainsTheControlsOnceBeforeTheInfoButtonPulses) {
    AppLaunch firstTime;
    firstTime.settings = [](AmbrelAppSettings& s) { s.setHelpShownEdit(false); };
    start(firstTime);
    HelpViewController& help = HelpViewController::sharedInstance();
    expand();
    ASSERT_TRUE(std::dynamic_pointer_cast<HelpEditView>(help.helpView())) << "the editing help is up";
    EXPECT_NE(ViewUtility::fullScreenView(), nullptr);
    UIButton& info = screen().infoButtonView()->button();
    // While the help covers the screen, no pulse has started on the info button.
    EXPECT_TRUE(info.layer()->animationKeys().empty()) << "the hint waits for the help";

    // A tap near the top-left corner falls on the help's backdrop and dismisses it.
    app->tap(CGPointMake(10, 20));  // the backdrop
    app->advance(1.5);
    EXPECT_EQ(help.helpView(), nullptr);
    EXPECT_EQ(ViewUtility::fullScreenView(), nullptr);
    // Dismissing the help writes helpShownEdit as true into the stored settings file.
    EXPECT_NE(AppHarness::settingsFile().find("\"helpShownEdit\":true"), std::string::npos);
    EXPECT_FALSE(info.layer()->animationKeys().empty()) << "then the unseen category's hint";

    tapView(*screen().expandCollapseView());  // collapse, and in again: no help this time
    app->advance(1.0);
    // The second expand after a collapse shows no help and no full-screen view.
    expand();
    EXPECT_EQ(help.helpView(), nullptr);
    EXPECT_EQ(ViewUtility::fullScreenView(), nullptr);
}

TEST_F(TypeSelectionTest, ALowTierDeviceRedrawsOnceAfterAHeaderTap) {
    AppLaunch options;
    // The machine string gives a profile without that GPU, which the next line asserts.
    options.profile.machine = "iPhone5,2";
    start(options);
    ASSERT_FALSE(DeviceUtility::hasAXGPU());
    expand();
    bool heldDuring = false;
    // The header block is replaced with one that records whether redraws are being held at the
    // moment the header fires. It then calls the screen's own handler, so the category still
    // opens.
    picker().setHeaderSelectedBlock([&](CollectionView&) {
        heldDuring = GraphicsTypeController::isDelayingUpdates();
        screen().typeSelectionCategorySelected();
    });
    tapHeader("Fog");
    EXPECT_TRUE(heldDuring) << "redraws are held back until the category has opened";
    // After the tap's wait, redraws are no longer held back, and the category's first mode is
    // selected.
    EXPECT_FALSE(GraphicsTypeController::isDelayingUpdates());
    EXPECT_EQ(lists().modeType().selectedObject(), lists().modeType().objectNamed("Fog 1"));
}

}  // namespace
