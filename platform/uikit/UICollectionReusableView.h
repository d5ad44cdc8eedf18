#pragma once
// A view that a collection view shows for one element and keeps in its reuse pool when the
// element leaves the visible rectangle. `prepareForReuse` runs when a pooled view is handed
// out again; subclasses clear what the previous element left in it (calling the base).
#include <optional>
#include <string>

#include "platform/uikit/UICollectionViewLayoutAttributes.h"
#include "platform/uikit/UIView.h"

class UICollectionReusableView : public UIView {
public:
    explicit UICollectionReusableView(CGRect frame = CGRectZero) : UIView(frame) {}

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    virtual void prepareForReuse() {}
    // Takes the place (centre and size), transform, alpha and hidden state that the layout gives
    // the element, whatever the view was left with.
    virtual void applyLayoutAttributes(const UICollectionViewLayoutAttributes& attributes);

private:
    friend class UICollectionView;
    std::string reuseIdentifier_;
    // What the collection view last gave this view; none while it is in the pool. Attributes
    // are given again only when the layout's differ from these, so that what an owner does to
    // a view in place (a shrink, a slide) stands until the layout moves it.
    std::optional<UICollectionViewLayoutAttributes> appliedAttributes_;
};
