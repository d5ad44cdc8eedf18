// The browser's grid and single layouts on the real toolkit and the manual clock: sizes per
// device, the switch around a photo, paging by touch, and what the screen shows.
#include "BrowserFixture.h"
#include "library/browser/PhotoCollectionViewCell.h"
#include "ui/widgets/ImageContentView.h"

using namespace browsertest;

namespace {

// Builds the path of item `item` in section 0, the only section these tests use.
NSIndexPath Item(long item) { return NSIndexPath::indexPathForItem(item, 0); }

// Six colours, each repeat a shade apart (the import skips photos it already holds).
RGB ColourOf(int i) {
    // Channel values stay clear of each other so the per-item colour checks below, with their
    // tolerance of 20, can tell them apart.
    const RGB colours[] = {{220, 30, 30}, {30, 200, 40}, {40, 60, 220}, {230, 210, 20}, {200, 40, 200}, {20, 200, 210}};
    // The index picks one of six base colours, so indices 0 and 6 start from the same one.
    RGB c = colours[i % 6];
    // Each full round of six raises green by one, so no two photos are the same. Index 7, for
    // example, gives {30, 201, 40}.
    c.g = std::uint8_t(c.g + i / 6);
    return c;
}

}  // namespace

class PhotoBrowserLayoutTest : public BrowserFixture {
public:
    // Photos imported one by one, the first of colour 0 (shown last in the user library).
    void addPhotos(int count) {
        // All paths are made first and then imported one call each, so the import order, and with
        // it the display order, follows the index.
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) paths.push_back(plainPhoto("p" + std::to_string(i) + ".jpg", ColourOf(i)));
        for (auto& p : paths) import({p});
    }
    // Switches and lets the switch end.
    void switchTo(PhotoCollectionLayout layout, NSIndexPath item, bool animated) {
        bool done = false;
        // The completion only raises the flag. The pump below runs the manual clock until it is
        // set, and the animated case needs that to finish.
        browser->setPhotoCollectionLayout(layout, item, animated, [&](bool) { done = true; });
        // A failed ASSERT here returns only from this helper, not from the calling test.
        ASSERT_TRUE(pump([&] { return done; }));
        settle();
    }
    CGRect frameInWindow(long item) {
        // Asks the layout rather than a cell, so it works for items that have no visible cell.
        auto attributes = browser->collectionView()->layoutAttributesForItemAtIndexPath(Item(item));
        // A null target view converts into window coordinates, the same space the screen colour
        // readers take.
        return browser->collectionView()->convertRectToView(attributes->frame, nullptr);
    }
    RGB screenColour(CGRect points) {
        // The mean colour comes in 0..1 channels. Each is scaled to 0..255 and rounded by adding
        // 0.5, so 0.5 becomes 128.
        const CGColor c = ui->meanColor(points);
        return {std::uint8_t(c.r * 255 + 0.5), std::uint8_t(c.g * 255 + 0.5), std::uint8_t(c.b * 255 + 0.5)};
    }
    // The photo shown at the item, by its colour (newest first: the last imported is item 0).
    RGB colourShownAt(long item, int count) { return ColourOf(int(count - 1 - item)); }

    // What the main screen does to the browser on the way to the camera and back: its cells
    // slide a screen's width away and fade, the browser hides; then it shows again and the cells
    // shown then slide back.
    void slideAway() {
        // Only the cells visible at this moment are moved. Cells made later start untouched, which
        // is what the grid test below probes.
        for (const auto& cell : browser->collectionView()->visibleCells()) {
            cell->setTransform(CGAffineTransformMakeTranslation(browser->bounds().size.width, 0));
            cell->setAlpha(0);
        }
        browser->setHidden(true);
    }
    void comeBack() {
        browser->setHidden(false);
        // Resets only the cells visible after the change. That is why the tests check every cell
        // that scrolls into view later.
        for (const auto& cell : browser->collectionView()->visibleCells()) {
            cell->setTransform(CGAffineTransformIdentity);
            cell->setAlpha(1);
        }
        settle();
    }
    // Waits until the browser shows `count` photos and has settled.
    void awaitCount(std::size_t count) {
        // The library change reaches the browser asynchronously, so the count is polled on the
        // manual clock rather than read once.
        ASSERT_TRUE(pump([&] { return browser->numberOfAssets() == count; }));
        settle();
    }
};

