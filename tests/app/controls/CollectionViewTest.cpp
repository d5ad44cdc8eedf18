// The picker in a real window on the manual clock, over a list of the editing model: sections
// cut at the headers, the widened frame and the centring insets, section insets, selections
// from outside and by taps through the items (so the list learns of them), an item's cell drawn
// again, header taps that open one category and close the others in one animated batch, the
// remembered item of a category closed and reopened, scrolling to an item within the content's
// ends, the scroll hook kept quiet while a list installs, turning the content with the device,
// and the spare centring layout.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/controls/CenteredFlowLayout.h"
#include "app/controls/CollectionView.h"
#include "app/controls/FlowLayout.h"
#include "model/Type.h"
#include "support/ControllerFixture.h"

namespace {

// The picker's requested frame: a width that the tap helper also treats as the screen's width, its
// height and its top edge. The picker later widens its own frame beyond this width.
constexpr CGFloat kWidth = 375, kHeight = 60, kTop = 500;

// Fixture shared by every test. makeList builds a Type of headers and items, and install puts a
// CollectionView for it into the fixture's window. The picker's hooks record into willSelect, log
// and scrolls, so the tests can check which hooks fired and in what order. makeList must run
// before install or item, because both read type and headers.
class PickerTest : public ControllerFixture {
protected:
    // Headers of 44 points, each with `counts[i]` items of 42 points; header i is open when
    // `open[i]`.
    void makeList(const std::vector<int>& counts, const std::vector<bool>& open) {
        // Flat list in model order: each header comes just before its own items, and the picker
        // cuts its sections at the headers.
        Type::Items items;
        for (std::size_t h = 0; h < counts.size(); ++h) {
            auto header = CollectionObject::collectionObjectWithColor({0.2, 0.2, 0.2, 1});
            header->setCategory(true);
            header->setSize({44, 44});
            header->setName("Group " + std::to_string(h));
            // A header is closed when its open flag is false. open must have at least as many
            // entries as counts.
            header->setCategoryCollapsed(!open[h]);
            // headers only grows. A test that builds a second list must clear it first, as the
            // loop at 158 does, or the indices used by item and headerView point at the old
            // headers.
            headers.push_back(header);
            items.push_back(header);
            for (int i = 0; i < counts[h]; ++i) {
                // Items are named "h.i", for example "1.3" for the fourth item under header 1. The
                // fading test at 286 relies on the first character to find category 1's cells.
                auto item = CollectionObject::collectionObjectWithColor({0.1 * h, 0.5, 0.02 * i, 1},
                                                                        std::to_string(h) + "." + std::to_string(i));
                items.push_back(item);
            }
        }
        // Replaces any earlier list, so objects from a previous makeList are no longer reachable
        // through item.
        type = Type::typeWithObjects(items);
    }
    // The picker goes into the window before it gets a list, so its cells have a real place on the
    // screen for the taps.
    std::shared_ptr<CollectionView> install(CollectionObject* selected) {
        picker = CollectionView::create(CGRectMake(0, kTop, kWidth, kHeight));
        window->addSubview(picker);
        picker->setScrollBlock([this](CollectionView&) { ++scrolls; });
        picker->setWillSelectBlock([this](CollectionView&, CollectionObject& o) { willSelect.push_back(&o); });
        picker->setHeaderWillSelectBlock([this](CollectionView&) { log += "will;"; });
        picker->setHeaderSelectedBlock([this](CollectionView&) { log += "selected;"; });
        // The model and the picker are both given the same selection, the same way an outside
        // selection is done at 211.
        if (selected) type->setSelectedObject(selected);
        picker->setObjects(type->objects(), selected);
        // Lets queued layout work run, then moves the manual clock half a second so install's
        // animations have settled before any check.
        loop.runUntilIdle();
        advance(0.5);
        return picker;
    }
    // Finds headers[header] in the flat list and returns the i-th object after it. Callers keep i
    // below that header's count, because entries past it belong to the next header.
    CollectionObject* item(std::size_t header, std::size_t i) const {
        const auto& all = type->objects();
        std::size_t h = 0;
        for (std::size_t k = 0; k < all.size(); ++k) {
            if (all[k]->category() && all[k] != headers[h]) ++h;
            if (all[k] == headers[header]) return all[k + 1 + i].get();
        }
        return nullptr;
    }
    // Where a view's middle is on the screen.
    static CGPoint onScreen(UIView& view) {
        // A null target view converts to window coordinates, which here are the screen coordinates
        // used by tap.
        return view.convertPointToView({CGRectGetMidX(view.bounds()), CGRectGetMidY(view.bounds())}, nullptr);
    }
    // Only headers that are currently laid in are searched. A header scrolled out of the laid-in
    // range gives nullptr, and tapHeader then fails.
    std::shared_ptr<CollectionViewHeader> headerView(std::size_t section) {
        for (const auto& h : picker->visibleHeaderViews())
            if (h->object() == headers[section].get()) return h;
        return nullptr;
    }
    // Taps the header where it is on the screen, once the bounce of a tap before has ended
    // (a moving view takes no touches).
    void tapHeader(std::size_t section) {
        auto h = headerView(section);
        // ASSERT inside a void helper returns from the helper only. The test goes on, so its later
        // checks report the state left behind.
        ASSERT_TRUE(h) << "header " << section << " is not laid in";
        const CGPoint p = onScreen(*h);
        ASSERT_TRUE(p.x > 0 && p.x < kWidth) << "header " << section << " is off the screen at " << p.x;
        tap(p);
        // 0.7 seconds lets the header's bounce end, since a header that is still moving would
        // ignore the next tap.
        advance(0.7);
    }
    CGFloat contentWidth() const { return picker->collectionViewLayout()->collectionViewContentSize().width; }
    // The screen x of a shown item's left edge.
    CGFloat screenX(const NSIndexPath& path) {
        auto attributes = picker->layoutAttributesForItemAtIndexPath(path);
        EXPECT_TRUE(attributes);
        // The picker's frame starts pad points left of the screen, so screen x = frame x + item x
        // − offset. For example, frame x −1500, item x 100 and offset −1528 give 128. NAN makes a
        // following EXPECT_NEAR fail when the item has no attributes.
        return attributes ? picker->frame().origin.x + attributes->frame.origin.x - picker->contentOffset().x : NAN;
    }

