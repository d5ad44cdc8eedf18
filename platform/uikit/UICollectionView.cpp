/*
 * Keeps a scroll view's subviews in step with a layout and a data source. Counts are read lazily
 * into counts_. layoutElements asks the layout for the elements over the bounds, recycles shown
 * views that are no longer wanted into pool_, and asks the data source for the missing ones, which
 * normally come from the dequeue methods. Updates are gathered in batch_ and checked against the
 * old and new counts. They are then mapped from old path to new path, so shown_, selected_ and the
 * layout's update items all follow the surviving items. Selection lives in the sorted selected_
 * and is mirrored onto shown cells; taps arrive through tap_.
 */
#include "platform/uikit/UICollectionView.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace {

// Text for the exception messages: {section 1, item 3} gives "item 3 of section 1".
std::string describe(const NSIndexPath& p) {
    return "item " + std::to_string(p.item) + " of section " + std::to_string(p.section);
}

// Sorts and drops repeats, so contains can binary-search and a path named twice in one update
// counts once in the section totals.
void sortUnique(std::vector<NSIndexPath>& paths) {
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
}

// The vector must already be sorted, by sortUnique or by selected_'s own order, for binary_search
// to give a meaningful answer.
bool contains(const std::vector<NSIndexPath>& sorted, const NSIndexPath& p) {
    return std::binary_search(sorted.begin(), sorted.end(), p);
}

}  // namespace

UICollectionView::UICollectionView(CGRect frame, std::shared_ptr<UICollectionViewLayout> layout)
    : UIScrollView(frame), layout_(std::move(layout)) {
    // The layout is required; it then gets a back pointer to this view and is marked to prepare on
    // first use.
    if (!layout_) throw std::invalid_argument("a collection view needs a layout");
    layout_->collectionView_ = this;
    layout_->needsPrepare_ = true;
    // tap_ is created here but is added to the view only when the view enters a superview.
    tap_ = std::make_shared<UITapGestureRecognizer>();
    tap_->addTarget(this, [this](UIGestureRecognizer&) { tapped(*tap_); });
}

UICollectionView::~UICollectionView() {
    // Clears the layout's back pointer only if it still names this view, since the shared layout
    // may have been given to another collection view since.
    if (layout_->collectionView_ == this) layout_->collectionView_ = nullptr;
}

void UICollectionView::willMoveToSuperview(UIView* newSuperview) {
    UIScrollView::willMoveToSuperview(newSuperview);
    // The view() check keeps a later move into a superview from adding the same recognizer again.
    if (newSuperview && tap_->view() != this) addGestureRecognizer(tap_);
}

// ---- Roles -------------------------------------------------------------------------------------

void UICollectionView::setDataSource(const std::shared_ptr<UICollectionViewDataSource>& dataSource) {
    // dataSource_ is weak, so the caller keeps the data source alive; setting it reloads at once,
    // so counts and shown views come from the new source.
    dataSource_ = dataSource;
    reloadData();
}

void UICollectionView::setDelegate(const std::shared_ptr<UICollectionViewDelegate>& delegate) {
    delegate_ = delegate;
    // The same object also becomes the scroll view's delegate, so it gets scroll calls as well as
    // collection ones.
    UIScrollView::setDelegate(delegate);
}

// ---- Layout ------------------------------------------------------------------------------------

void UICollectionView::layoutInvalidated() { setNeedsLayout(); }

void UICollectionView::setCollectionViewLayout(std::shared_ptr<UICollectionViewLayout> layout, bool animated,
                                               Completion completion) {
    // Thrown before anything changes, so a null layout leaves the old one in place.
    if (!layout) throw std::invalid_argument("a collection view needs a layout");
    if (layout_->collectionView_ == this) layout_->collectionView_ = nullptr;
    layout_ = std::move(layout);
    layout_->collectionView_ = this;
    layout_->needsPrepare_ = true;
    // The new layout's elements are laid in by animateRelayout, either animated or at once.
    animateRelayout(animated, std::move(completion));
}

