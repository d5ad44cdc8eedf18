// The settings page in a navigation controller on the manual clock, driven by taps: each row
// writes its setting and reports once, each value stands apart from its chevron on the screen,
// option pages slide in and back with the navigation items, and taps below a shown page are
// ignored.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "app/settings/SettingsView.h"
#include "model/AmbrelAppSettings.h"
#include "model/CollectionObject.h"
#include "model/State.h"
#include "model/Type.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UISwitch.h"
#include "support/TouchHarness.h"
#include "ViewSearch.h"

namespace {

// The title label of a row (headers, which lie directly in the list, are passed over).
UILabel* rowLabel(UIView& list, const std::string& text) { return labelWithText(list, text, &list); }

// Fixture for the settings page: each test starts from fixed stored settings, a fresh SettingsView
// inside a navigation controller, and a counter of changed-block calls that the tests zero and
// read back.
class SettingsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        AmbrelAppSettings& s = AmbrelAppSettings::sharedInstance();
        // Fixed starting values that differ from every option the row cases pick (all switches
        // off, album Prompt, camera Save as Copy, JPEG), so each case's tap is a real change that
        // must be written and reported.
        s.setUseGeotagging(false), s.setSaveOriginal(false), s.setShowGrid(false);
        s.setAlbumSaveMethod(SaveMethodPrompt), s.setCameraSaveMethod(SaveMethodSaveAsCopy),
            s.setSaveType(SaveTypeJPEG);
        s.setDefaultMode("Normal 1");
        controller = std::make_shared<UIViewController>();
        navigation = std::make_shared<UINavigationController>(controller);
        ui.window->setRootViewController(navigation);
        // A title view of its own, set before the page exists, so leaving an option page can be
        // checked to put this same object back rather than merely some title view.
        title = std::make_shared<UIView>();
        controller->navigationItem().setTitleView(title);
        page = std::make_shared<SettingsView>(controller->view()->bounds());
        controller->view()->addSubview(page);
        page->setLayout(page->basicLayout());
        // Counts each report from the page; tests zero it before an action and expect 1 after a
        // change, or 0 when nothing may be written.
        page->setChangedBlock([this] { ++changes; });
        // Lets the first layout pass run before any test looks up rows or taps.
        ui.advance(0.1);
    }
    // Where the row that shows the title lies in the window, on whichever page is in front,
    // scrolled into view first.
    CGPoint rowPoint(const std::string& text) {
        // Rows are looked up on the option page while one is shown, so the same helper works for a
        // main row and an option row.
        SettingsView& front = page->optionPage() ? *page->optionPage() : *page;
        UIScrollView& list = *front.scrollView();
        UILabel* label = rowLabel(list, text);
        if (!label) return {-1, -1};
        const CGFloat top = label->superview()->frame().origin.y;
        // The farthest the list can scroll; floored at 0 so a list shorter than its view never
        // gets a negative offset.
        const CGFloat end = std::max<CGFloat>(0, list.contentSize().height - list.bounds().size.height);
        // Puts the row about 200 points below the list's top where possible; e.g. row top 900,
        // content 1200, view 600: end is 600, so 700 is clamped to 600.
        list.setContentOffset({0, std::clamp<CGFloat>(top - 200, 0, end)});
        const CGRect row = label->superview()->convertRectToView(label->superview()->bounds(), nullptr);
        // The window point 60 points left of the row's centre; a missing row yields (-1, -1)
        // instead, which tapRow asserts against.
        return {CGRectGetMidX(row) - 60, CGRectGetMidY(row)};
    }
    void tapRow(const std::string& text) {
        const CGPoint p = rowPoint(text);
        ASSERT_GE(p.x, 0) << text;
        ui.tap(p.x, p.y);
        // A short advance so the tap's action and any animation it starts begin before the caller
        // goes on.
        ui.advance(0.05);
    }
    void back() {
        auto item = controller->navigationItem().leftBarButtonItem();
        ASSERT_TRUE(item);
        // Fires the back item's action directly, then waits a full page slide plus a margin so the
        // option page is gone before the next check.
        item->sendAction();
        ui.advance(SettingsView::kPageDuration + 0.05);
    }
    // The value label of an option row: the row's last label.
    std::string valueOf(const std::string& rowTitle) {
        UILabel* titleLabel = rowLabel(*page->scrollView(), rowTitle);
        if (!titleLabel) return "<no row>";
        // The row is the title label's superview and its value is taken as that row's last
        // subview; "<no row>" and "<no value>" keep a missing row apart from a last subview that
        // is not a label.
        auto* value = dynamic_cast<UILabel*>(titleLabel->superview()->subviews().back().get());
        return value ? value->text() : "<no value>";
    }

    TouchHarness ui;
    std::shared_ptr<UIViewController> controller;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UIView> title;
    std::shared_ptr<SettingsView> page;
    int changes = 0;
};

}  // namespace