TEST_F(PhotoBrowserLayoutTest, CellSidesFollowTheDeviceAndTheStatusBar) {
    addPhotos(6);
    const struct {
        const char* name;
        UIDeviceProfile profile;
        CGFloat width;
        UIInterfaceOrientation statusBar;
        CGFloat side;
        int columns;
    } cases[] = {
        {"320-point phone",
         [] {
             auto p = UIDeviceProfile::phone();
             p.portraitSize = {320, 568};
             return p;
         }(),
         320, UIInterfaceOrientation::Portrait, 105, 3},
        {"375-point phone", UIDeviceProfile::phone(), 375, UIInterfaceOrientation::Portrait, 123, 3},
        {"pad in portrait", UIDeviceProfile::pad(), 768, UIInterfaceOrientation::Portrait, 167, 4},
        {"pad in landscape", UIDeviceProfile::pad(), 1024, UIInterfaceOrientation::LandscapeLeft, 180, 5},
    };
    for (const auto& c : cases) {
        // The profile and status bar orientation are set before the browser is made, because the
        // item side is computed from them at layout.
        UIDeviceProfile::setCurrent(c.profile);
        UIApplication::sharedApplication().resetStatusBarOrientation(c.statusBar);
        // A fresh browser per case, with the case's width and a fixed height of 600.
        browser = std::make_shared<PhotoCollectionView>(CGRectMake(0, 0, c.width, 600));
        ui->window->addSubview(browser);
        browser->setPhotoCollectionAssetsSavedPhotosGroup();
        browser->layoutIfNeeded();
        auto layout =
            std::dynamic_pointer_cast<UICollectionViewFlowLayout>(browser->collectionView()->collectionViewLayout());
        EXPECT_EQ(layout->itemSize(), CGSizeMake(c.side, c.side)) << c.name;
        // The grid size is in pixels: the point side times the profile's scale. On the pad, 167
        // points become 334 in the turning check below.
        EXPECT_EQ(browser->gridLayoutItemSize(), CGSizeMake(c.side * c.profile.scale, c.side * c.profile.scale))
            << c.name;
        auto row = [&](long item) {
            return browser->collectionView()->layoutAttributesForItemAtIndexPath(Item(item))->frame.origin.y;
        };
        // The last item of the first row shares row 0's y, and the next item starts a lower row.
        // Together these pin the column count.
        EXPECT_EQ(row(c.columns - 1), row(0)) << c.name;
        EXPECT_GT(row(c.columns), row(0)) << c.name;
        // Detached so the next case's browser is the only one in the window.
        browser->removeFromSuperview();
    }
    // Turning the pad in the grid: four columns become five and the thumbnails grow.
    UIDeviceProfile::setCurrent(UIDeviceProfile::pad());
    UIApplication::sharedApplication().resetStatusBarOrientation(UIInterfaceOrientation::Portrait);
    // A full-screen pad browser, so the turn below can swap width and height.
    browser = std::make_shared<PhotoCollectionView>(CGRectMake(0, 0, 768, 1024));
    ui->window->addSubview(browser);
    browser->setPhotoCollectionAssetsSavedPhotosGroup();
    browser->layoutIfNeeded();
    // 167 points at a scale of 2.
    EXPECT_EQ(browser->gridLayoutItemSize(), CGSizeMake(334, 334));
    // The status bar is turned before the frame changes, since the size is taken from both at the
    // next layout.
    UIApplication::sharedApplication().resetStatusBarOrientation(UIInterfaceOrientation::LandscapeRight);
    browser->setFrame(CGRectMake(0, 0, 1024, 768));
    browser->layoutIfNeeded();
    // Five columns of 180 points at scale 2.
    EXPECT_EQ(browser->gridLayoutItemSize(), CGSizeMake(360, 360));
    // Puts the orientation back so later tests start in portrait.
    UIApplication::sharedApplication().resetStatusBarOrientation(UIInterfaceOrientation::Portrait);
}