    std::vector<std::shared_ptr<CollectionObject>> headers;
    std::unique_ptr<Type> type;
    std::shared_ptr<CollectionView> picker;
    // Every object passed to the will-select hook, in order, including taps on items that are not
    // selectable.
    std::vector<CollectionObject*> willSelect;
    // Header hook calls joined as "will;" and "selected;", so their order shows in one string.
    std::string log;
    // Counts scroll-hook calls. Tests reset it before the step they measure.
    int scrolls = 0;
};

TEST_F(PickerTest, InstallingCutsSectionsAtHeadersAndOpensTheSelectedItemsCategory) {
    makeList({3, 4, 20}, {true, false, false});
    install(nullptr);
    // The widening is four widths on each side: 4 × 375 = 1500, so the frame is 3375 wide starting
    // at x −1500.
    const CGFloat pad = 4 * kWidth;
    EXPECT_EQ(picker->contentPadding(), pad);
    EXPECT_EQ(picker->frame(), CGRectMake(-pad, kTop, kWidth + 2 * pad, kHeight))
        << "reaches 4 widths beyond each side";
    ASSERT_EQ(picker->categories().size(), 3u);
    EXPECT_EQ(picker->allCategoryObjects()[1].size(), 4u);
    // categoryObjects holds only the items shown, so it is empty for a closed category.
    // allCategoryObjects at 114 still lists a closed category's items.
    EXPECT_EQ(picker->categoryObjects()[0].size(), 3u);
    EXPECT_TRUE(picker->categoryObjects()[1].empty()) << "a closed category's section stays, empty";
    EXPECT_EQ(picker->numberOfSections(), 3);
    EXPECT_EQ(picker->categoryForObject(item(2, 5)), headers[2].get());
    // Passing true includes closed categories, so item 5 under header 2 is item 5 of section 2
    // even though the section shows nothing.
    EXPECT_EQ(picker->indexOfObject(item(2, 5), true), NSIndexPath::indexPathForItem(5, 2));
    EXPECT_FALSE(picker->indexOfObject(item(2, 5), false)) << "not shown while closed";

    // A second list whose selection lies in a closed category: it opens, the others close.
    scrolls = 0;
    type->setSelectedObject(item(2, 14));
    picker->setObjects(type->objects(), item(2, 14));
    loop.runUntilIdle();
    advance(0.5);
    EXPECT_EQ(scrolls, 0) << "installing a list scrolls without telling";
    EXPECT_TRUE(headers[0]->categoryCollapsed());
    EXPECT_FALSE(headers[2]->categoryCollapsed());
    EXPECT_EQ(picker->indexPathsForSelectedItems(), std::vector<NSIndexPath>{NSIndexPath::indexPathForItem(14, 2)});
    EXPECT_EQ(picker->selectedObject(), item(2, 14));
    // Expected x is the inset edge on the screen (inset.left − pad) plus kScrollMargin. The
    // selected item lands that far inside the visible area.
    EXPECT_NEAR(screenX({2, 14}), picker->contentInset().left - pad + CollectionView::kScrollMargin, 1e-6)
        << "scrolled to 42 points inside the visible area";
    auto cell = picker->cellForObject(item(2, 14));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->selectionView()) << "the selected item shows the overlay";
    EXPECT_EQ(picker->cellForObject(item(1, 0)), nullptr);
    // A scroll made after the install does reach the hook, exactly once.
    picker->setContentOffset({picker->contentOffset().x + 30, 0});
    EXPECT_EQ(scrolls, 1) << "scrolling afterwards is told";
}

