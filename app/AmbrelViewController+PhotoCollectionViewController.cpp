// The album on the main screen: the photo collection (the camera saves through it and the album
// button shows its newest picture) with its toolbar and the album list, made once at the end of
// start-up and only hidden afterwards; coming in from the camera and going
// back, grid and single photo with their titles, and album editing entered with the editing
// state and crop stored with the photo and left again. Also the edit's ways out: saved in
// place or as a copy, exported, shared or reverted.
#include <cstdio>
#include <ctime>
#include <iostream>

#include "app/AmbrelViewController.h"
#include "app/controls/CollectionView.h"
#include "engine/view/ImageData.h"
#include "library/albums/PhotoGroupCollectionView.h"
#include "library/browser/PhotoCollectionView.h"
#include "library/saving/ErrorUtility.h"
#include "library/sharing/ShareController.h"
#include "model/AmbrelAppSettings.h"
#include "model/DeviceUtility.h"
#include "model/State.h"
#include "model/Type.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSLocalizedString.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "screens/crop/CropView.h"
#include "ui/animation/AnimationUtility.h"
#include "ui/foundation/UIAlertView+BlockUtility.h"
#include "ui/appearance/AppAppearance.h"
#include "ui/widgets/AmbrelActivityView.h"
#include "ui/widgets/ImageButtonView.h"

namespace {

// The toolbar's height; the toolbar is also placed this far above the bottom of the main view, so
// its lower edge meets the main view's lower edge.
constexpr CGFloat kToolbarHeight = 44;
// The toolbar's items: Share, a space, Edit, a space, the bin.
constexpr std::size_t kToolbarEditItem = 2;
constexpr CGFloat kEditTitleSize = 15;
constexpr double kAlbumSlideDuration = 0.4;
// Each visible cell starts kCellDelayStep after the one before, each with the same spring. For
// example, with 20 visible cells the first starts at 0.01 s and the last at 0.2 s, so the whole
// row of cells settles at 0.6 s.
constexpr double kCellDelayStep = 0.01, kCellDuration = 0.4, kCellDamping = 0.8, kCellVelocity = 1.0;
// The album list fades over kGroupFadeDuration while the photo view zooms over kGroupZoomDuration,
// down to a tenth of its size at the album's cell.
constexpr double kGroupFadeDuration = 0.4, kGroupZoomDuration = 0.6, kGroupZoomScale = 0.1;
constexpr double kImageTransitionDuration = 0.2;
// The pause between opening the expand/collapse view and starting the album-editing transition.
constexpr double kBounceDelay = 0.1;
// The indicator is on screen before the main thread renders.
constexpr double kIndicatorLead = 0.01;
// The date line over the time line in a single photo's title, with kTitleGap points between them.
constexpr CGFloat kDateTitleSize = 13, kTimeTitleSize = 10, kTitleGap = 4;
// The camera button's image is inset by this amount on all four sides.
constexpr CGFloat kCameraItemInset = 7;

// Converts seconds to nanoseconds for dispatch_time and runs the block on the main queue. For
// example, 0.1 s becomes 100,000,000 ns; any fraction of a nanosecond is dropped.
void afterDelay(double seconds, std::function<void()> block) {
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(seconds * NSEC_PER_SEC)),
                   dispatch_get_main_queue(), std::move(block));
}

// dispatch_async always queues the block, so it runs on a later turn of the main queue, never
// inline, even when called from the main thread.
void onMain(std::function<void()> block) { dispatch_async(dispatch_get_main_queue(), std::move(block)); }

// Deferred work (animation ends, the library's answers) runs only while the screen lives.
template <typename Block>
auto whileAlive(std::weak_ptr<UIViewController> weak, Block block) {
    // The check is made each time the wrapper is called, not when it is made. It forwards any
    // arguments, so it wraps animation completions as well as plain blocks. When the screen is
    // gone, nothing runs.
    return [weak, block = std::move(block)](auto&&... args) mutable {
        if (!weak.expired()) block(std::forward<decltype(args)>(args)...);
    };
}

// What the album says of a library it can show but not write to: the cause, what that means,
// and the system's reason.
std::string unwritableMessage(const NSError& error) {
    // Only the not-enough-space code gets the sentence about freeing space; any other write
    // failure gets the general one.
    const bool full = error.code() == photos::kPhotosErrorNotEnoughSpace;
    // Built in order: the system's description, then the app's sentence, then the localized
    // delimiter, then the failure reason.
    return error.localizedDescription() + " Its photos are shown, but no photo can be taken, saved or deleted " +
           (full ? "until space is freed on that disk." : "while the library cannot be written.") +
           NSLocalizedString("ErrorDelimiterKey") + error.localizedFailureReason();
}

}  // namespace

// ---- Titles ---------------------------------------------------------------------------------