std::optional<UICollectionViewLayoutAttributes> UICollectionView::layoutAttributesForItemAtIndexPath(
    const NSIndexPath& indexPath) {
    // Counts load and the layout prepares lazily here, so this works before any layout pass, such
    // as when a data source dequeues while views are being laid in.
    loadCountsIfNeeded();
    layout_->prepareIfNeeded();
    return layout_->layoutAttributesForItemAtIndexPath(indexPath);
}

void UICollectionView::setBounds(CGRect bounds) {
    // Asked before the base setBounds, while bounds() still holds the old rectangle; either way
    // layoutElements then lays in whatever scrolling brought into view.
    if (layout_->shouldInvalidateLayoutForBoundsChange(bounds)) layout_->needsPrepare_ = true;
    UIScrollView::setBounds(bounds);
    layoutElements();
}

void UICollectionView::setFrame(CGRect frame) {
    const CGSize old = bounds().size;
    UIScrollView::setFrame(frame);
    // Only a change of size re-prepares the layout; a frame moved without resizing keeps it.
    if (bounds().size != old) layout_->needsPrepare_ = true;
    layoutElements();
}

void UICollectionView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    layoutElements();
}

// ---- Reuse -------------------------------------------------------------------------------------

void UICollectionView::registerClass(CellFactory factory, const std::string& identifier) {
    // A later registration under the same identifier replaces the factory.
    cellFactories_[identifier] = std::move(factory);
}

void UICollectionView::registerClassForSupplementaryViewOfKind(SupplementaryFactory factory, const std::string& kind,
                                                               const std::string& identifier) {
    // Keyed by (kind, identifier), so one identifier may serve several kinds.
    supplementaryFactories_[{kind, identifier}] = std::move(factory);
}

namespace {

// A pooled view made ready for another element, or none.
template <typename View>
std::shared_ptr<View> takeFromPool(std::vector<std::shared_ptr<UICollectionReusableView>>& pool) {
    // The most recently pooled view comes out first. The cast is unchecked: only the pool key
    // (kind, identifier) ties a pool to its factory's view type.
    if (pool.empty()) return nullptr;
    auto view = std::static_pointer_cast<View>(pool.back());
    pool.pop_back();
    view->prepareForReuse();
    return view;
}

}  // namespace

std::shared_ptr<UICollectionViewCell> UICollectionView::dequeueReusableCellWithReuseIdentifier(
    const std::string& identifier, const NSIndexPath& indexPath) {
    auto factory = cellFactories_.find(identifier);
    if (factory == cellFactories_.end())
        throw std::invalid_argument("no cell registered with the reuse identifier \"" + identifier + "\"");
    const auto attributes = layoutAttributesForItemAtIndexPath(indexPath);
    // An item the layout gives no attributes gets a view with a zero frame, which is left
    // unplaced.
    const CGRect frame = attributes ? attributes->frame : CGRectZero;
    // Cells pool under an empty kind, the same key that recycle uses for them.
    auto cell = takeFromPool<UICollectionViewCell>(pool_[{"", identifier}]);
    // Without animation, so a view dequeued inside an update's animation block takes its place at
    // once instead of sliding from where it was pooled.
    UIView::performWithoutAnimation([&] {
        if (!cell) {
            cell = factory->second(frame);
            // The identifier is what lets recycle return this view to its pool later.
            cell->reuseIdentifier_ = identifier;
        }
        if (attributes) place(*cell, *attributes);
    });
    return cell;
}