TEST_F(PickerTest, NarrowListsAreCentredAndWideOnesGetTwentyEightPointsMoreAtEachEnd) {
    const CGFloat pad = 4 * kWidth;
    struct Case {
        const char* name;
        std::vector<int> counts;
        std::vector<bool> open;
        CGFloat content;
        bool fits;
    };
    // Narrow totals 328: the open header plus 14 on each side of its 3 items with 14 between them,
    // a closed header with 14 after it, then the last header. Wide follows the same rule with 12
    // items, giving 832.
    const Case cases[] = {
        // 44 + 14 + 3 × 42 + 2 × 14 + 14, 44 + 14, 44
        {"narrow", {3, 4, 2}, {true, false, false}, 328, true},
        {"wide", {12, 4, 2}, {true, false, false}, 44 + 14 + 12 * 42 + 11 * 14 + 14 + 44 + 14 + 44, false},
    };
    for (const Case& c : cases) {
        // makeList appends to headers, so the previous case's headers are dropped here.
        headers.clear();
        makeList(c.counts, c.open);
        install(nullptr);
        EXPECT_NEAR(contentWidth(), c.content, 1e-9) << c.name;
        // Narrow: 1500 + (375 − 328) / 2 = 1523.5 on both sides, which centres the content. Wide:
        // the padding plus 28, which is 1528.
        const CGFloat expected = c.fits ? pad + (kWidth - c.content) / 2 : pad + 28;
        EXPECT_NEAR(picker->contentInset().left, expected, 1e-9) << c.name;
        EXPECT_NEAR(picker->contentInset().right, expected, 1e-9) << c.name;
        // The return value of updateContentInset says whether the content fits, and it agrees with
        // the fits column.
        EXPECT_EQ(picker->updateContentInset(contentWidth()), c.fits) << c.name;
        // Removes this case's picker before the next case installs a new one.
        picker->removeFromSuperview();
    }
}

