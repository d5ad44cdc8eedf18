// The view of one element of a collection view: how it takes its layout's attributes.
#include "platform/uikit/UICollectionReusableView.h"

void UICollectionReusableView::applyLayoutAttributes(const UICollectionViewLayoutAttributes& attributes) {
    // By centre and bounds, not by frame: a view left turned or slid has a frame that is not its
    // place, and may even equal the place it is given while standing elsewhere.
    if (transform() != attributes.transform) setTransform(attributes.transform);
    if (center() != attributes.center()) setCenter(attributes.center());
    if (bounds().size != attributes.size()) setBounds({bounds().origin, attributes.size()});
    if (alpha() != attributes.alpha) setAlpha(attributes.alpha);
    if (isHidden() != attributes.hidden) setHidden(attributes.hidden);
}