// English, in local time: "Today", "Yesterday", else the long date; the time short.
std::string AmbrelViewController::relativeDateTitle(double seconds, std::time_t now) {
    // Fractions of a second are dropped before the conversion to local time.
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm day{}, today{};
    localtime_r(&when, &day);
    localtime_r(&now, &today);
    // Yesterday is today's calendar fields with the day taken back by one. mktime normalizes them
    // and recomputes tm_yday and tm_year. For example, the first of January becomes the last day
    // of the previous year, so the year check in same still matches.
    std::tm yesterday = today;
    yesterday.tm_mday -= 1;
    // -1 lets mktime work out daylight saving for the new day, rather than carrying today's flag
    // over.
    yesterday.tm_isdst = -1;
    std::mktime(&yesterday);
    // Both the year and the day of the year are compared, so a photo from exactly one year ago is
    // not called "Today".
    auto same = [&day](const std::tm& other) { return day.tm_year == other.tm_year && day.tm_yday == other.tm_yday; };
    if (same(today)) return "Today";
    if (same(yesterday)) return "Yesterday";
    // Month names are English whatever the locale, as the comment on relativeDateTitle states.
    static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    // For example, tm_mon 2 and tm_mday 5 give "March 5, " followed by tm_year plus 1900.
    return std::string(kMonths[day.tm_mon]) + " " + std::to_string(day.tm_mday) + ", " +
           std::to_string(day.tm_year + 1900);
}

std::string AmbrelViewController::shortTimeTitle(double seconds) {
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm time{};
    localtime_r(&when, &time);
    // A 12-hour clock: tm_hour 0 gives 12 AM, 12 gives 12 PM, and 13 gives 1 PM.
    const int hour = time.tm_hour % 12 == 0 ? 12 : time.tm_hour % 12;
    // The longest text, such as "12:59 PM", is 8 characters plus the terminator, which fits in 16.
    char text[16];
    // Minutes are padded to two digits, so nine hours and five minutes reads "9:05 AM".
    std::snprintf(text, sizeof text, "%d:%02d %s", hour, time.tm_min, time.tm_hour < 12 ? "AM" : "PM");
    return text;
}

// Every layout other than single labels the back button "Albums", since there it opens the album
// list. A single photo labels it with its album's name, or "All Photos" when that name is empty or
// no collection view exists yet.
std::string AmbrelViewController::titleForLeftBarButtonWithLayout(int layout) const {
    if (layout != PhotoCollectionLayoutSingle) return "Albums";
    const std::string album = photoCollectionView_ ? photoCollectionView_->assetGroupName() : std::string();
    return album.empty() ? "All Photos" : album;
}

// A single photo is headed by its date and time; every other layout is headed by the album's name.
std::shared_ptr<UIView> AmbrelViewController::titleViewForPhotoCollectionWithLayout(int layout) {
    if (layout == PhotoCollectionLayoutSingle) return titleViewForSelectedAsset();
    return AppAppearance::titleViewWithString(photoCollectionView_->assetGroupName());
}

std::shared_ptr<UIView> AmbrelViewController::titleViewForSelectedAsset() {
    // With no date for the selection, both labels get empty text, and the container still has both
    // line heights and the gap.
    const std::optional<double> date =
        photoCollectionView_->dateForIndexPath(photoCollectionView_->selectedIndexPath());
    // Builds a clear label in the app's title font and colour, sized to fit its text.
    auto label = [](const std::string& text, CGFloat size) {
        auto view = std::make_shared<UILabel>();
        view->setText(text);
        view->setFont(AppAppearance::defaultFontOfSize(size));
        view->setTextColor(AppAppearance::defaultTitleColor());
        view->setBackgroundColor(UIColor::clearColor());
        view->sizeToFit();
        return view;
    };
    auto dateLabel = label(date ? relativeDateTitle(*date, std::time(nullptr)) : "", kDateTitleSize);
    auto timeLabel = label(date ? shortTimeTitle(*date) : "", kTimeTitleSize);
    const CGSize dateSize = dateLabel->frame().size, timeSize = timeLabel->frame().size;
    // The container is as wide as the wider label, and each label is centred in it. For example, a
    // date 80 by 16 and a time 50 by 12 give a container 80 by 32, with the time at x 15 and y 20.
    const CGFloat width = std::max(dateSize.width, timeSize.width);
    auto container = std::make_shared<UIView>(CGRectMake(0, 0, width, dateSize.height + timeSize.height + kTitleGap));
    dateLabel->setFrame(CGRectMake((width - dateSize.width) / 2, 0, dateSize.width, dateSize.height));
    timeLabel->setFrame(
        CGRectMake((width - timeSize.width) / 2, dateSize.height + kTitleGap, timeSize.width, timeSize.height));
    container->addSubview(dateLabel);
    container->addSubview(timeLabel);
    return container;
}

void AmbrelViewController::photoCollectionSelectionChanged(const NSIndexPath& indexPath) {
    // Share and Edit act on a photo, the bin on one the library lets go: an album emptied by
    // deletes offers none of them.
    if (photoCollectionToolbar_ && !photoCollectionToolbar_->items().empty()) {
        const auto& items = photoCollectionToolbar_->items();
        // Share and Edit are enabled only when an asset exists at the index path.
        const bool photo = photoCollectionView_->assetAtIndexPath(indexPath) != nullptr;
        items.front()->setEnabled(photo);
        // Edit is a custom view at index 2. If that view is not a ButtonView, its state is left as
        // it was.
        if (auto edit = std::dynamic_pointer_cast<ButtonView>(items[kToolbarEditItem]->customView()))
            edit->setEnabled(photo);
        // The bin asks the collection view separately, so a photo can be shareable yet not
        // deletable.
        items.back()->setEnabled(photoCollectionView_->deletableAtIndexPath(indexPath));
    }
    // One photo shown: its date heads the screen, also when a delete brought the next one.
    // Not while the album list, album editing or the camera has the bar.
    const bool listShown = photoGroupCollectionView_ && !photoGroupCollectionView_->isHidden();
    // The title is replaced only when albumEditing_ is set, the collection is visible, the album
    // list is hidden and the layout is single; in every other case the bar keeps its title.
    if (!albumEditing_ || photoCollectionView_->isHidden() || listShown ||
        photoCollectionView_->photoCollectionLayout() != PhotoCollectionLayoutSingle)
        return;
    navigationItem().setTitleView(titleViewForSelectedAsset());
}