TEST_F(PickerTest, SectionInsetsOpenOnlyAnOpenCategoryAndCloseAllButTheLast) {
    makeList({2, 2, 2, 0}, {true, false, true, true});
    // The last header is open but has no items and no size.
    headers[3]->setSize(CGSizeZero);  // a header that takes no room cannot open
    install(nullptr);
    struct Case {
        NSInteger section;
        CGFloat left, right;
    };
    // An open section gets 14 on both sides. A closed one gets 0 on the left and 14 on the right.
    // The last section, with no size and no items, gets 0 on both.
    for (const Case& c : {Case{0, 14, 14}, Case{1, 0, 14}, Case{2, 14, 14}, Case{3, 0, 0}}) {
        const auto inset = picker->insetForSectionAtIndex(*picker, *picker->collectionViewLayout(), c.section);
        ASSERT_TRUE(inset);
        EXPECT_EQ(inset->left, c.left) << "section " << c.section;
        EXPECT_EQ(inset->right, c.right) << "section " << c.section;
    }
    // Even with the request, the zero-size header is left open, as the next check shows.
    picker->expandCollapseCategory(*headers[3], true, NSIndexPath::indexPathForItem(0, 3));
    EXPECT_FALSE(headers[3]->categoryCollapsed()) << "a header of size zero ignores the request";
}

TEST_F(PickerTest, ItemTapsSelectThroughTheItemAndActionsAreNeverSelected) {
    makeList({3, 2}, {true, false});
    // An item that is not selectable stands for an action: tapping it reaches the hook but never
    // changes the selection.
    item(0, 2)->setSelectable(false);
    install(item(0, 0));
    auto first = picker->cellForObject(item(0, 0));
    ASSERT_TRUE(first && first->selectionView());

    // The tap goes to the cell's middle on the screen, so it takes the same hit-testing path a
    // real touch would.
    tap(onScreen(*picker->cellForObject(item(0, 1))));
    EXPECT_EQ(willSelect, std::vector<CollectionObject*>{item(0, 1)});
    EXPECT_EQ(type->selectedObject(), item(0, 1)) << "the list learns of the tap through the item";
    EXPECT_TRUE(picker->cellForObject(item(0, 1))->selectionView());
    EXPECT_FALSE(first->selectionView()) << "the previous cell loses its overlay";
    // A horizontal scale above 1 right after the tap is the bounce. Moving the clock 0.7 seconds
    // brings it back to identity.
    EXPECT_GT(picker->cellForObject(item(0, 1))->transform().a, 1.0) << "the cell bounces";
    advance(0.7);
    EXPECT_NEAR(picker->cellForObject(item(0, 1))->transform().a, 1.0, 1e-9);

    // The action item is asked about first, so it is appended to willSelect, but both selections
    // stay on item (0, 1).
    tap(onScreen(*picker->cellForObject(item(0, 2))));
    EXPECT_EQ(willSelect.back(), item(0, 2)) << "asked before";
    EXPECT_EQ(type->selectedObject(), item(0, 1)) << "an action item is never selected";
    EXPECT_FALSE(picker->cellForObject(item(0, 2))->selectionView());

    // From outside: selected without the hooks, the overlays follow.
    willSelect.clear();
    type->setSelectedObject(item(0, 0));
    // Selecting from outside moves the overlays without calling the will-select hook.
    picker->setSelectedObject(item(0, 0));
    EXPECT_TRUE(willSelect.empty());
    EXPECT_TRUE(picker->cellForObject(item(0, 0))->selectionView());
    EXPECT_FALSE(picker->cellForObject(item(0, 1))->selectionView());
}