TEST_F(PhotoBrowserLayoutTest, ASwitchToAnItemOffScreenUsesTheItemUnderTheCentre) {
    addPhotos(30);
    makeBrowser();
    auto& cv = *browser->collectionView();
    // The grid item under the middle of the visible area, taken before the switch.
    const auto centre = cv.indexPathForItemAtPoint(CGPointMake(CGRectGetMidX(cv.bounds()), CGRectGetMidY(cv.bounds())));
    ASSERT_TRUE(centre);
    // Item 29 of 30 lies outside the first screen of the grid, so the switch falls back to the
    // centre item.
    switchTo(PhotoCollectionLayoutSingle, Item(29), false);
    EXPECT_EQ(browser->photoCollectionLayout(), PhotoCollectionLayoutSingle);
    EXPECT_EQ(browser->selectedIndexPath(), *centre);
    EXPECT_EQ(browser->visibleIndexPath(), *centre);
    EXPECT_TRUE(cv.isPagingEnabled());
    // Image transitions are expected to be animating again once an unanimated switch has ended.
    EXPECT_TRUE(AnimationUtility::imageTransitionsAnimate()) << "an unanimated switch turns them back on";
}

TEST_F(PhotoBrowserLayoutTest, BackInTheGridTheOffsetReturnsAndAnItemOffScreenIsCentred) {
    addPhotos(60);
    makeBrowser();
    auto& cv = *browser->collectionView();
    // An offset of 250 points, unanimated, so the grid is away from its top before any switch.
    cv.setContentOffset(CGPointMake(0, 250), false);
    cv.layoutIfNeeded();
    const auto centre = browser->visibleIndexPath();
    ASSERT_TRUE(centre);

    // There and back around an item that stays in view: the offset is as it was.
    switchTo(PhotoCollectionLayoutSingle, *centre, true);
    // Returns through whatever the single layout selected, which here is still the centre item.
    switchTo(PhotoCollectionLayoutGrid, browser->selectedIndexPath(), true);
    // Because the item stayed in view, the grid restores its old offset exactly rather than
    // re-centring.
    EXPECT_EQ(cv.contentOffset(), CGPointMake(0, 250));

    // Paged far away in the single layout: the item comes back to the middle of the grid.
    switchTo(PhotoCollectionLayoutSingle, *centre, false);
    // Selects item 40, far below the item that was centred, as paging would, without animation.
    browser->selectItemAtIndexPath(Item(40), false, UICollectionViewScrollPositionCenteredHorizontally);
    switchTo(PhotoCollectionLayoutGrid, Item(40), false);
    const CGRect frame = frameInWindow(40);
    // The item's middle must lie within one point of the browser's vertical middle in window
    // coordinates.
    EXPECT_NEAR(CGRectGetMidY(frame), CGRectGetMidY(browser->convertRectToView(browser->bounds(), nullptr)), 1);
    EXPECT_EQ(browser->selectedIndexPath(), Item(40));
}

TEST_F(PhotoBrowserLayoutTest, ADragInTheSingleLayoutSettlesOnAPageAndPicksIt) {
    addPhotos(5);
    makeBrowser();
    switchTo(PhotoCollectionLayoutSingle, Item(0), false);
    std::vector<NSIndexPath> picked;
    browser->setSelectedBlock([&](const NSIndexPath& p) { picked.push_back(p); });
    const CGFloat width = browser->bounds().size.width;
    // A quarter-second drag from near the right edge to x = 60 along y = 300, about a page's width
    // leftward.
    ui->drag(width - 40, 300, 60, 300, 0.25);
    // Two seconds on the manual clock let the deceleration and paging snap end.
    ui->advance(2);
    settle();
    // The offset lands on exactly one page width, the start of page 1, not somewhere in between.
    EXPECT_EQ(browser->collectionView()->contentOffset().x, width);
    ASSERT_FALSE(picked.empty());
    // The selection block reports the page it settled on, and the last report is item 1.
    EXPECT_EQ(picked.back(), Item(1));
    EXPECT_EQ(browser->selectedIndexPath(), Item(1));
}