// ---- Set-up ---------------------------------------------------------------------------------

void AmbrelViewController::initializePhotoCollectionView() {
    // Runs once; later calls keep the views already made.
    if (photoCollectionView_) return;
    // Turns on the cross-dissolve in transitionImageView for the photo-to-editor hand-over.
    animateImageViewTransitions_ = true;
    UIView& main = *view();
    const CGRect bounds = main.bounds();

    auto photos = std::make_shared<PhotoCollectionView>(bounds);
    photos->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Tapping a photo in the grid opens it in the single layout at that index path.
    photos->setSelectedBlock([this](const NSIndexPath& indexPath) {
        animatePhotoCollectionViewLayout(PhotoCollectionLayoutSingle, indexPath);
    });
    // Each change of selection refreshes the toolbar's enabled states and, in the single layout,
    // the title.
    photos->setSelectedChangedBlock(
        [this](const NSIndexPath& indexPath) { photoCollectionSelectionChanged(indexPath); });
    // The collection starts on the saved-photos group until an album is picked from the list.
    photos->setPhotoCollectionAssetsSavedPhotosGroup();
    photoCollectionView_ = photos;
    // What opening the library had to do to it (an index made anew, photos taken back in) is
    // said once, when the library first opens; the library forgets it only once the person has
    // dismissed the alert, so a start stopped before then says it again.
    // A library that can be read but not written shows its photos, and says why nothing can be
    // saved in it; one that cannot be opened says why.
    NSErrorPtr failure;
    // On success, failure is not read. When the library is missing and failure is also empty, no
    // alert is shown.
    if (auto library = PHPhotoLibrary::sharedPhotoLibrary(&failure)) {
        std::string said;
        // Each notice is written to standard error and also joined into one alert text, with blank
        // lines between notices.
        for (const auto& notice : library->store().sweepReport().notices()) {
            std::fprintf(stderr, "tavorin: %s\n", notice.c_str());
            said += (said.empty() ? "" : "\n\n") + notice;
        }
        // A library that opened but cannot be written adds its explanation after any notices, so
        // one alert carries both.
        if (NSErrorPtr unwritable = library->store().unwritable()) {
            std::fprintf(stderr, "tavorin: %s\n", photos::ErrorLine(*unwritable).c_str());
            said += (said.empty() ? "" : "\n\n") + unwritableMessage(*unwritable);
        }
        // On the next turn: during start-up there is no window to show it in yet.
        if (!said.empty())
            dispatch_async(dispatch_get_main_queue(), [said, library] {
                // The alert offers only OK; its block runs when the alert is dismissed.
                auto alert =
                    UIAlertView::alertView(NSLocalizedString("Photo Library"), said, nullptr, NSLocalizedString("OK"));
                // The library is captured so it lives until the alert is dismissed. Only then are
                // its notices marked as delivered, so a start cut short before that shows them
                // again.
                BlockUtility::setBlock(*alert, [library](UIAlertView&, int) { library->store().noticesDelivered(); });
                alert->show();
            });
    } else if (failure) {
        // An alert for a library that could not be opened has no block, since there are no notices
        // to mark.
        dispatch_async(dispatch_get_main_queue(), [failure] {
            UIAlertView::alertView(NSLocalizedString("Photo Library"),
                                   failure->localizedDescription() + NSLocalizedString("ErrorDelimiterKey") +
                                       failure->localizedFailureReason(),
                                   nullptr, NSLocalizedString("OK"))
                ->show();
        });
    }

    // The album list is exactly the main view's size.
    auto groups = std::make_shared<PhotoGroupCollectionView>(CGRectMake(0, 0, bounds.size.width, bounds.size.height));
    groups->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Centred on the photo view's horizontal centre, keeping its own vertical centre; both views
    // start at the main view's origin.
    groups->setCenter(CGPointMake(photos->center().x, groups->center().y));
    // Picking an album switches the collection to it and closes the list.
    groups->setSelectedBlock([this](const std::shared_ptr<PHAssetCollection>& collection) {
        photoCollectionView_->setPhotoCollectionAssetsGroup(collection);
        animatePhotoGroupCollectionView(false);
    });
    photoGroupCollectionView_ = groups;

    // Sits flush against the bottom of the main view.
    auto toolbar = std::make_shared<UIToolbar>(
        CGRectMake(0, bounds.size.height - kToolbarHeight, bounds.size.width, kToolbarHeight));
    // A flexible width and top margin keep the toolbar on the bottom edge when the main view
    // resizes.
    toolbar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    AppAppearance::setToolbar(*toolbar, AppAppearance::defaultPhotoCollectionToolbarColor(), true);
    auto edit = std::make_shared<TitleButtonView>("Edit");
    edit->setTitleSize(kEditTitleSize);
    edit->setBlock([this] { animatePhotoCollectionViewToAlbumEditing(); });
    // The toolbar owns its items and their actions, so the Share action captures the toolbar
    // weakly rather than holding it from inside itself.
    std::weak_ptr<UIToolbar> weakToolbar = toolbar;
    toolbar->setItems({
        UIBarButtonItem::itemWithSystemItem(
            UIBarButtonSystemItem::Action,
            [this, weakToolbar](UIBarButtonItem&) {
                // Shares the full-resolution picture of the current selection. Nothing happens
                // when no picture comes back or the toolbar has gone.
                auto bar = weakToolbar.lock();
                const NSIndexPath selected = photoCollectionView_->selectedIndexPath();
                UIImagePtr image = photoCollectionView_->fullResolutionImageForIndexPath(selected);
                if (!image || !bar) return;
                // The share sheet is anchored on the Share item. Missing metadata is replaced by
                // an empty Metadata value.
                ShareController::presentShareController(
                    *this, bar->items().front(), image,
                    photoCollectionView_->metadataForForIndexPath(selected).value_or(PhotoCollectionView::Metadata{}),
                    photoCollectionView_->dateForIndexPath(selected));
            }),
        UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItem::FlexibleSpace),
        UIBarButtonItem::itemWithCustomView(edit),
        UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItem::FlexibleSpace),
        UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItem::Trash,
                                            [this](UIBarButtonItem&) { deleteSelectedPhoto(); }),
    });
    // Kept so photoCollectionSelectionChanged can enable and disable the items by position.
    photoCollectionToolbar_ = toolbar;
    photos->setToolbar(toolbar);

    // The list is added first, so the photo view lies in front of it. Both stay hidden until
    // animatePhotoCollectionView and animatePhotoGroupCollectionView show them.
    main.addSubview(groups);
    main.addSubview(photos);
    groups->setHidden(true);
    photos->setHidden(true);
}

