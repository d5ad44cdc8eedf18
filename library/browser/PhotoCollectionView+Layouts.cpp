// PhotoCollectionView: the grid and single layouts, the switch between them and the flights of
// a photo between its cell and the editing view.
#include <cmath>

#include "library/browser/PhotoCollectionView.h"
#include "library/browser/PhotoCollectionViewCell.h"
#include "model/DeviceUtility.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "ui/widgets/ImageContentView.h"

namespace {

struct GridMetrics {
    int columns;
    CGFloat spacing;
    CGFloat inset;  // on every side
};

// Phones: three columns 2 points apart, edge to edge. Pads: four columns, five in landscape,
// 20 points apart and from the edges.
GridMetrics gridMetrics() {
    // Any idiom other than pad gets the phone metrics. The pad's column count follows the status
    // bar orientation, so it is read again each time a grid layout is applied.
    if (UI_USER_INTERFACE_IDIOM() != UIUserInterfaceIdiom::Pad) return {3, 2, 0};
    const auto o = UIApplication::sharedApplication().statusBarOrientation();
    const bool landscape = o == UIInterfaceOrientation::LandscapeLeft || o == UIInterfaceOrientation::LandscapeRight;
    return {landscape ? 5 : 4, 20, 20};
}

// Converts points to pixels by the screen scale: 123×123 at scale 2 gives 246×246.
CGSize scaled(CGSize size) {
    const CGFloat scale = AppConstants::screenScale();
    return CGSizeMake(size.width * scale, size.height * scale);
}

}  // namespace

// The browser while it lives (null afterwards), for blocks that may outlive it.
std::function<std::shared_ptr<PhotoCollectionView>()> PhotoCollectionView::weakSelf() {
    // Holds the view only weakly. Each call locks the reference and casts the UIView back to the
    // browser, so a block that captures this keeps no strong reference.
    std::weak_ptr<UIView> weak = weak_from_this();
    return [weak] { return std::static_pointer_cast<PhotoCollectionView>(weak.lock()); };
}

// ---- The layouts ---------------------------------------------------------------------------

std::shared_ptr<UICollectionViewFlowLayout> PhotoCollectionView::photoCollectionGridLayout() {
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    applyPhotoCollectionGridLayout(*layout);
    return layout;
}

std::shared_ptr<UICollectionViewFlowLayout> PhotoCollectionView::photoCollectionSingleLayout() {
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    applyPhotoCollectionSingleLayout(*layout);
    return layout;
}

void PhotoCollectionView::applyPhotoCollectionGridLayout(UICollectionViewFlowLayout& layout) {
    const GridMetrics m = gridMetrics();
    // The width left after the gaps between columns and the two insets is split evenly and
    // floored, so a row never overflows. A 375-point phone gives (375 − 2·2 − 0)/3 = 123.67, so
    // 123; a 1024-point landscape pad gives (1024 − 4·20 − 40)/5 = 180.8, so 180. The leftover
    // fraction goes to the gaps, since spacing is only a minimum.
    const CGFloat side = std::floor((bounds().size.width - (m.columns - 1) * m.spacing - 2 * m.inset) / m.columns);
    layout.setScrollDirection(UICollectionViewScrollDirection::Vertical);
    layout.setItemSize(CGSizeMake(side, side));
    layout.setMinimumInteritemSpacing(m.spacing);
    layout.setMinimumLineSpacing(m.spacing);
    layout.setSectionInset(UIEdgeInsets{m.inset, m.inset, m.inset, m.inset});
    gridLayoutItemSize_ = scaled(CGSizeMake(side, side));
}

void PhotoCollectionView::applyPhotoCollectionSingleLayout(UICollectionViewFlowLayout& layout) {
    // Each page fills the collection view, which layoutToolbar shortens by the toolbar height in
    // this layout: 375×667 bounds with a 44-point toolbar give 375×623 items. Zero spacing and
    // insets let horizontal paging stop exactly on one item.
    const CGSize size =
        CGSizeMake(bounds().size.width, bounds().size.height - (toolbar_ ? toolbar_->frame().size.height : 0));
    layout.setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    layout.setItemSize(size);
    layout.setMinimumInteritemSpacing(0);
    layout.setMinimumLineSpacing(0);
    layout.setSectionInset(UIEdgeInsets{});
    singleLayoutItemSize_ = scaled(size);
}

