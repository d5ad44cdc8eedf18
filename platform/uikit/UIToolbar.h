#pragma once
// A bar of items along the bottom of a screen: fixed-width items and spaces keep their widths,
// flexible spaces share what is left equally. Its background and its shadow (the hairline
// along its top edge) may be pictures, kept by bar position (and, for the background, bar
// metrics); the toolbar lies at the bottom and draws the pictures for that position, else for
// any position. A background picture is stretched over the bar; an empty shadow picture
// removes the hairline.
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/uikit/UIBar.h"
#include "platform/uikit/UIImage.h"

class UIBarButtonItem;

class UIToolbar : public UIBar {
public:
    explicit UIToolbar(CGRect frame = CGRectZero) : UIBar(frame) {}

    const std::vector<std::shared_ptr<UIBarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated = false);

    // The picture set for exactly this position and these metrics (null for none); null removes
    // it.
    UIImagePtr backgroundImageForToolbarPosition(UIBarPosition position, UIBarMetrics metrics) const;
    void setBackgroundImage(UIImagePtr image, UIBarPosition position, UIBarMetrics metrics);
    UIImagePtr shadowImageForToolbarPosition(UIBarPosition position) const;
    void setShadowImage(UIImagePtr image, UIBarPosition position);

    // Where the toolbar lies, and its height class (compact below the standard height).
    UIBarPosition barPosition() const { return UIBarPosition::Bottom; }
    UIBarMetrics barMetrics() const;

    void layoutSubviews() override;
    void drawRect(CGRect rect) override;

private:
    // The pictures the toolbar draws where it lies now: its own position's first, then any
    // position's; for the background its own metrics' first, then the default metrics'.
    UIImagePtr shownBackgroundImage() const;
    UIImagePtr shownShadowImage() const;

    std::vector<std::shared_ptr<UIBarButtonItem>> items_;
    std::map<std::pair<UIBarPosition, UIBarMetrics>, UIImagePtr> backgroundImages_;
    std::map<UIBarPosition, UIImagePtr> shadowImages_;
};