// ---- Entering and leaving -------------------------------------------------------------------

void AmbrelViewController::animatePhotoCollectionView(bool show) {
    // Does nothing before initializePhotoCollectionView has run.
    if (!photoCollectionView_) return;
    StateController& states = StateController::sharedInstance();
    if (show) {
        // Marks the camera's state, so leaving can pop back to exactly this state.
        states.pushNamedState(kCameraState);
        animateNavigationItemForPhotoCollectionView();
        setPhotoCollectionViewShowing(true);
        photoCollectionView_->setHidden(false);
    } else {
        // On leaving, the mode selection and the camera state come back before the bar returns to
        // the camera's, and album editing is switched off.
        selectModeTypeSelection();
        states.popToNamedState(kCameraState, false);
        resetTypeSelectionCategories();
        animateNavigationItemForCameraView();
        setPhotoCollectionViewShowing(false);
        setAlbumEditing(false);
    }
    animateTransitionToAlbumView(show);
    // The whole collection view fades and moves by its own width from the right when shown, and
    // back there when hidden.
    AnimationUtility::animateView(
        photoCollectionView_, AnimationUtility::fadeAndTransform(
                                  CGAffineTransformMakeTranslation(photoCollectionView_->frame().size.width, 0), show,
                                  kAlbumSlideDuration, false));
    // On devices where hasAXGPU is false, the camera is turned off while the album shows.
    if (show && !DeviceUtility::hasAXGPU()) animateCameraEnabled(false);
    // Album editing is switched on only once the cells have arrived. On hiding, the view is hidden
    // only after the cells have left, so they are seen going.
    animatePhotoCollectionViewObjects(show, whileAlive(weak_from_this(), [this, show](bool) {
                                          if (show) setAlbumEditing(true);
                                          else photoCollectionView_->setHidden(true);
                                      }));
}

void AmbrelViewController::animatePhotoCollectionViewObjects(bool show, BoolBlock completion) {
    const auto& grid = photoCollectionView_->collectionView();
    // Off-screen means one grid width to the right; showing runs from there to identity, and
    // hiding runs the other way.
    const CGAffineTransform far = CGAffineTransformMakeTranslation(grid->frame().size.width, 0);
    const CGAffineTransform start = show ? far : CGAffineTransformIdentity;
    const CGAffineTransform end = show ? CGAffineTransformIdentity : far;
    std::vector<std::shared_ptr<UICollectionViewCell>> cells;
    for (const NSIndexPath& indexPath : grid->indexPathsForVisibleItems())
        if (auto cell = grid->cellForItemAtIndexPath(indexPath)) cells.push_back(cell);
    // With no visible cells nothing animates, and the completion runs at once with true.
    if (cells.empty()) {
        if (completion) completion(true);
        return;
    }
    // A counter shared by all the cells' completions: the caller's completion runs once, when the
    // last animation ends, with that animation's finished flag. For example, with 3 cells it runs
    // on the third callback.
    auto count = std::make_shared<std::size_t>(0);
    double delay = 0;
    for (const auto& cell : cells) {
        // Each cell is put at its starting place and opacity before its animation starts.
        cell->setTransform(start);
        cell->setAlpha(show ? 0 : 1);
        delay += kCellDelayStep;
        const std::size_t total = cells.size();
        UIView::animateWithDuration(
            kCellDuration, delay, kCellDamping, kCellVelocity, 0,
            [cell, end, show] {
                cell->setTransform(end);
                cell->setAlpha(show ? 1 : 0);
            },
            [count, total, completion](bool finished) {
                if (++*count == total && completion) completion(finished);
            });
    }
}

// A showing collection gets the collection's toolbar colour for the bar; otherwise the bar returns
// to the default toolbar colour.
void AmbrelViewController::setPhotoCollectionViewShowing(bool showing) {
    AppAppearance::setNavigationBar(
        *this, showing ? AppAppearance::defaultPhotoCollectionToolbarColor() : AppAppearance::defaultToolbarColor(),
        showing);
}