TEST_F(SettingsViewTest, EveryRowWritesItsSettingAndReportsOnce) {
    AmbrelAppSettings& s = AmbrelAppSettings::sharedInstance();
    struct Case {
        std::string row, option;  // no option: a switch
        std::function<bool()> written;
        std::string shownValue;
    };
    const std::vector<Case> cases = {
        {"Geotagging", "", [&] { return s.useGeotagging(); }, ""},
        {"Save Original", "", [&] { return s.saveOriginal(); }, ""},
        {"Show Grid", "", [&] { return s.showGrid(); }, ""},
        {"Album", "Save as Copy", [&] { return s.albumSaveMethod() == SaveMethodSaveAsCopy; }, "Save as Copy"},
        {"Camera", "Export", [&] { return s.cameraSaveMethod() == SaveMethodExport; }, "Export"},
        {"Format", "PNG", [&] { return s.saveType() == SaveTypePNG; }, "PNG"},
        {"Default Mode", "Dramatic 1", [&] { return s.defaultMode() == "Dramatic 1"; }, "Dramatic 1"},
    };
    // Each case resets the counter so one stray extra report in any row fails that row by name.
    for (const auto& c : cases) {
        changes = 0;
        if (c.option.empty()) {
            // Switch rows are tapped at the switch's own centre, not through rowPoint.
            auto* control = findViewOfClass<UISwitch>(*rowLabel(*page->scrollView(), c.row)->superview());
            ASSERT_TRUE(control) << c.row;
            const CGRect r = control->convertRectToView(control->bounds(), nullptr);
            ui.tap(CGRectGetMidX(r), CGRectGetMidY(r));
        } else {
            tapRow(c.row);
            // Waits for the slide to finish so the option page exists before its option row is
            // looked up and tapped.
            ui.advance(SettingsView::kPageDuration);
            ASSERT_TRUE(page->optionPage()) << c.row;
            tapRow(c.option);
        }
        EXPECT_TRUE(c.written()) << c.row;
        EXPECT_EQ(changes, 1) << c.row;
        if (!c.option.empty()) {
            back();
            // Back on the list, the row's value label must show the option just picked.
            EXPECT_EQ(valueOf(c.row), c.shownValue);
        }
    }
    // The format's page shows the chosen option's description under the list.
    tapRow("Format");
    ui.advance(SettingsView::kPageDuration);
    EXPECT_EQ(page->optionPage()->descriptionLabel()->text(),
              "Photos will be saved as lossless PNG. Photos will be automatically exported when saving and will not be "
              "editable.");
    // Tapping the checked option writes it again.
    changes = 0;
    // Stored behind the page while its option page still marks PNG, so tapping the checked PNG row
    // must write PNG again and report once.
    s.setSaveType(SaveTypeTIFF);
    tapRow("PNG");
    EXPECT_EQ(s.saveType(), SaveTypePNG);
    EXPECT_EQ(changes, 1);
    back();
}