std::shared_ptr<UICollectionReusableView> UICollectionView::dequeueReusableSupplementaryViewOfKind(
    const std::string& kind, const std::string& identifier, const NSIndexPath& indexPath) {
    auto factory = supplementaryFactories_.find({kind, identifier});
    if (factory == supplementaryFactories_.end())
        throw std::invalid_argument("no " + kind + " view registered with the reuse identifier \"" + identifier + "\"");
    // Supplementary attributes are taken straight from the layout.
    const auto attributes = layout_->layoutAttributesForSupplementaryViewOfKind(kind, indexPath);
    auto view = takeFromPool<UICollectionReusableView>(pool_[{kind, identifier}]);
    UIView::performWithoutAnimation([&] {
        if (!view) {
            view = factory->second(attributes ? attributes->frame : CGRectZero);
            view->reuseIdentifier_ = identifier;
        }
        if (attributes) place(*view, *attributes);
    });
    return view;
}

void UICollectionView::place(UICollectionReusableView& view, const UICollectionViewLayoutAttributes& attributes) {
    view.applyLayoutAttributes(attributes);
    // Remembered so that layoutElements re-places the view only when the layout's attributes
    // change.
    view.appliedAttributes_ = attributes;
}

void UICollectionView::recycle(const Key& key, const std::shared_ptr<UICollectionReusableView>& view) {
    view->removeFromSuperview();
    // A pooled view holds no applied attributes, so the next place call on it applies in full.
    view->appliedAttributes_.reset();
    // An empty kind marks a cell; only cells get didEndDisplayingCell.
    if (key.kind.empty()) {
        auto& cell = static_cast<UICollectionViewCell&>(*view);
        if (auto d = delegate()) d->didEndDisplayingCell(*this, cell, key.indexPath);
    }
    // A view made without the pool (no identifier) is not handed out again.
    if (!view->reuseIdentifier_.empty()) pool_[{key.kind, view->reuseIdentifier_}].push_back(view);
}

// ---- Data --------------------------------------------------------------------------------------

std::vector<NSInteger> UICollectionView::readCounts() {
    // With no data source there are no sections. Negative counts are read as zero, so -3 items
    // becomes 0.
    std::vector<NSInteger> counts;
    if (auto source = dataSource()) {
        const NSInteger sections = std::max<NSInteger>(0, source->numberOfSectionsInCollectionView(*this));
        for (NSInteger s = 0; s < sections; ++s)
            counts.push_back(std::max<NSInteger>(0, source->numberOfItemsInSection(*this, s)));
    }
    return counts;
}

void UICollectionView::loadCountsIfNeeded() {
    // counts_ stays set until reloadData resets it or applyUpdates replaces it.
    if (!counts_) counts_ = readCounts();
}

NSInteger UICollectionView::numberOfSections() {
    loadCountsIfNeeded();
    return static_cast<NSInteger>(counts_->size());
}

NSInteger UICollectionView::numberOfItemsInSection(NSInteger section) {
    loadCountsIfNeeded();
    // A section out of range has no items, so checkItem rejects any item in it.
    return section >= 0 && section < static_cast<NSInteger>(counts_->size()) ? (*counts_)[section] : 0;
}

void UICollectionView::checkItem(const NSIndexPath& indexPath, const char* what) {
    if (indexPath.item < 0 || indexPath.item >= numberOfItemsInSection(indexPath.section))
        throw std::out_of_range(std::string(what) + " " + describe(indexPath) + ", which does not exist");
}

void UICollectionView::reloadData() {
    counts_.reset();
    loadCountsIfNeeded();
    // A selected path whose item is past its section's new count is dropped. A section that no
    // longer exists counts as empty, so its paths go too.
    std::erase_if(selected_, [&](const NSIndexPath& p) { return p.item >= numberOfItemsInSection(p.section); });
    // shown_ is emptied before recycling. The delegate's didEndDisplayingCell then sees no view
    // still listed, and recycle never runs over the map being emptied.
    auto shown = std::move(shown_);
    shown_.clear();
    for (const auto& [key, view] : shown) recycle(key, view);
    // New views come on the next layoutElements, asked for afresh from the data source.
    layout_->invalidateLayout();
}