// Builds fresh bar items each time: a camera button that leaves the album on the right, and a back
// button titled for the current layout on the left.
void AmbrelViewController::animateNavigationItemForPhotoCollectionView() {
    const int layout = photoCollectionView_->photoCollectionLayout();
    auto camera = std::make_shared<ImageButtonView>(
        UIImage::imageNamed("camera"),
        UIEdgeInsetsMake(kCameraItemInset, kCameraItemInset, kCameraItemInset, kCameraItemInset));
    camera->setBlock([this] { animatePhotoCollectionView(false); });
    auto back = std::make_shared<TitleButtonView>(titleForLeftBarButtonWithLayout(layout));
    // In the grid, the back button opens the album list, or closes it when it is already showing.
    // In the single layout, it returns to the grid at the selected photo.
    back->setBlock([this] {
        if (photoCollectionView_->photoCollectionLayout() == PhotoCollectionLayoutGrid)
            animatePhotoGroupCollectionView(photoGroupCollectionView_->isHidden());
        else animatePhotoCollectionViewLayout(PhotoCollectionLayoutGrid, photoCollectionView_->selectedIndexPath());
    });
    // Kept so that the album list can hide these items and a layout change can retitle the back
    // button.
    leftItemView_ = back;
    rightItemView_ = camera;
    UINavigationItem& item = navigationItem();
    item.setLeftBarButtonItem(UIBarButtonItem::itemWithCustomView(back), true);
    item.setRightBarButtonItem(UIBarButtonItem::itemWithCustomView(camera), true);
    item.setTitleView(titleViewForPhotoCollectionWithLayout(layout));
}

void AmbrelViewController::animatePhotoCollectionViewLayout(int layout, const NSIndexPath& indexPath, bool animated,
                                                            std::function<void(bool finished)> completion) {
    // The back button's title changes only with the layout. An unchanged layout calls the
    // completion at once with true; the title view is refreshed either way.
    if (layout != photoCollectionView_->photoCollectionLayout()) {
        if (auto back = std::dynamic_pointer_cast<TitleButtonView>(leftItemView_))
            back->setTitle(titleForLeftBarButtonWithLayout(layout));
        photoCollectionView_->setPhotoCollectionLayout(static_cast<PhotoCollectionLayout>(layout), indexPath, animated,
                                                       std::move(completion));
    } else if (completion) {
        completion(true);
    }
    navigationItem().setTitleView(titleViewForPhotoCollectionWithLayout(layout));
}

void AmbrelViewController::animatePhotoGroupCollectionView(bool show) {
    // The bar's buttons are hidden while the album list is up, and shown again when it closes.
    for (const auto& item : {leftItemView_, rightItemView_})
        if (item) item->setHidden(show);
    navigationItem().setTitleView(
        show ? AppAppearance::titleViewWithString("Albums")
             : titleViewForPhotoCollectionWithLayout(photoCollectionView_->photoCollectionLayout()));
    // The list is unhidden before the fade starts. Hiding it waits for the animation's end, so it
    // fades out rather than vanishing.
    if (show) photoGroupCollectionView_->setHidden(false);

    // With no current album, the zoom heads toward the rectangle CGRectZero, whose centre is the
    // origin.
    CGRect cell = CGRectZero;
    if (const auto& group = photoCollectionView_->assetsGroup())
        cell = photoGroupCollectionView_->rectForAssetGroup(*group);
    const CGRect bounds = photoCollectionView_->bounds();
    // The translation is given before scaling, so it is divided by the scale to land the photo
    // view's centre on the cell's centre. For example, with bounds 320 by 480 and a cell centred
    // at 60,100, it is -1000 and -1400, which moves the view by -100 and -140 on screen.
    const CGAffineTransform zoom =
        CGAffineTransformTranslate(CGAffineTransformMakeScale(kGroupZoomScale, kGroupZoomScale),
                                   (CGRectGetMidX(cell) - CGRectGetMidX(bounds)) / kGroupZoomScale,
                                   (CGRectGetMidY(cell) - CGRectGetMidY(bounds)) / kGroupZoomScale);

    // Touches are ignored until the zoom's completion ends the ignoring, so no tap lands
    // mid-transition.
    UIApplication::sharedApplication().beginIgnoringInteractionEvents();
    // The list starts fully transparent so its fade-in is seen.
    if (show) photoGroupCollectionView_->setAlpha(0);
    auto groups = photoGroupCollectionView_;
    auto photos = photoCollectionView_;
    UIView::animateWithDuration(kGroupFadeDuration, [groups, photos, show] {
        groups->setAlpha(show ? 1 : 0);
        photos->setAlpha(show ? 0 : 1);
    });
    AnimationUtility::animateView(photos, AnimationUtility::fadeAndTransform(zoom, !show, kGroupZoomDuration, false),
                                  [groups, photos, show](bool) {
                                      // The transform goes back to identity so later layouts and
                                      // slides start from the view's own frame.
                                      photos->setTransform(CGAffineTransformIdentity);
                                      UIApplication::sharedApplication().endIgnoringInteractionEvents();
                                      if (!show) groups->setHidden(true);
                                  });
}

// ---- Album editing --------------------------------------------------------------------------