TEST_F(PhotoBrowserLayoutTest, ScreenshotsShowEachPhotosColourInItsCell) {
    const int count = 6;
    addPhotos(count);
    makeBrowser();
    // Makes the grid lay out its cells before their frames are read.
    browser->collectionView()->layoutIfNeeded();
    for (long i = 0; i < count; ++i) {
        const CGRect cell = frameInWindow(i);
        // The middle of the cell, away from the photo's corner marker.
        const CGRect middle = CGRectInset(cell, cell.size.width * 0.3, cell.size.height * 0.3);
        // Item i shows the photo imported at index count - 1 - i. Each channel may differ by up to
        // 20 after scaling and blending.
        ExpectNear(screenColour(middle), colourShownAt(i, count), "grid item " + std::to_string(i), 20);
    }
    switchTo(PhotoCollectionLayoutSingle, Item(2), false);
    // The single page's picture may arrive after the switch has ended, so this waits until the
    // cell for item 2 holds an image.
    ASSERT_TRUE(pump([&] {
        auto cell = std::dynamic_pointer_cast<PhotoCollectionViewCell>(
            browser->collectionView()->cellForItemAtIndexPath(Item(2)));
        return cell && cell->imageView()->image();
    }));
    settle();
    const CGRect screen = ui->window->bounds();
    // A strip in the screen's middle: 30% inset at each side, 40% at top and bottom.
    ExpectNear(screenColour(CGRectInset(screen, screen.size.width * 0.3, screen.size.height * 0.4)),
               colourShownAt(2, count), "single page", 20);
    EXPECT_TRUE(browser->selectedImage());
}

TEST_F(PhotoBrowserLayoutTest, APhotoFliesIntoAnOutsideViewAndBack) {
    addPhotos(3);
    makeBrowser();
    auto target = std::make_shared<ImageContentView>(CGRectMake(0, 100, 375, 375));
    ui->window->addSubview(target);
    // The same checks run twice: the photo flying out of the browser, then flying back in.
    for (bool back : {false, true}) {
        std::vector<std::string> order;
        bool sawFlyingImage = false;
        int completions = 0;
        auto transition = [&] { order.push_back("transition"); };
        auto imageTransition = [&](const std::shared_ptr<UIImageView>& view, AnimationCompletion done) {
            // Records whether a view with an image was handed over, then ends the flight at once
            // so the completion can run.
            sawFlyingImage = view && view->image();
            done(true);
        };
        auto start = [&] { order.push_back("start"); };
        auto completion = [&](bool) {
            order.push_back("completion");
            ++completions;
        };
        if (back) {
            // For the way back, the outside view first shows a picture of colour 2.
            target->setImage(photos::ImageFromBitmap(PlainPhoto(64, 48, ColourOf(2))));
            browser->animateToPhotoAtIndexPath(Item(0), target, ui->window, transition, imageTransition, start,
                                               completion);
        } else {
            browser->animatePhotoAtIndexPath(Item(0), target, ui->window, transition, imageTransition, start,
                                             completion);
        }
        ASSERT_TRUE(pump([&] { return completions > 0; })) << back;
        settle();
        EXPECT_EQ(completions, 1) << back;
        // The start block comes before the transition, and a single completion comes last.
        EXPECT_EQ(order, (std::vector<std::string>{"start", "transition", "completion"})) << back;
        EXPECT_TRUE(sawFlyingImage) << back;
        // Both views are fully opaque again afterwards, and no flying image view is kept.
        EXPECT_EQ(browser->alpha(), 1) << back;
        EXPECT_EQ(target->alpha(), 1) << back;
        EXPECT_FALSE(browser->transitioningImageView()) << back;
    }
}