void UICollectionView::insertItemsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths) {
    // Inside a batch the paths are only gathered; the comma expression returns void in one
    // statement. Outside a batch, the call opens its own batch, re-enters with batch_ set to
    // gather the paths there, and then applies them.
    if (batch_) return batch_->inserted.insert(batch_->inserted.end(), indexPaths.begin(), indexPaths.end()), void();
    performBatchUpdates([&] { insertItemsAtIndexPaths(indexPaths); });
}

void UICollectionView::deleteItemsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths) {
    if (batch_) return batch_->deleted.insert(batch_->deleted.end(), indexPaths.begin(), indexPaths.end()), void();
    performBatchUpdates([&] { deleteItemsAtIndexPaths(indexPaths); });
}

void UICollectionView::reloadItemsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths) {
    if (batch_) return batch_->reloaded.insert(batch_->reloaded.end(), indexPaths.begin(), indexPaths.end()), void();
    performBatchUpdates([&] { reloadItemsAtIndexPaths(indexPaths); });
}

void UICollectionView::performBatchUpdates(const std::function<void()>& updates, Completion completion) {
    if (batch_) {
        // Inside another batch: part of it.
        if (updates) updates();
        // A nested batch has no animation of its own; its completion is posted to the main run
        // loop and reports true.
        if (completion) NSRunLoop::mainRunLoop().performBlock([completion] { completion(true); });
        return;
    }
    // The old counts must be in counts_ before the block changes the data source, since
    // applyUpdates compares them with readCounts.
    loadCountsIfNeeded();
    batch_.emplace();
    try {
        if (updates) updates();
    } catch (...) {
        // If the block throws, batch_ is closed and nothing gathered is applied.
        batch_.reset();
        throw;
    }
    // batch_ is closed before applying, so calls made while applying open a batch of their own
    // rather than joining this one.
    Updates gathered = std::move(*batch_);
    batch_.reset();
    applyUpdates(std::move(gathered), std::move(completion));
}