void AmbrelViewController::animatePhotoCollectionViewToAlbumEditing() {
    const NSIndexPath indexPath = photoCollectionView_->selectedIndexPath();
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // The entry settles when the photo has landed and the controls have bounced in.
    ++albumEditTransitions_;
    // Two steps must call stepDone; the second call lowers the counter.
    auto steps = std::make_shared<int>(2);
    std::function<void()> stepDone = whileAlive(weak, [this, steps] {
        if (--*steps == 0) --albumEditTransitions_;
    });
    photoCollectionView_->beginEditingAssetAtIndexPath(
        indexPath, [this, weak, indexPath, stepDone](UIImagePtr image, std::optional<std::string> data) {
            if (weak.expired()) return;
            // Without a picture there is nothing to edit: the album stays and the input goes.
            if (!image) {
                // Editing is cancelled so the asset is not left marked as being edited.
                photoCollectionView_->cancelEditingForAssetIndexPath(indexPath);
                --albumEditTransitions_;
                return;
            }
            auto photos = photoCollectionView_;
            // The selected photo is animated from its cell into graphicsView_ within the main
            // view; the blocks given here then set up the bar and bounce, restore the editing
            // state, and hide the album when the animation ends.
            photos->animatePhotoAtIndexPath(
                indexPath, graphicsView_, view(),
                whileAlive(weak,
                           [this, stepDone] {
                               setPhotoCollectionViewShowing(false);
                               animateNavigationItemForAlbumEditView();
                               animateExpandCollapseViewWithBounce(stepDone);
                           }),
                [this, weak, image, data](const std::shared_ptr<UIImageView>& imageView,
                                          std::function<void(bool)> done) {
                    // When the screen has gone, the animation is told it did not finish, and no
                    // state is restored.
                    if (weak.expired()) return done(false);
                    selectModeTypeSelection();
                    std::string unreadable;
                    // Stored data is parsed into a state; unreadable data gives none, and
                    // unreadable receives the reason.
                    albumEditAssetState_ = data ? State::stateFromData(*data, &unreadable) : std::nullopt;
                    // The photo itself is fine; only its stored settings are lost, so it opens
                    // at the default ones, and the person hears why.
                    if (data && !albumEditAssetState_)
                        std::cerr << "tavorin: the photo's stored editing settings could not be read (" << unreadable
                                  << "); it opens with the default settings\n";
                    // The photo's own state is restored; without one, the default named state is
                    // popped to instead.
                    if (albumEditAssetState_) albumEditAssetState_->restore(false);
                    else StateController::sharedInstance().popToNamedState(kNamedStateDefault, true);
                    resetTypeSelectionCategories();
                    // Taken after the restore and the category reset, so it records what the photo
                    // opened with.
                    albumEditBeginState_ = State::currentState();
                    animateAlbumEditViewForAlbumEditAssetState();
                    // done is passed on only when it was given, with the cross-dissolve's finished
                    // flag.
                    transitionImageViewToAlbumEditing(imageView, image, [done](bool finished) {
                        if (done) done(finished);
                    });
                },
                nullptr,
                [photos, stepDone](bool) {
                    // The album view is hidden once the photo has landed, and that counts as one
                    // of the two steps.
                    photos->setHidden(true);
                    stepDone();
                });
        });
}

void AmbrelViewController::animateExpandCollapseViewWithBounce(std::function<void()> settled) {
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // Deferred to the next main-queue turn; nothing happens if the screen goes first.
    onMain(whileAlive(weak, [this, weak, settled] {
        expandCollapseView_->toggleExpanded();
        UIView& main = *view();
        for (const auto& front :
             {std::static_pointer_cast<UIView>(circularProgressView_), std::static_pointer_cast<UIView>(slideView_),
              std::static_pointer_cast<UIView>(collectionView_)})
            if (front && front->superview()) main.bringSubviewToFront(front.get());
        // After kBounceDelay, the album-editing transition starts and settled runs, which counts
        // as the second step of the entry.
        afterDelay(kBounceDelay, whileAlive(weak, [this, settled] {
                       animateTransitionToAlbumEditingView(true);
                       if (settled) settled();
                   }));
    }));
}

void AmbrelViewController::transitionImageViewToAlbumEditing(const std::shared_ptr<UIImageView>& imageView,
                                                             const UIImagePtr& image, ImageViewCompletion completion) {
    graphicsView_->setImage(image);
    // The crop is stored as fractions of the image. For example, a 4000 by 3000 image with
    // relative rect 0.25, 0.1, 0.5, 0.8 is cropped at 1000, 300, 2000 by 2400.
    const CGRect relative = TypeConstants::sharedInstance().cropAdjustmentRelativeCropRect;
    // An empty relative rect or a missing image leaves the picture uncropped.
    if (!CGRectIsEmpty(relative) && image) {
        const CGSize size = image->size();
        const CGRect rect = CGRectMake(relative.origin.x * size.width, relative.origin.y * size.height,
                                       relative.size.width * size.width, relative.size.height * size.height);
        graphicsView_->setCroppedImage(CropView::croppedAndScaledImageForImage(image, rect));
    }
    // Cross-dissolves to whatever graphicsView_ reports as its image after the set and any crop.
    transitionImageView(imageView, graphicsView_->image(), std::move(completion));
}