// The page a person left in the single layout is the page they come back to, whatever reached
// the library meanwhile: never an empty page, and when the photo itself went, its neighbour.
TEST_F(PhotoBrowserLayoutTest, ThePageLeftInTheSingleLayoutShowsItsPhotoWhateverTheLibraryDidMeanwhile) {
    const int count = 5;
    // A colour no photo of the first five has, so the newcomer differs from all of them.
    const RGB arriving = ColourOf(count);
    struct Case {
        const char* what;
        bool away;  // the browser hidden with its cells slid away, as while the camera is shown
        // Changes the library after the page is left. `ids` are the local identifiers in display
        // order from before the change.
        std::function<void(PhotoBrowserLayoutTest&, const std::vector<std::string>& ids)> change;
        std::size_t countAfter;
        long left, expected;  // items of `ids`, the display order before: the page left, the one shown after
    };
    // Imports through the fixture, then polls so the browser's library notices the change.
    const auto importElsewhere = [arriving](PhotoBrowserLayoutTest& t, auto&) {
        t.import({t.plainPhoto("arriving.jpg", arriving)});
        t.library->pollForChanges();
    };
    const auto deleteElsewhere = [](long item) {
        return [item](PhotoBrowserLayoutTest& t, const std::vector<std::string>& ids) {
            NSErrorPtr error;
            // A second handle on the same library, standing for another program.
            auto other = PHPhotoLibrary::openAt(t.libraryPath, &error, {false, false});
            ASSERT_TRUE(other) << error->localizedFailureReason();
            // Deletes the photo that was at `item` in the old display order, then polls so this
            // library sees it.
            ASSERT_TRUE(other->performChangesAndWait(
                [&] { PHAssetChangeRequest::deleteAssets({t.asset(ids[std::size_t(item)])}); }, &error));
            t.library->pollForChanges();
        };
    };
    const auto takeAPhoto = [arriving](PhotoBrowserLayoutTest& t, auto&) {
        Answers<bool, NSErrorPtr> saved;
        // Saves through the browser itself, as the camera does, and waits for the save's answer,
        // which must report success.
        t.browser->saveNewAssetWithImage(photos::ImageFromBitmap(PlainPhoto(64, 48, arriving)), {}, saved.block());
        ASSERT_TRUE(t.pump([&] { return saved.count > 0; }));
        ASSERT_TRUE(std::get<0>(saved.last));
    };
    const Case cases[] = {
        {"a photo taken while the newest was left", true, takeAPhoto, count + 1, 0, 0},
        {"a photo taken meanwhile", true, takeAPhoto, count + 1, 2, 2},
        {"a photo imported by another program meanwhile", true, importElsewhere, count + 1, 2, 2},
        {"a newer photo deleted by another program meanwhile", true, deleteElsewhere(0), count - 1, 2, 2},
        {"the photo itself deleted by another program meanwhile: the next one at its place", true, deleteElsewhere(2),
         count - 1, 2, 3},
        {"the oldest photo, left, deleted by another program meanwhile: the one before it", true, deleteElsewhere(4),
         count - 1, 4, 3},
        {"a photo imported by another program while the page is shown", false, importElsewhere, count + 1, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case restarts the fixture so it begins from a fresh library and browser.
        TearDown();
        SetUp();
        addPhotos(count);
        makeBrowser();
        // The display order before any change, so `left` and `expected` index one fixed list.
        const std::vector<std::string> ids = shown();
        switchTo(PhotoCollectionLayoutSingle, Item(c.left), false);
        ASSERT_EQ(browser->selectedAsset()->localIdentifier(), ids[std::size_t(c.left)]);
        if (c.away) slideAway();
        c.change(*this, ids);
        // Waits until the browser holds the changed count before bringing it back.
        awaitCount(c.countAfter);
        if (c.away) comeBack();

        const std::string& expected = ids[std::size_t(c.expected)];
        ASSERT_TRUE(browser->selectedAsset());
        EXPECT_EQ(browser->selectedAsset()->localIdentifier(), expected);
        // The page on screen is the selected one, not just the selection in the model.
        EXPECT_EQ(browser->visibleIndexPath(), browser->selectedIndexPath());
        ASSERT_TRUE(pump([&] { return bool(browser->selectedImage()); })) << "the selected page has its picture";
        settle();
        const CGRect page = browser->collectionView()->convertRectToView(browser->collectionView()->bounds(), nullptr);
        // `expected` indexes the old order of `count` photos, so its colour comes from that count,
        // not from the new one.
        ExpectNear(screenColour(CGRectInset(page, page.size.width * 0.3, page.size.height * 0.3)),
                   colourShownAt(c.expected, count), "the page shown", 20);
    }
}

// The grid the person left comes back with every thumbnail in its place, also those whose
// cells went out of sight while the library changed and come back into it as the grid scrolls.
TEST_F(PhotoBrowserLayoutTest, TheGridLeftWhileTheLibraryChangesShowsEveryCellInItsPlaceAsItScrolls) {
    struct Case {
        const char* what;
        bool fromTheEnd;  // left scrolled to its end, else at its top
        std::function<void(PhotoBrowserLayoutTest&)> change;
    };
    const Case cases[] = {
        {"three photos imported by another program", false,
         [](PhotoBrowserLayoutTest& t) {
             // Bright, as every photo here, so that an empty place shows.
             t.import({t.plainPhoto("a.jpg", {250, 250, 250}), t.plainPhoto("b.jpg", {250, 120, 250}),
                       t.plainPhoto("c.jpg", {120, 250, 250})});
         }},
        {"four photos deleted by another program", true,
         [](PhotoBrowserLayoutTest& t) {
             NSErrorPtr error;
             auto other = PHPhotoLibrary::openAt(t.libraryPath, &error, {false, false});
             ASSERT_TRUE(other) << error->localizedFailureReason();
             ASSERT_TRUE(other->performChangesAndWait(
                 [&] {
                     PHAssetChangeRequest::deleteAssets({t.assetShown(0), t.assetShown(5), t.assetShown(9),
                                                         t.assetShown(long(t.browser->numberOfAssets()) - 1)});
                 },
                 &error));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        addPhotos(30);
        makeBrowser();
        auto& cv = *browser->collectionView();
        // The offset of the grid's bottom, taken before the change.
        const CGFloat end = cv.contentSize().height - cv.bounds().size.height;
        if (c.fromTheEnd) cv.setContentOffset(CGPointMake(0, end), false);
        settle();
        slideAway();
        const std::size_t before = browser->numberOfAssets();
        c.change(*this);
        // Polls so the browser's library sees the change made through the other handle or the
        // import.
        library->pollForChanges();
        // Waits for any change in count, since imports raise it and deletions lower it.
        ASSERT_TRUE(pump([&] { return browser->numberOfAssets() != before; }));
        settle();
        comeBack();
        // The bottom offset again, since the content height changed with the count.
        const CGFloat last = cv.contentSize().height - cv.bounds().size.height;
        // Checks the offset the grid came back at, then the top, the middle and the bottom, so
        // cells that were out of sight during the change are reached too.
        for (CGFloat y : {cv.contentOffset().y, CGFloat(0), last / 2, last}) {
            cv.setContentOffset(CGPointMake(0, y), false);
            cv.layoutIfNeeded();
            // A short step of the manual clock so the new cells are drawn before the screenshot.
            ui->advance(0.05);
            const CGImageRef screen = ui->screenshot();
            for (const NSIndexPath& item : cv.indexPathsForVisibleItems()) {
                const std::string what = "item " + std::to_string(item.item) + " at " + std::to_string(int(y));
                auto cell = cv.cellForItemAtIndexPath(item);
                // No cell may keep the slide or fade from slideAway.
                EXPECT_TRUE(CGAffineTransformIsIdentity(cell->transform())) << what;
                EXPECT_EQ(cell->alpha(), 1) << what;
                const CGRect frame = frameInWindow(item.item);
                // The cell sits where the layout puts its item.
                EXPECT_EQ(cell->convertRectToView(cell->bounds(), nullptr), frame) << what;
                // Every photo here has a channel of 200 or more; an empty place is dark.
                if (CGRectGetMinY(frame) >= 0 && CGRectGetMaxY(frame) <= ui->window->bounds().size.height) {
                    const CGRect middle = CGRectInset(frame, frame.size.width * 0.3, frame.size.height * 0.3);
                    const CGColor colour = meanColorInPoints(screen, middle, UIScreen::mainScreen().scale());
                    // A mean above 0.7 in some channel means the photo is drawn. An empty place
                    // stays below that.
                    EXPECT_GT(std::max({colour.r, colour.g, colour.b}), 0.7) << what << " shows its photo";
                }
            }
        }
    }
}