void UICollectionView::applyUpdates(Updates u, Completion completion) {
    const std::vector<NSInteger> before = *counts_;
    const std::vector<NSInteger> after = readCounts();
    // Sections cannot be inserted or deleted this way; any change in their number throws.
    if (after.size() != before.size())
        throw std::logic_error("Invalid update: the number of sections changed from " + std::to_string(before.size()) +
                               " to " + std::to_string(after.size()));
    sortUnique(u.inserted);
    sortUnique(u.deleted);
    sortUnique(u.reloaded);
    auto inRange = [](const std::vector<NSInteger>& counts, const NSIndexPath& p) {
        return p.section >= 0 && p.section < static_cast<NSInteger>(counts.size()) && p.item >= 0 &&
               p.item < counts[p.section];
    };
    // Deletes and reloads are checked against the old counts, inserts against the new ones.
    for (const auto& p : u.deleted)
        if (!inRange(before, p))
            throw std::logic_error("Invalid update: attempt to delete " + describe(p) + ", which does not exist");
    for (const auto& p : u.reloaded) {
        if (!inRange(before, p))
            throw std::logic_error("Invalid update: attempt to reload " + describe(p) + ", which does not exist");
        if (contains(u.deleted, p))
            throw std::logic_error("Invalid update: attempt to delete and reload " + describe(p));
    }
    for (const auto& p : u.inserted)
        if (!inRange(after, p))
            throw std::logic_error("Invalid update: attempt to insert " + describe(p) + ", past the new count");
    auto countIn = [](const std::vector<NSIndexPath>& paths, NSInteger section) {
        return std::count_if(paths.begin(), paths.end(), [&](const NSIndexPath& p) { return p.section == section; });
    };
    // A section of 5 items with 1 deleted and 2 inserted must report 6 after. Any other count
    // throws, and since counts_ is replaced only below, the old state stays.
    for (std::size_t s = 0; s < before.size(); ++s) {
        const NSInteger inserted = countIn(u.inserted, s), deleted = countIn(u.deleted, s);
        if (after[s] != before[s] - deleted + inserted)
            throw std::logic_error("Invalid update: invalid number of items in section " + std::to_string(s) +
                                   ". The number of items after the update (" + std::to_string(after[s]) +
                                   ") must equal the number before it (" + std::to_string(before[s]) + "), plus " +
                                   std::to_string(inserted) + " inserted, minus " + std::to_string(deleted) +
                                   " deleted");
    }

    // Where each surviving item goes: the old items left after the deletes fill, in order, the
    // new places that were not inserted.
    std::map<NSIndexPath, NSIndexPath> moved;
    // Example: 5 items, item 1 deleted, item 0 inserted. to skips the inserted 0, so old 0 goes to
    // 1. Old 1 is deleted. Old 2, 3 and 4 go to 2, 3 and 4. Deleted items get no entry.
    for (std::size_t s = 0; s < before.size(); ++s) {
        const auto section = static_cast<NSInteger>(s);
        NSInteger to = 0;
        for (NSInteger from = 0; from < before[s]; ++from) {
            if (contains(u.deleted, {section, from})) continue;
            while (contains(u.inserted, {section, to})) ++to;
            moved[{section, from}] = {section, to++};
        }
    }
    // From here the update is committed.
    counts_ = after;

    // Selected items follow their moves, and a deleted selected item leaves the selection. Sorting
    // again keeps selected_ ordered for contains.
    std::vector<NSIndexPath> selected;
    for (const auto& p : selected_)
        if (auto it = moved.find(p); it != moved.end()) selected.push_back(it->second);
    std::sort(selected.begin(), selected.end());
    selected_ = std::move(selected);

    auto shown = std::move(shown_);
    shown_.clear();
    std::vector<std::pair<Key, std::shared_ptr<UICollectionReusableView>>> leaving;
    for (auto& [key, view] : shown) {
        // Supplementary views keep their old keys; the next layoutElements re-places or recycles
        // them.
        if (!key.kind.empty()) {
            shown_[key] = view;
            continue;
        }
        auto it = moved.find(key.indexPath);
        // Deleted cells stay in the view tree to animate out, and are recycled in the completion.
        if (it == moved.end() && contains(u.deleted, key.indexPath)) {
            leaving.emplace_back(key, view);
            continue;
        }
        // A reloaded cell, or one whose path was not in the old counts, goes back to the pool so
        // that layoutElements asks the data source for it afresh.
        if (it == moved.end() || contains(u.reloaded, key.indexPath)) {
            recycle(key, view);
            continue;
        }
        // A surviving cell is re-keyed to its new path; layoutElements then places it there within
        // the animation.
        shown_[{key.kind, it->second}] = view;
    }

    std::vector<UICollectionViewUpdateItem> items;
    for (const auto& p : u.deleted) items.push_back({UICollectionUpdateAction::Delete, p, std::nullopt});
    for (const auto& p : u.inserted) items.push_back({UICollectionUpdateAction::Insert, std::nullopt, p});
    // A reload is reported with both its old and its new path.
    for (const auto& p : u.reloaded)
        if (auto it = moved.find(p); it != moved.end())
            items.push_back({UICollectionUpdateAction::Reload, p, it->second});
    layout_->invalidateLayout();
    // The layout prepares with the new counts before it is told the update items.
    layout_->prepareIfNeeded();
    layout_->prepareForCollectionViewUpdates(items);

    // layoutElements checks appearing_ to start inserted cells from their initial attributes.
    // appearing_ is set only around the animateWithDuration call.
    appearing_ = u.inserted;
    // Keeps this alive while the layout and the delegate are called during the animation.
    auto self = weak_from_this().lock();
    // Zero when animations are off, for example inside UIView::performWithoutAnimation.
    const NSTimeInterval duration = UIView::areAnimationsEnabled() ? kUpdateDuration : 0;
    UIView::animateWithDuration(
        duration, 0, 0,
        [this, &leaving] {
            for (auto& [key, view] : leaving) {
                // A cell the layout gives no final attributes just fades out.
                auto to = layout_->finalLayoutAttributesForDisappearingItemAtIndexPath(key.indexPath);
                if (to) place(*view, *to);
                else view->setAlpha(0);
            }
            layoutElements();  // a shrunk content brings the offset within it, animated with the cells
            layout_->finalizeCollectionViewUpdates();
        },
        [this, leaving, completion = std::move(completion)](bool finished) {
            for (const auto& [key, view] : leaving) {
                // Only a view still in this collection view is recycled.
                if (view->superview() == this) recycle(key, view);
            }
            if (completion) completion(finished);
        });
    appearing_.clear();
}

