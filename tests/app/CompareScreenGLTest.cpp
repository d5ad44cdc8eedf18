// The compare state of the main screen: in album editing on a real library, a compare shown
// again while the last one fades keeps its view; on the live camera, "Reset" shows once the
// entry has ended with the divider away from its start, whenever it was moved.
#include <gtest/gtest.h>

#include "ui/widgets/CompareView.h"
#include "library/browser/PhotoCollectionView.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"
#include "support/AppHarness.h"
#include "ui/widgets/TitleButtonView.h"

namespace {

CGPoint middleOf(UIView& view) {
    return view.convertPointToView({CGRectGetMidX(view.bounds()), CGRectGetMidY(view.bounds())}, nullptr);
}

class CompareScreenTest : public ::testing::Test {
protected:
    CompareScreenTest() {
        AppLaunch launch;
        launch.photos = 1;
        app = std::make_unique<AppHarness>(launch);
        app->advance(0.5);
        screen().animatePhotoCollectionView(true);
        app->advance(1);
        PhotoCollectionView& album = *screen().photoCollectionView();
        album.selectItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0), false,
                                    UICollectionViewScrollPositionCenteredHorizontally);
        screen().animatePhotoCollectionViewToAlbumEditing();
        for (int i = 0; i < 200 && !(album.isHidden() && screen().graphicsView()->unprocessedImage()); ++i)
            app->advance(0.1);
        app->advance(0.5);
    }
    AmbrelViewController& screen() { return app->controller(); }

    std::unique_ptr<AppHarness> app;
};

TEST_F(CompareScreenTest, CompareAgainWhileTheLastFadesKeepsTheNewView) {
    screen().animateCompareView(true);
    app->advance(1);
    auto first = screen().compareView();
    ASSERT_TRUE(first);
    screen().animateCompareView(false);
    app->advance(0.3);
    screen().animateCompareView(true);
    app->advance(1.5);
    ASSERT_TRUE(screen().compareView()) << "the second hide completion leaves the new view";
    EXPECT_NE(screen().compareView(), first);
    EXPECT_TRUE(screen().compareView()->superview());
    EXPECT_FALSE(first->superview());
    screen().animateCompareView(false);
    app->advance(1);
    EXPECT_FALSE(screen().compareView());
}

// Compare opened on the live camera through the bar, as a person opens it; its "Reset".
std::shared_ptr<TitleButtonView> OpenCompareOnTheCamera(AppHarness& app) {
    AmbrelViewController& screen = app.controller();
    app.tap(middleOf(*screen.expandCollapseView()));
    app.advance(1);
    auto compareButton = screen.navigationItem().rightBarButtonItem();
    if (!compareButton || !compareButton->customView()) return nullptr;
    app.tap(middleOf(*compareButton->customView()));
    if (!screen.compareView()) return nullptr;
    auto resetItem = screen.navigationItem().leftBarButtonItem();
    auto reset = resetItem ? std::dynamic_pointer_cast<TitleButtonView>(resetItem->customView()) : nullptr;
    return reset && reset->title() == "Reset" ? reset : nullptr;
}

TEST(CompareOnTheCameraTest, ResetStaysHiddenThroughTheEntrysTurnAndShowsOnceTheDividerMoves) {
    AppHarness app;
    auto reset = OpenCompareOnTheCamera(app);
    ASSERT_TRUE(reset);

    // The fade ends at 0.4 s, the turn's spring at 0.8 s: neither is a move of the divider.
    double now = 0;
    for (double at : {0.3, 0.6, 2.0}) {
        app.advance(at - now);
        now = at;
        EXPECT_EQ(reset->button().alpha(), 0) << "at " << at << " s";
    }
    app.drag({187, 300}, {60, 300});
    app.advance(0.5);
    EXPECT_EQ(reset->button().alpha(), 1) << "a dragged divider has something to reset";
}

// A divider dragged while the entry still turns is away from its start once the view has
// appeared: Reset shows then, where it waited for a later move that might never come.
TEST(CompareOnTheCameraTest, ADividerDraggedDuringTheEntryShowsResetOnceTheViewHasAppeared) {
    for (const double after : {0.0, 0.2, 0.5}) {
        SCOPED_TRACE(::testing::Message() << "a drag " << after << " s after the tap");
        AppHarness app;
        auto reset = OpenCompareOnTheCamera(app);
        ASSERT_TRUE(reset);
        if (after > 0) app.advance(after);
        const double resting = app.controller().compareView()->relativePosition();
        app.drag({187, 300}, {60, 300});
        app.advance(2);
        EXPECT_NE(app.controller().compareView()->relativePosition(), resting) << "the divider moved";
        EXPECT_EQ(reset->button().alpha(), 1) << "Reset shows";
    }
}

}  // namespace