void AmbrelViewController::transitionImageView(const std::shared_ptr<UIImageView>& imageView, const UIImagePtr& image,
                                               ImageViewCompletion completion) {
    // With transitions off or no image view, any image is set at once and the completion runs with
    // true.
    if (!animateImageViewTransitions_ || !imageView) {
        if (imageView) imageView->setImage(image);
        if (completion) completion(true);
        return;
    }
    UIView::transitionWithView(
        imageView, kImageTransitionDuration, UIViewAnimationOptionTransitionCrossDissolve,
        [imageView, image] { imageView->setImage(image); },
        [completion](bool finished) {
            if (completion) completion(finished);
        });
}

void AmbrelViewController::animatePhotoCollectionViewFromAlbumEditing(std::function<void()> completion) {
    // Raised here and lowered only in the final completion, and only while the screen lives.
    ++albumEditTransitions_;
    AppAppearance::setBackgroundWithImage(*view(), nullptr, true);
    animateTransitionToAlbumEditingView(false);
    // Only an open crop editor holds a picture to let go of.
    if (cropView_) cropView_->setImage(nullptr);
    // Clearing the shared crop rect keeps the next photo from opening, or rendering, with this
    // one's crop.
    TypeConstants::sharedInstance().cropAdjustmentRelativeCropRect = CGRectZero;
    if (graphicsView_) graphicsView_->setCroppedImage(nullptr);
    auto photos = photoCollectionView_;
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // The reverse of the entry: the picture is animated from graphicsView_ back to the selected
    // photo's cell.
    photos->animateToPhotoAtIndexPath(
        photos->selectedIndexPath(), graphicsView_, view(),
        whileAlive(weak,
                   [this, photos] {
                       photos->setHidden(false);
                       setPhotoCollectionViewShowing(true);
                       // The collection's bar items appear without animation while the album comes
                       // back.
                       UIView::performWithoutAnimation([this] { animateNavigationItemForPhotoCollectionView(); });
                   }),
        [this, weak, photos](const std::shared_ptr<UIImageView>& imageView, std::function<void(bool)> done) {
            if (weak.expired()) return done(false);
            transitionImageView(imageView, photos->selectedImage(), [done](bool finished) {
                if (done) done(finished);
            });
        },
        nullptr,
        [this, weak, graphics = graphicsView_, completion](bool) {
            graphics->setImage(nullptr);
            if (!weak.expired()) --albumEditTransitions_;
            if (completion) completion();
        });
}

// ---- Saving, exporting, sharing, reverting --------------------------------------------------

void AmbrelViewController::reportSaveFailure(const NSErrorPtr& error) {
    // The person's own "no" needs no alert.
    if (error && error->domain() == photos::kPhotosErrorDomain && error->code() == photos::kPhotosErrorUserCancelled)
        return;
    // Once the program is ending (a photo taken just before it) no window shows the alert:
    // standard error says it, in a sentence of its own when the failure came without a reason.
    if (UIApplication::sharedApplication().isTerminating()) {
        // With no error, a sentence of its own says the photo could not be saved for no given
        // reason.
        if (error) std::fprintf(stderr, "tavorin: %s\n", photos::ErrorLine(*error).c_str());
        else std::fprintf(stderr, "tavorin: the photo could not be saved, and no reason was given.\n");
    }
    // Reached for every failure except a cancellation by the person, including while the program
    // is ending.
    ErrorUtility::sharedInstance().showAlertForShareError(error);
}

void AmbrelViewController::deleteSelectedPhoto() {
    // Only a failed delete is reported, through the same path as a failed save.
    photoCollectionView_->deleteItemAtIndexPath(photoCollectionView_->selectedIndexPath(),
                                                [](bool deleted, const NSErrorPtr& error) {
                                                    if (!deleted) reportSaveFailure(error);
                                                });
}

// Reads the asset's full-size data with the stored crop rect and renders it through graphicsView_.
// On failure nullptr is returned, and error is filled when the caller gave a place for it.
UIImagePtr AmbrelViewController::renderEditedPhoto(const NSIndexPath& indexPath, NSErrorPtr* error) {
    // The decoded full-size picture lives only for the render.
    std::shared_ptr<ImageData> data = photoCollectionView_->imageDataForEditingAssetAtIndexPath(
        indexPath, TypeConstants::sharedInstance().cropAdjustmentRelativeCropRect, error);
    if (!data) return nullptr;
    UIImagePtr rendered = graphicsView_->processedImageForImageData(data.get());
    // Drops this function's reference as soon as the render is done, rather than at return.
    data.reset();
    // A render that returned nothing gets an error of its own; a failed read leaves the error the
    // read set.
    if (!rendered && error) *error = PhotoCollectionView::saveError("The engine could not render it.");
    return rendered;
}

namespace {

// Indicator on, the work a moment later, and the indicator off with the answer. A failure
// (no picture, the library's NO) finishes the indicator too, so touches come back, and is
// said with its reason once the indicator has gone, so the alert takes the next touch.
// The change is work under way, named by `words` in the person's words, from the tap until
// what it hands to the library has run: a program that ends meanwhile finishes it first.
void runWithIndicator(const std::string& words, std::weak_ptr<UIViewController> owner,
                      const std::shared_ptr<UIView>& host,
                      std::function<void(AmbrelViewController::ChangeAnswer finish)> work,
                      std::function<void(bool)> completion) {
    // The timed work is named by words and captured in the delayed block, so it lives until that
    // block runs.
    auto change = std::make_shared<NSRunLoopTimedWork>(words);
    AmbrelActivityView::beginAnimateActivityViewInView(host);
    // The work starts kIndicatorLead seconds later, so the indicator is drawn before the main
    // thread is busy.
    afterDelay(kIndicatorLead, [owner, work, completion, change] {
        const NSRunLoopWork::Doing doing(change);
        // The caller's completion runs right away with ok. The failure alert waits for the
        // indicator's end, and neither runs once the screen has gone.
        auto finish = [owner, completion](bool ok, const NSErrorPtr& error) {
            AmbrelActivityView::finishAnimateActivityView([owner, ok, error](bool) {
                if (!ok && !owner.expired()) AmbrelViewController::reportSaveFailure(error);
            });
            if (completion && !owner.expired()) completion(ok);
        };
        // The indicator goes even when the screen has gone meanwhile.
        if (owner.expired()) return finish(false, nullptr);
        // The work must call finish exactly once, with its result and any error.
        work(finish);
    });
}

}  // namespace