TEST_F(SettingsViewTest, EveryOptionsValueStandsAGapBeforeItsChevronOnTheScreen) {
    // The screenshot is in device pixels, so band coordinates are multiplied by the scale and the
    // gap is divided back into points.
    const double px = UIScreen::mainScreen().scale();
    for (const std::string row : {"Default Mode", "Album", "Camera", "Format"}) {
        rowPoint(row);  // scrolled into view
        ui.advance(0.05);
        UIView& view = *rowLabel(*page->scrollView(), row)->superview();
        const CGRect band = view.convertRectToView(view.bounds(), nullptr);
        // Each column of the row's band: lit where its brightest pixel stands out of the
        // background, which the band's right end shows.
        const CGImageRef shot = ui.screenshot();
        // A column's brightness is the highest mean of R, G and B over the band's rows in that
        // column.
        auto brightest = [&](CGFloat x) {
            double most = 0;
            for (CGFloat y = CGRectGetMinY(band) * px; y < CGRectGetMaxY(band) * px; ++y) {
                const CGColor c = CGImageGetPixel(shot, static_cast<std::size_t>(x), static_cast<std::size_t>(y));
                most = std::max(most, (c.r + c.g + c.b) / 3);
            }
            return most;
        };
        CGFloat x = CGRectGetMaxX(band) * px - 1;
        // The band's rightmost column is taken as the background every other column is compared
        // with; lit means more than 0.15 brighter.
        const double background = brightest(x);
        auto lit = [&](CGFloat at) { return brightest(at) > background + 0.15; };
        while (x > 0 && !lit(x)) --x;  // the chevron's right end
        while (x > 0 && lit(x)) --x;   // its left end
        const CGFloat chevron = x;
        while (x > 0 && !lit(x)) --x;  // the value's last lit column
        // Pixels to points; e.g. at scale 2 with the chevron edge at 1400 and the value ending at
        // 1382 the gap is 9 points, inside the 6 to 12 range.
        const double gap = (chevron - x) / px;
        EXPECT_GE(gap, 6) << row << ": points between the value and the chevron";
        EXPECT_LE(gap, 12) << row << ": the value stays beside the chevron";
    }
}

TEST_F(SettingsViewTest, TheDefaultModeAlsoRecolorsTheDefaultStateAndAnUnknownNameChecksTheFirstMode) {
    Type& modes = TypeController::sharedInstance().modeType();
    std::vector<std::string> names;
    for (const auto& object : modes.objects())
        if (!object->category()) names.push_back(*object->name());
    // At least three plain modes are needed, since the third is picked and the first is the
    // fallback.
    ASSERT_GT(names.size(), 2u);
    // Pushing the default named state gives it a selected mode object for the pick to update.
    StateController::sharedInstance().pushNamedState(kNamedStateDefault);
    ASSERT_TRUE(StateController::sharedInstance().namedState(kNamedStateDefault)->selectedModeObject);

    tapRow("Default Mode");
    ui.advance(SettingsView::kPageDuration);
    tapRow(names[2]);
    const State* state = StateController::sharedInstance().namedState(kNamedStateDefault);
    EXPECT_EQ(state->selectedModeObject->name, names[2]);
    // The default state takes the picked mode's colour as well as its name.
    EXPECT_EQ(state->selectedModeObject->color, modes.objectWithName(names[2])->color());
    EXPECT_EQ(page->optionPage()->descriptionLabel()->text(), "") << "modes have no descriptions";
    back();

    // A stored name that matches no mode: the option page must check the first row yet write
    // nothing until a row is tapped.
    AmbrelAppSettings::sharedInstance().setDefaultMode("No Such Mode");
    changes = 0;
    tapRow("Default Mode");
    ui.advance(SettingsView::kPageDuration);
    UILabel* first = rowLabel(*page->optionPage()->scrollView(), names[0]);
    ASSERT_TRUE(first && page->optionPage()->checkmark());
    EXPECT_TRUE(page->optionPage()->checkmark()->isDescendantOfView(first->superview())) << "row 0 is checked";
    EXPECT_EQ(AmbrelAppSettings::sharedInstance().defaultMode(), "No Such Mode") << "nothing written before a pick";
    EXPECT_EQ(changes, 0);
    back();
}