TEST_F(PickerTest, ReloadingAnItemRedrawsItsShownCellSelectedAsItWasAndLeavesAnItemNotShownAlone) {
    makeList({3, 2}, {true, false});
    install(item(0, 1));
    // Changing a colour alone does not redraw: the check at 223 still sees the old colour.
    item(0, 1)->setColor(CGColor{0.1, 0.7, 0.7, 1});
    item(1, 0)->setColor(CGColor{0.9, 0.9, 0.1, 1});
    EXPECT_NE(picker->cellForObject(item(0, 1))->backgroundColor()->CGColor(), (CGColor{0.1, 0.7, 0.7, 1}))
        << "drawn with the colour it had";
    picker->reloadObject(item(0, 1));
    // The item is in a closed category, so it has no cell, and reloading it opens nothing.
    picker->reloadObject(item(1, 0));  // in a closed category
    advance(0.5);
    CollectionViewCell* cell = picker->cellForObject(item(0, 1));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->backgroundColor()->CGColor(), (CGColor{0.1, 0.7, 0.7, 1}));
    EXPECT_TRUE(cell->selectionView()) << "still shown selected";
    // Index path (1, 0) is item 1 of section 0, which is the same selection as before the reload.
    EXPECT_EQ(picker->indexPathsForSelectedItems(), std::vector<NSIndexPath>{NSIndexPath::indexPathForItem(1, 0)});
    EXPECT_EQ(picker->selectedObject(), item(0, 1));
    EXPECT_TRUE(picker->categoryObjects()[1].empty()) << "the closed category stays closed";
    EXPECT_EQ(picker->cellForObject(item(1, 0)), nullptr);
}

TEST_F(PickerTest, HeaderTapsOpenOneCategoryAndRememberTheItemOfOneJustClosed) {
    makeList({20, 4, 5}, {true, false, false});
    install(item(0, 15));
    const CGFloat pad = picker->contentPadding();

    // Close the open category: the selection stays, its index is remembered.
    picker->scrollToHeaderAtIndexPath(NSIndexPath::indexPathForItem(0, 0));
    tapHeader(0);
    EXPECT_EQ(log, "will;selected;");
    EXPECT_TRUE(headers[0]->categoryCollapsed());
    EXPECT_EQ(type->selectedObject(), item(0, 15));
    // Closing keeps the category's name and the selected item's index path, for use if the
    // category is reopened.
    EXPECT_EQ(picker->lastCollapsedCategory(), "Group 0");
    EXPECT_EQ(picker->lastCollapsedSelectedIndex(), NSIndexPath::indexPathForItem(15, 0));

    // Reopen it at once: the same item, and the picker does not scroll to it (the layout
    // shows the category from its start).
    tapHeader(0);
    EXPECT_FALSE(headers[0]->categoryCollapsed());
    EXPECT_EQ(type->selectedObject(), item(0, 15));
    EXPECT_EQ(picker->indexPathsForSelectedItems(), std::vector<NSIndexPath>{NSIndexPath::indexPathForItem(15, 0)});
    // Reopening uses up the remembered name, so it is cleared.
    EXPECT_FALSE(picker->lastCollapsedCategory());
    // The category's first item ends up 42 points inside the inset edge, not the remembered item
    // 15.
    EXPECT_NEAR(screenX(NSIndexPath::indexPathForItem(0, 0)), picker->contentInset().left - pad + 42, 1e-6);

    // Close it, then open another: its first item through the item, the remembered one dropped.
    tapHeader(0);
    // Opening a different category moves the model's selection to that category's first item.
    tapHeader(1);
    EXPECT_FALSE(headers[1]->categoryCollapsed());
    EXPECT_TRUE(headers[0]->categoryCollapsed());
    EXPECT_EQ(type->selectedObject(), item(1, 0)) << "the list follows the opened category";
    EXPECT_FALSE(picker->lastCollapsedSelectedIndex());

    // Opening a third closes the second in the same batch: at most one is open.
    tapHeader(2);
    EXPECT_TRUE(headers[1]->categoryCollapsed());
    EXPECT_FALSE(headers[2]->categoryCollapsed());
    EXPECT_EQ(type->selectedObject(), item(2, 0));
    EXPECT_EQ(picker->categoryObjects()[1].size(), 0u);
    EXPECT_EQ(picker->categoryObjects()[2].size(), 5u);
}