// Bundles the selected index path, the rendered picture, and its metadata or an empty Metadata,
// for save, export and share.
std::optional<AmbrelViewController::RenderedEdit> AmbrelViewController::renderSelectedEdit(NSErrorPtr* error) {
    const NSIndexPath indexPath = photoCollectionView_->selectedIndexPath();
    UIImagePtr rendered = renderEditedPhoto(indexPath, error);
    if (!rendered) return std::nullopt;
    return RenderedEdit{
        indexPath, rendered,
        photoCollectionView_->metadataForForIndexPath(indexPath).value_or(PhotoCollectionView::Metadata{})};
}

// Wraps finish so the answer is handled on the main queue.
AmbrelViewController::ChangeAnswer AmbrelViewController::answerSelecting(ChangeAnswer finish, NSIndexPath select) {
    return [this, weak = weak_from_this(), finish, select](bool ok, const NSErrorPtr& error) {
        onMain([this, weak, finish, select, ok, error] {
            // When the screen has gone, the answer becomes a failure that keeps the library's
            // error.
            if (weak.expired()) return finish(false, error);
            // Success selects the given item without animation, centred horizontally, before
            // finish runs.
            if (ok)
                photoCollectionView_->selectItemAtIndexPath(select, false,
                                                            UICollectionViewScrollPositionCenteredHorizontally);
            finish(ok, error);
        });
    };
}

// Saves the selected photo's render with the current state's data, in place or, when copy is set,
// as a new photo.
void AmbrelViewController::animatePhotoCollectionViewSave(BoolBlock completion, bool copy) {
    runWithIndicator(
        "the save", weak_from_this(), graphicsView_,
        [this, copy](ChangeAnswer finish) {
            NSErrorPtr error;
            const auto edit = renderSelectedEdit(&error);
            // A failed render ends the indicator with the render's error; nothing is handed to the
            // library.
            if (!edit) return finish(false, error);
            const NSIndexPath indexPath = edit->indexPath;
            photoCollectionView_->finishEditingAssetAtIndexPath(
                indexPath, edit->image, State::currentState().data(), edit->metadata, copy,
                [this, indexPath, finish](bool saved, bool inPlace, const NSErrorPtr& error) {
                    // A copy is the newest photo: the first of the user library.
                    answerSelecting(finish, inPlace ? indexPath : NSIndexPath::indexPathForItem(0, 0))(saved, error);
                });
        },
        std::move(completion));
}

// Saves the render as a new asset, then selects the first item, as a copy is.
void AmbrelViewController::animatePhotoCollectionViewExport(BoolBlock completion) {
    runWithIndicator(
        "the save", weak_from_this(), graphicsView_,
        [this](ChangeAnswer finish) {
            NSErrorPtr error;
            const auto edit = renderSelectedEdit(&error);
            if (!edit) return finish(false, error);
            photoCollectionView_->exportNewAssetWithImage(edit->image, edit->metadata,
                                                          answerSelecting(finish, NSIndexPath::indexPathForItem(0, 0)));
        },
        std::move(completion));
}

// Reverts the selected asset with no render first, then keeps that asset selected.
void AmbrelViewController::animatePhotoCollectionViewRevert(BoolBlock completion) {
    runWithIndicator(
        "the revert", weak_from_this(), graphicsView_,
        [this](ChangeAnswer finish) {
            const NSIndexPath indexPath = photoCollectionView_->selectedIndexPath();
            photoCollectionView_->revertEditingForAssetIndexPath(indexPath, answerSelecting(finish, indexPath));
        },
        std::move(completion));
}

// Renders the edit, then presents the share sheet on the main queue, anchored on the album-editing
// share button.
void AmbrelViewController::animatePhotoCollectionViewShare(BoolBlock completion) {
    if (!photoCollectionView_) return;
    runWithIndicator(
        "the photo being shared", weak_from_this(), graphicsView_,
        [this](ChangeAnswer finish) {
            NSErrorPtr error;
            const auto edit = renderSelectedEdit(&error);
            if (!edit) return finish(false, error);
            // Presenting waits for the main queue. If the screen goes meanwhile, the share counts
            // as failed, with no error.
            onMain([this, weak = weak_from_this(), edit, finish] {
                if (weak.expired()) return finish(false, nullptr);
                ShareController::presentShareController(
                    *this, std::static_pointer_cast<UIView>(albumEditShareButtonView_), edit->image, edit->metadata,
                    photoCollectionView_->dateForIndexPath(edit->indexPath));
                // The indicator ends once the sheet is presented, not when sharing ends.
                finish(true, nullptr);
            });
        },
        std::move(completion));
}