void PhotoCollectionView::invalidatePhotoCollectionLayout() {
    // Only a flow layout is resized; any other installed layout is left untouched, toolbar
    // included.
    auto layout = std::dynamic_pointer_cast<UICollectionViewFlowLayout>(collectionView_->collectionViewLayout());
    if (!layout) return;
    layoutToolbar();
    if (photoCollectionLayout_ == PhotoCollectionLayoutSingle) {
        applyPhotoCollectionSingleLayout(*layout);
        layout->invalidateLayout();
        // After the page size changes, the paging offset no longer lines up with a page.
        // Reselecting with centred scrolling brings the current item back, but only while that
        // path still has an asset.
        if (assetAtIndexPath(selectedIndexPath()))
            collectionView_->selectItemAtIndexPath(selectedIndexPath(), false,
                                                   UICollectionViewScrollPositionCenteredHorizontally);
    } else {
        applyPhotoCollectionGridLayout(*layout);
        layout->invalidateLayout();
    }
}

void PhotoCollectionView::layoutToolbar() {
    // The toolbar shows only in the single layout, and then its height comes off the bottom of the
    // collection view. Without a toolbar, the collection view fills the bounds in both layouts.
    const bool single = photoCollectionLayout_ == PhotoCollectionLayoutSingle;
    CGRect frame = bounds();
    if (toolbar_) {
        toolbar_->setHidden(!single);
        if (single) frame.size.height -= toolbar_->frame().size.height;
    }
    collectionView_->setFrame(frame);
}

// ---- The switch ----------------------------------------------------------------------------

void PhotoCollectionView::setPhotoCollectionLayout(PhotoCollectionLayout layout, bool animated) {
    setPhotoCollectionLayout(layout, selectedIndexPath(), animated);
}

void PhotoCollectionView::setPhotoCollectionLayout(PhotoCollectionLayout layout, const NSIndexPath& requested,
                                                   bool animated, std::function<void(bool)> completion) {
    // Without animation, image transitions are switched off here and back on in the finished
    // block. The flight calls that block on its no-cell path too, so the two stay paired.
    if (!animated) AnimationUtility::animateImageTransitions(false);
    const PhotoCollectionLayout oldLayout = photoCollectionLayout_;
    // This must be stored before the transition runs, because layoutToolbar inside it reads the
    // field to set toolbar visibility and the frame.
    photoCollectionLayout_ = layout;
    auto newLayout =
        layout == PhotoCollectionLayoutSingle ? photoCollectionSingleLayout() : photoCollectionGridLayout();
    // Setting the present offset without animation stops any scroll still in motion, so the offset
    // saved next is where the view really rests.
    collectionView_->setContentOffset(collectionView_->contentOffset(), false);
    // Only leaving the grid records its offset. The transition restores it on the way back, so the
    // grid reopens where it was left.
    if (oldLayout == PhotoCollectionLayoutGrid) gridLayoutContentOffset_ = collectionView_->contentOffset();

    // An item that is not on screen cannot fly: the one under the centre does instead.
    NSIndexPath indexPath = requested;
    auto visible = collectionView_->indexPathsForVisibleItems();
    if (std::find(visible.begin(), visible.end(), indexPath) == visible.end())
        if (auto centre = visibleIndexPath()) indexPath = *centre;
    selectItemAtIndexPath(indexPath, false, UICollectionViewScrollPositionNone);

    auto self = weakSelf();
    auto transition = [self, layout, newLayout, indexPath] {
        auto view = self();
        if (!view) return;
        auto& cv = *view->collectionView_;
        view->layoutToolbar();
        cv.setPagingEnabled(layout == PhotoCollectionLayoutSingle);
        // An album emptied by deletes has no item to bring along: only the layout changes.
        const bool item = view->assetAtIndexPath(indexPath) != nullptr;
        // The layout swap, reload and scroll happen without animation: only the flying image
        // moves, while the collection view jumps to its end state underneath.
        UIView::performWithoutAnimation([&] {
            cv.setCollectionViewLayout(newLayout, false);
            cv.layoutIfNeeded();
            if (item) {
                // Reloading rebuilds the cell under the new layout before it is selected. In
                // single, the selection also scrolls that page to the centre.
                cv.reloadItemsAtIndexPaths({indexPath});
                cv.selectItemAtIndexPath(indexPath, false,
                                         layout == PhotoCollectionLayoutSingle
                                             ? UICollectionViewScrollPositionCenteredHorizontally
                                             : UICollectionViewScrollPositionNone);
            }
            if (layout == PhotoCollectionLayoutGrid) {
                cv.setContentOffset(view->gridLayoutContentOffset_, false);
                // An item left outside the restored view is brought to its middle.
                if (auto attributes = item ? cv.layoutAttributesForItemAtIndexPath(indexPath) : std::nullopt) {
                    const CGRect frame = cv.convertRectToView(attributes->frame, view.get());
                    // Outside means wholly below the visible height or wholly above the top. With
                    // a 600-point view and 123-point cells, y = 650 or y = −130 counts, while y =
                    // −100 is partly visible and stays.
                    if (frame.origin.y > cv.bounds().size.height || frame.origin.y < -frame.size.height)
                        cv.selectItemAtIndexPath(indexPath, false, UICollectionViewScrollPositionCenteredVertically);
                }
            }
            cv.layoutIfNeeded();
        });
        // The cell's decorators move to the browser's superview for the flight and go back to the
        // cell in the finished block.
        if (auto cell = view->photoCell(indexPath)) cell->showDecoratorsInView(view->superview());
    };
    // This is the rectangle the image lands on. In single it is the whole collection view; in grid
    // it is the item's new rect in browser coordinates. It is an empty rect once the browser or
    // the item is gone.
    auto frame = [self, layout, indexPath]() -> CGRect {
        auto view = self();
        if (!view) return CGRectZero;
        if (layout == PhotoCollectionLayoutSingle) return view->collectionView_->frame();
        auto attributes = view->collectionView_->layoutAttributesForItemAtIndexPath(indexPath);
        return attributes ? view->collectionView_->convertRectToView(attributes->frame, view.get()) : CGRectZero;
    };
    auto finished = [self, indexPath, animated, completion](bool done) {
        if (auto view = self())
            if (auto cell = view->photoCell(indexPath)) cell->showDecoratorsInView(cell.get());
        if (!animated) AnimationUtility::animateImageTransitions(true);
        if (completion) completion(done);
    };
    animatePhotoAtIndexPath(indexPath, oldLayout, contentModeForLayout(layout),
                            superview() ? superview()->shared_from_this() : nullptr, transition, nullptr, frame,
                            nullptr, finished);
}