void UICollectionView::animateRelayout(bool animated, Completion completion) {
    // No animation unless it is both asked for and enabled.
    const NSTimeInterval duration = animated && UIView::areAnimationsEnabled() ? kUpdateDuration : 0;
    UIView::animateWithDuration(
        duration, 0, 0, [this] { layoutElements(); }, std::move(completion));
}

// ---- Laying in -----------------------------------------------------------------------------------

std::shared_ptr<UICollectionReusableView> UICollectionView::makeView(
    const UICollectionViewLayoutAttributes& attributes) {
    auto source = dataSource();
    // With no data source nothing is laid in.
    if (!source) return nullptr;
    if (attributes.isCell()) {
        auto cell = source->cellForItemAtIndexPath(*this, attributes.indexPath);
        // Every item needs a cell; a supplementary view may be null, and layoutElements then skips
        // it.
        if (!cell) throw std::logic_error("the data source gave no cell for " + describe(attributes.indexPath));
        return cell;
    }
    return source->viewForSupplementaryElementOfKind(*this, attributes.representedElementKind, attributes.indexPath);
}

void UICollectionView::layoutElements() {
    // A call made while a pass runs returns at once, so two passes never edit shown_ together;
    // with no data source nothing is laid in.
    if (laying_ || !dataSource()) return;
    // The guard clears laying_ even when makeView throws.
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(laying_);
    auto self = weak_from_this().lock();  // a delegate call may drop the last other owner
    loadCountsIfNeeded();
    layout_->prepareIfNeeded();
    setContentSize(layout_->collectionViewContentSize());

    std::map<Key, UICollectionViewLayoutAttributes> wanted;
    for (auto& a : layout_->layoutAttributesForElementsInRect(bounds())) {
        // Elements are keyed by kind and path, with an empty kind for cells, matching shown_ and
        // pool_.
        Key key{a.isCell() ? std::string() : a.representedElementKind, a.indexPath};
        // emplace keeps the first attributes when the layout lists one element twice.
        wanted.emplace(std::move(key), std::move(a));
    }
    for (auto it = shown_.begin(); it != shown_.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        auto [key, view] = *it;
        // The entry is erased before recycling, and the iterator moves on from the erase's result.
        it = shown_.erase(it);
        recycle(key, view);
    }
    for (const auto& [key, attributes] : wanted) {
        if (auto it = shown_.find(key); it != shown_.end()) {
            // Re-placed only when the layout's attributes differ from the ones last given, so
            // changes the owner made to the view stand in between.
            if (it->second->appliedAttributes_ != attributes) place(*it->second, attributes);
            continue;
        }
        auto view = makeView(attributes);
        if (!view) continue;
        std::optional<UICollectionViewLayoutAttributes> from;
        // An inserted cell starts from the layout's initial attributes for it, if the layout gives
        // any.
        if (key.kind.empty() && contains(appearing_, key.indexPath))
            from = layout_->initialLayoutAttributesForAppearingItemAtIndexPath(key.indexPath);
        // The starting place is set without animation, so the view does not fly in from wherever
        // it was before.
        UIView::performWithoutAnimation([&] {
            place(*view, from ? *from : attributes);
            insertSubview(view, 0);  // below the scroll indicators
        });
        if (from) place(*view, attributes);  // moves in with the update's animation
        shown_[key] = view;
        if (key.kind.empty()) {
            auto& cell = static_cast<UICollectionViewCell&>(*view);
            // Selection is set before willDisplayCell, so the delegate sees the cell's selected
            // state.
            cell.setSelected(contains(selected_, key.indexPath));
            if (auto d = delegate()) d->willDisplayCell(*this, cell, key.indexPath);
        }
    }
}