TEST_F(PickerTest, OpeningAnimatesItemsInAndOutOnTheClock) {
    makeList({3, 4}, {true, false});
    install(item(0, 0));
    // A weak reference, so that the test itself does not keep the leaving cell alive.
    std::weak_ptr<UIView> leaving = picker->cellForObject(item(0, 1))->shared_from_this();
    tap(onScreen(*headerView(1)));
    // Halfway through the update, the arriving cells' presentation opacities lie strictly between
    // their start and end values.
    advance(UICollectionView::kUpdateDuration / 2);
    int arriving = 0;
    for (const auto& cell : picker->visibleCells()) {
        // Category 1's items are the ones named starting with '1'. All four of them should be
        // fading in.
        if (static_cast<CollectionViewCell&>(*cell).object()->string()->front() != '1') continue;
        ++arriving;
        const double alpha = cell->layer()->presentationLayer()->opacity();
        EXPECT_GT(alpha, 0.05);
        EXPECT_LT(alpha, 0.95) << "fading in";
    }
    EXPECT_EQ(arriving, 4);
    auto gone = leaving.lock();
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->superview(), picker.get()) << "a leaving cell stays for its animation";
    EXPECT_LT(gone->layer()->presentationLayer()->opacity(), 0.95);
    // The strong reference is dropped before the animation ends, so the cell can leave.
    gone.reset();
    advance(UICollectionView::kUpdateDuration);
    for (const auto& cell : picker->visibleCells()) EXPECT_EQ(cell->alpha(), 1);
    std::size_t shown = 0;
    for (const auto& sub : picker->subviews())
        if (std::dynamic_pointer_cast<CollectionViewCell>(sub)) ++shown;
    // Once the update ends, only category 1's four cells remain as subviews, and category 0's
    // three have gone.
    EXPECT_EQ(shown, 4u) << "the closed category's cells left the view";
}

TEST_F(PickerTest, ScrollingToAnItemStopsAtEitherEndOfTheContent) {
    makeList({30}, {true});
    install(nullptr);
    const UIEdgeInsets inset = picker->contentInset();
    const CGFloat width = picker->bounds().size.width;
    struct Case {
        NSInteger item;
        CGFloat offset;
    };
    const CGFloat firstX = picker->layoutAttributesForItemAtIndexPath({0, 0})->frame.origin.x;
    const CGFloat midX = picker->layoutAttributesForItemAtIndexPath({0, 15})->frame.origin.x;
    // Items 0 and 15 sit 42 points inside the left inset. Item 29 would need more than that, so it
    // stops at the largest offset, content width − bounds width + right inset.
    for (const Case& c : {Case{0, firstX - inset.left - 42}, Case{15, midX - inset.left - 42},
                          Case{29, contentWidth() - width + inset.right}}) {
        picker->scrollToItemAtIndexPath(NSIndexPath::indexPathForItem(c.item, 0));
        EXPECT_NEAR(picker->contentOffset().x, c.offset, 1e-9) << "item " << c.item;
    }
    EXPECT_GT(midX, firstX);
    picker->scrollToHeaderAtIndexPath({0, 0});
    // Scrolling to the first header goes to the smallest offset, −inset.left.
    EXPECT_NEAR(picker->contentOffset().x, -inset.left, 1e-9);
}

TEST_F(PickerTest, TheLayoutScrollsAnOpenedCategoryInAndShowsFittingContentFromItsStart) {
    makeList({2, 20, 2}, {true, false, false});
    install(item(0, 0));
    // The picker's layout is a FlowLayout. Its lastSection records the section most recently
    // opened, and it holds −1 after a close.
    auto& layout = static_cast<FlowLayout&>(*picker->collectionViewLayout());
    const CGFloat pad = picker->contentPadding();

    tapHeader(1);
    EXPECT_EQ(layout.lastSection(), 1);
    EXPECT_NEAR(screenX({1, 0}), picker->contentInset().left - pad + 42, 1e-6) << "its first item 42 points in";

    // The last category's first item cannot come that far in: the content's end stops it.
    picker->scrollToHeaderAtIndexPath(NSIndexPath::indexPathForItem(0, 2));
    tapHeader(2);
    EXPECT_EQ(layout.lastSection(), 2);
    EXPECT_TRUE(picker->updateContentInset(contentWidth())) << "the remaining content fits";
    // With the content fitting, the offset rests at the start end rather than at the item's
    // 42-point mark.
    EXPECT_NEAR(picker->contentOffset().x, -picker->contentInset().left, 1e-9);

    // Closing (no insertion) with fitting content: shown centred from its start.
    tapHeader(2);
    EXPECT_EQ(layout.lastSection(), -1);
    // Screen x of the content's start: −pad − (−(pad + (375 − w) / 2)), which equals (375 − w) /
    // 2.
    const CGFloat start = picker->frame().origin.x - picker->contentOffset().x;
    EXPECT_NEAR(start, (kWidth - contentWidth()) / 2, 1e-6);
}