// ---- Flights -------------------------------------------------------------------------------

void PhotoCollectionView::resetZoomScaleForImageView(const std::shared_ptr<ImageContentView>& view,
                                                     FlightCompletion completion) {
    // A missing image view counts as already reset: the completion runs at once with true, so
    // callers chain through the same path either way.
    if (!view) {
        if (completion) completion(true);
        return;
    }
    view->resetZoomScale(std::move(completion));
}

void PhotoCollectionView::animatePhotoAtIndexPath(const NSIndexPath& indexPath, PhotoCollectionLayout,
                                                  UIViewContentMode contentMode,
                                                  const std::shared_ptr<UIView>& container, Transition transition,
                                                  ImageTransition imageTransition,
                                                  AnimationUtility::FrameBlock transitionFrame, Transition start,
                                                  FlightCompletion completion) {
    auto cell = photoCell(indexPath);
    // The image flies in the given container, or in the browser when none is given; from is
    // measured in that host's coordinates.
    std::shared_ptr<UIView> host = container ? container : shared_from_this();
    if (!cell) {
        // Nothing to fly: the change happens at once.
        if (start) start();
        if (transition) transition();
        if (completion) completion(true);
        return;
    }
    auto self = weakSelf();
    const CGRect from = cell->convertRectToView(cell->bounds(), host.get());
    AnimationUtility::ImageFlight flight;
    flight.dissolveView = collectionView_;
    flight.start = [cell, start] {
        cell->setAlpha(0);
        if (start) start();
    };
    flight.transition = [cell, transition] {
        if (transition) transition();
        // The transition may reload or reselect the cell and show it again. Hiding it once more
        // without animation keeps it hidden until the flight's completion restores it.
        UIView::performWithoutAnimation([&] { cell->setAlpha(0); });
    };
    flight.imageTransition = [self, imageTransition](const std::shared_ptr<UIImageView>& imageView,
                                                     AnimationCompletion done) {
        // The image view in flight is published on the browser while the flight lasts and cleared
        // in the completion. With no image transition, this step reports done at once.
        if (auto view = self()) view->transitioningImageView_ = imageView;
        if (imageTransition) imageTransition(imageView, std::move(done));
        else if (done) done(true);
    };
    flight.completion = [self, cell, completion](bool finished) {
        if (auto view = self()) view->transitioningImageView_.reset();
        cell->setAlpha(1);
        if (completion) completion(finished);
    };
    AnimationUtility::animateImage(cell->imageView()->image(), from, cell->imageView()->contentMode(),
                                   std::move(transitionFrame), contentMode, host, std::move(flight));
}