// ---- What is shown -------------------------------------------------------------------------------

std::vector<std::shared_ptr<UICollectionViewCell>> UICollectionView::visibleCells() {
    // Pending layout runs first, so shown_ matches the current bounds.
    layoutIfNeeded();
    std::vector<std::shared_ptr<UICollectionViewCell>> cells;
    for (const auto& [key, view] : shown_)
        if (key.kind.empty()) cells.push_back(std::static_pointer_cast<UICollectionViewCell>(view));
    return cells;
}

std::vector<std::shared_ptr<UICollectionReusableView>> UICollectionView::visibleSupplementaryViewsOfKind(
    const std::string& kind) {
    layoutIfNeeded();
    std::vector<std::shared_ptr<UICollectionReusableView>> views;
    for (const auto& [key, view] : shown_)
        if (key.kind == kind) views.push_back(view);
    return views;
}

std::vector<NSIndexPath> UICollectionView::indexPathsForVisibleItems() {
    layoutIfNeeded();
    std::vector<NSIndexPath> paths;
    for (const auto& [key, view] : shown_)
        if (key.kind.empty()) paths.push_back(key.indexPath);
    return paths;  // the map keeps them in order
}

std::shared_ptr<UICollectionViewCell> UICollectionView::cellForItemAtIndexPath(const NSIndexPath& indexPath) {
    layoutIfNeeded();
    // Cells are keyed with an empty kind.
    auto it = shown_.find({std::string(), indexPath});
    return it == shown_.end() ? nullptr : std::static_pointer_cast<UICollectionViewCell>(it->second);
}

std::optional<NSIndexPath> UICollectionView::indexPathForCell(const UICollectionViewCell& cell) {
    layoutIfNeeded();
    for (const auto& [key, view] : shown_)
        if (key.kind.empty() && view.get() == &cell) return key.indexPath;
    return std::nullopt;
}

std::optional<NSIndexPath> UICollectionView::indexPathForItemAtPoint(CGPoint point) {
    loadCountsIfNeeded();
    layout_->prepareIfNeeded();
    // The layout is asked for a 1×1 rectangle at the point, and each frame is then checked to hold
    // it; the first cell in the layout's order wins.
    for (const auto& a : layout_->layoutAttributesForElementsInRect(CGRectMake(point.x, point.y, 1, 1)))
        if (a.isCell() && CGRectContainsPoint(a.frame, point)) return a.indexPath;
    return std::nullopt;
}

CGPoint UICollectionView::offsetForItem(const NSIndexPath& indexPath, UICollectionViewScrollPosition position) {
    auto attributes = layoutAttributesForItemAtIndexPath(indexPath);
    CGPoint offset = contentOffset();
    // An item with no attributes leaves the offset unchanged.
    if (!attributes) return offset;
    // The content size is refreshed first, so the clamp uses the layout's current size.
    setContentSize(layout_->collectionViewContentSize());
    const CGRect f = attributes->frame;
    const CGSize box = bounds().size;
    // At most one vertical and one horizontal flag apply, Top before Centered before Bottom. For a
    // frame from y 500 to 600 in a box 400 high, Top gives 500, centred gives 350 and Bottom gives
    // 200, before clamping.
    if (position & UICollectionViewScrollPositionTop) offset.y = CGRectGetMinY(f);
    else if (position & UICollectionViewScrollPositionCenteredVertically) offset.y = CGRectGetMidY(f) - box.height / 2;
    else if (position & UICollectionViewScrollPositionBottom) offset.y = CGRectGetMaxY(f) - box.height;
    if (position & UICollectionViewScrollPositionLeft) offset.x = CGRectGetMinX(f);
    else if (position & UICollectionViewScrollPositionCenteredHorizontally) offset.x = CGRectGetMidX(f) - box.width / 2;
    else if (position & UICollectionViewScrollPositionRight) offset.x = CGRectGetMaxX(f) - box.width;
    return clampedOffset(offset, contentSize());
}