TEST_F(PickerTest, TurningTheDeviceTurnsCellsAndHeadersContent) {
    makeList({3, 2}, {true, false});
    install(nullptr);
    // After the orientation change, every label's rotation, read as atan2(b, a), is π/2 for both
    // cells and headers.
    picker->setOrientation(3, false);
    for (const auto& cell : picker->visibleCells()) {
        const auto& c = static_cast<CollectionViewCell&>(*cell);
        EXPECT_NEAR(std::atan2(c.label()->transform().b, c.label()->transform().a), std::numbers::pi / 2, 1e-9);
    }
    ASSERT_FALSE(picker->visibleHeaderViews().empty());
    for (const auto& h : picker->visibleHeaderViews()) {
        // The header view reaches its label through its collectionViewCell, so the label is
        // checked there.
        const auto& c = h->collectionViewCell();
        ASSERT_TRUE(c.label());
        EXPECT_NEAR(std::atan2(c.label()->transform().b, c.label()->transform().a), std::numbers::pi / 2, 1e-9);
    }
}

// A plain collection view on the spare centring layout.
struct Row : UICollectionViewDataSource {
    // Changed between cases, then picked up by reloadData.
    NSInteger count = 3;
    NSInteger numberOfItemsInSection(UICollectionView&, NSInteger) override { return count; }
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView& view,
                                                                 const NSIndexPath& p) override {
        // Dequeues from the class registered under "cell" at 383.
        return view.dequeueReusableCellWithReuseIdentifier("cell", p);
    }
};

TEST_F(PickerTest, TheCentringLayoutMovesANarrowRowAsABlock) {
    auto layout = std::make_shared<CenteredFlowLayout>();
    layout->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    layout->setItemSize({50, 50});
    layout->setMinimumLineSpacing(10);
    auto view = std::make_shared<UICollectionView>(CGRectMake(0, 0, 300, 50), layout);
    view->registerClass<UICollectionViewCell>("cell");
    auto row = std::make_shared<Row>();
    view->setDataSource(row);
    window->addSubview(view);
    struct Case {
        NSInteger count;
        CGFloat firstX;
    };
    // Three items of 50 with gaps of 10 are 170 wide, so the row starts at (300 − 170) / 2 = 65.
    // Eight items are 470 wide, wider than 300, so they stay at 0.
    for (const Case& c : {Case{3, (300 - 170) / 2.0}, Case{8, 0}}) {
        row->count = c.count;
        view->reloadData();
        view->layoutIfNeeded();
        const auto attributes = layout->layoutAttributesForElementsInRect(CGRectMake(0, 0, 1000, 50));
        ASSERT_EQ(attributes.size(), std::size_t(c.count));
        EXPECT_NEAR(attributes[0].frame.origin.x, c.firstX, 1e-9) << c.count << " items";
        // The 60-point step is the 50-point item plus the 10-point line spacing, which stays the
        // same after centring.
        EXPECT_NEAR(attributes[1].frame.origin.x - attributes[0].frame.origin.x, 60, 1e-9) << "gaps kept";
        EXPECT_EQ(layout->centeredLayoutAttributes().size(), attributes.size());
    }
    // The layout asks to be invalidated even for bounds that have not changed.
    EXPECT_TRUE(layout->shouldInvalidateLayoutForBoundsChange(CGRectMake(0, 0, 300, 50)));
}

}  // namespace