TEST_F(SettingsViewTest, AStoredValueWithoutAnOptionShowsNothingAndWritesNothing) {
    // A stored value with no matching row in the camera list.
    AmbrelAppSettings::sharedInstance().setCameraSaveMethod(SaveMethodSave);  // the camera list has no such row
    // A new page is built after the value is stored, so it reads that value when it lays out its
    // rows.
    page = std::make_shared<SettingsView>(controller->view()->bounds());
    controller->view()->addSubview(page);
    page->setLayout(page->basicLayout());
    page->setChangedBlock([this] { ++changes; });
    EXPECT_EQ(valueOf("Camera"), "");
    tapRow("Camera");
    ui.advance(SettingsView::kPageDuration);
    // With no matching option there is no checkmark and no description.
    EXPECT_FALSE(page->optionPage()->checkmark());
    EXPECT_EQ(page->optionPage()->descriptionLabel()->text(), "");
    back();
    EXPECT_EQ(AmbrelAppSettings::sharedInstance().cameraSaveMethod(), SaveMethodSave);
    EXPECT_EQ(changes, 0);
}

TEST_F(SettingsViewTest, AnOptionPageSlidesInOverTheListAndBackRestoringTheNavigationItems) {
    const CGPoint album = rowPoint("Album");
    ui.tap(album.x, album.y);
    auto optionPage = page->optionPage();
    ASSERT_TRUE(optionPage);
    // While it slides, a tap that still reaches the row below (its button's action) is ignored.
    const CGPoint inList = page->scrollView()->convertPointFromView(album, nullptr);
    auto* rowButton = static_cast<UIButton*>(findView(*page->scrollView(), [&](UIView& v) {
        return dynamic_cast<UIButton*>(&v) && v.superview() == page->scrollView().get() &&
               CGRectContainsPoint(v.frame(), inList);
    }));
    ASSERT_TRUE(rowButton);
    // Fired directly to act as a tap that reaches the list while the option page slides in; the
    // page must stay the same object.
    rowButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(page->optionPage(), optionPage);
    ui.advance(SettingsView::kPageDuration);
    // Once the slide ends the list is hidden and the option page rests at its final place.
    EXPECT_EQ(page->scrollView()->alpha(), 0);
    EXPECT_EQ(optionPage->transform(), CGAffineTransformIdentity);
    auto backItem = controller->navigationItem().leftBarButtonItem();
    ASSERT_TRUE(backItem);
    EXPECT_TRUE(backItem->image());
    auto* shownTitle = dynamic_cast<UILabel*>(controller->navigationItem().titleView().get());
    ASSERT_TRUE(shownTitle);
    EXPECT_EQ(shownTitle->text(), "Album");
    // Tapping an option must not push another page on top, which the unchanged subview count
    // checks.
    const std::size_t subviews = page->subviews().size();
    // A tap over the list lands on the page's own row.
    tapRow("Save");
    EXPECT_EQ(page->subviews().size(), subviews);
    EXPECT_EQ(controller->navigationItem().leftBarButtonItem(), backItem);
    // The row below is ignored once the option page is fully shown, too.
    rowButton->sendActionsForControlEvents(UIControlEventTouchUpInside);  // and once it is shown
    EXPECT_EQ(page->optionPage(), optionPage);
    EXPECT_EQ(controller->navigationItem().leftBarButtonItem(), backItem);

    back();
    // Leaving restores the empty left item and the original title view, shows the list again and
    // removes the option page.
    EXPECT_EQ(controller->navigationItem().leftBarButtonItem(), nullptr) << "no left item before";
    EXPECT_EQ(controller->navigationItem().titleView(), title);
    EXPECT_EQ(page->scrollView()->alpha(), 1);
    EXPECT_EQ(page->optionPage(), nullptr);
    EXPECT_EQ(optionPage->superview(), nullptr);
    EXPECT_EQ(valueOf("Album"), "Save");

    // The page fades in and out over 0.6 s.
    page->animateSettingsView(true, nullptr);
    // The fade starts from zero opacity and reaches full opacity once kFadeDuration has passed.
    EXPECT_EQ(page->layer()->presentation().opacity, 0);
    ui.advance(SettingsView::kFadeDuration + 0.05);
    EXPECT_EQ(page->layer()->presentation().opacity, 1);
}