void UICollectionView::scrollToItemAtIndexPath(const NSIndexPath& indexPath, UICollectionViewScrollPosition position,
                                               bool animated) {
    // Throws std::out_of_range before scrolling.
    checkItem(indexPath, "attempt to scroll to");
    setContentOffset(offsetForItem(indexPath, position), animated);
}

// ---- Selection -----------------------------------------------------------------------------------

std::vector<NSIndexPath> UICollectionView::indexPathsForSelectedItems() const { return selected_; }

void UICollectionView::selectItemAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
                                             UICollectionViewScrollPosition position) {
    // Checked before the selection changes.
    if (indexPath) checkItem(*indexPath, "attempt to select");
    if (!indexPath || !allowsMultipleSelection_) {
        // A copy, since deselecting erases from selected_. Without multiple selection every other
        // item is deselected; with no path, every item is.
        for (const auto& p : std::vector<NSIndexPath>(selected_))
            if (!indexPath || p != *indexPath) deselectItemAtIndexPath(p, animated);
    }
    if (!indexPath) return;
    if (!contains(selected_, *indexPath)) {
        // upper_bound keeps selected_ sorted.
        selected_.insert(std::upper_bound(selected_.begin(), selected_.end(), *indexPath), *indexPath);
        // A cell that is not shown gets its state in layoutElements when it is laid in.
        if (auto it = shown_.find({std::string(), *indexPath}); it != shown_.end())
            static_cast<UICollectionViewCell&>(*it->second).setSelected(true);
    }
    if (position != UICollectionViewScrollPositionNone) scrollToItemAtIndexPath(*indexPath, position, animated);
}

void UICollectionView::deselectItemAtIndexPath(const NSIndexPath& indexPath, bool animated) {
    auto it = std::lower_bound(selected_.begin(), selected_.end(), indexPath);
    // An item that is not selected needs nothing.
    if (it == selected_.end() || *it != indexPath) return;
    selected_.erase(it);
    if (auto shown = shown_.find({std::string(), indexPath}); shown != shown_.end())
        static_cast<UICollectionViewCell&>(*shown->second).setSelected(false);
}

void UICollectionView::tapped(UITapGestureRecognizer& tap) {
    // Only recognised taps count, and none while selection is off.
    if (tap.state() != UIGestureRecognizerStateRecognized || !allowsSelection_) return;
    // Keeps this alive through the delegate calls.
    auto self = weak_from_this().lock();
    const auto indexPath = indexPathForItemAtPoint(tap.locationInView(this));
    if (!indexPath) return;
    auto d = delegate();
    // With multiple selection, a tap on a selected item deselects it without asking shouldSelect.
    if (allowsMultipleSelection_ && contains(selected_, *indexPath)) {
        deselectItemAtIndexPath(*indexPath, true);
        if (d) d->didDeselectItemAtIndexPath(*this, *indexPath);
        return;
    }
    // A refusal leaves the selection as it was.
    if (d && !d->shouldSelectItemAtIndexPath(*this, *indexPath)) return;
    if (!allowsMultipleSelection_) {
        // The delegate hears of each deselection here. selectItemAtIndexPath's own loop, which
        // tells it nothing, then finds nothing else to deselect.
        for (const auto& p : std::vector<NSIndexPath>(selected_)) {
            if (p == *indexPath) continue;
            deselectItemAtIndexPath(p, true);
            if (d) d->didDeselectItemAtIndexPath(*this, p);
        }
    }
    // An item already selected stays so, and didSelect is still called for it.
    selectItemAtIndexPath(indexPath, true, UICollectionViewScrollPositionNone);
    if (d) d->didSelectItemAtIndexPath(*this, *indexPath);
}