void PhotoCollectionView::animatePhotoAtIndexPath(const NSIndexPath& indexPath,
                                                  const std::shared_ptr<ImageContentView>& imageView,
                                                  const std::shared_ptr<UIView>& container, Transition transition,
                                                  ImageTransition imageTransition, Transition start,
                                                  FlightCompletion completion) {
    auto self = weakSelf();
    auto cell = photoCell(indexPath);
    // Zoom on the cell's image is reset first, so the image leaving the cell is unzoomed. All else
    // waits for that completion and checks again that the browser still exists.
    resetZoomScaleForImageView(cell ? cell->imageView() : nullptr, [=](bool) {
        auto view = self();
        if (!view) return;
        view->animatePhotoAtIndexPath(
            indexPath, view->photoCollectionLayout_, imageView->contentMode(), container,
            [self, transition] {
                if (auto v = self()) v->setAlpha(0);
                if (transition) transition();
            },
            imageTransition, [imageView] { return imageView->frame(); },
            [self, imageView, indexPath, start] {
                if (start) start();
                // The destination stays hidden until the image arrives, and the cell's decorators
                // are removed for the flight. The completion restores both, along with the
                // browser's alpha.
                imageView->setAlpha(0);
                if (auto v = self())
                    if (auto c = v->photoCell(indexPath)) c->showDecoratorsInView(nullptr);
            },
            [self, imageView, indexPath, completion](bool finished) {
                if (auto v = self()) {
                    v->setAlpha(1);
                    if (auto c = v->photoCell(indexPath)) c->showDecoratorsInView(c.get());
                }
                imageView->setAlpha(1);
                if (completion) completion(finished);
            });
    });
}

void PhotoCollectionView::animateToPhotoAtIndexPath(const NSIndexPath& indexPath,
                                                    const std::shared_ptr<ImageContentView>& imageView,
                                                    const std::shared_ptr<UIView>& container, Transition transition,
                                                    ImageTransition imageTransition, Transition start,
                                                    FlightCompletion completion) {
    auto self = weakSelf();
    // The editing view's zoom is reset first, then the cell's. The cell is looked up again after
    // each reset, since the resets may complete later.
    resetZoomScaleForImageView(imageView, [=](bool) {
        auto view = self();
        if (!view) return;
        auto cell = view->photoCell(indexPath);
        resetZoomScaleForImageView(cell ? cell->imageView() : nullptr, [=](bool) {
            auto v = self();
            if (!v) return;
            auto target = v->photoCell(indexPath);
            if (!target) {
                if (start) start();
                if (transition) transition();
                if (completion) completion(true);
                return;
            }
            AnimationUtility::ImageFlight flight;
            // Here the whole browser dissolves, unlike the flight out of a cell, which dissolves
            // only the collection view.
            flight.dissolveView = v;
            flight.start = [self, imageView, start] {
                imageView->setAlpha(0);
                if (auto p = self()) p->setAlpha(0);
                if (start) start();
            };
            flight.transition = [self, target, transition] {
                auto p = self();
                if (p) p->setAlpha(1);
                if (transition) transition();
                if (p) target->showDecoratorsInView(p->superview());
            };
            flight.imageTransition = imageTransition;
            flight.completion = [target, imageView, completion](bool finished) {
                // The caller's completion runs before the editing image reappears and the
                // decorators return to the cell.
                if (completion) completion(finished);
                imageView->setAlpha(1);
                target->showDecoratorsInView(target.get());
            };
            AnimationUtility::animateImageContentView(imageView, target->imageView(), container, std::move(flight));
        });
    });
}
