/*
 * Lays out a toolbar's items from left to right and draws its background and shadow from pictures
 * stored by bar position and metrics. `setItems` stores the items and relays them out.
 * `layoutSubviews` measures the fixed widths, splits the leftover width among the flexible spaces,
 * and hands each view a centre point through `showViews`. Setting a picture stores it in, or
 * erases it from, a map and marks the bar for redraw. `drawRect` then picks pictures with
 * fallbacks: the bar's own metrics before Default, and its own position before Any.
 */
#include "platform/uikit/UIToolbar.h"

#include "platform/uikit/UIBarButtonItem.h"

void UIToolbar::setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated) {
    items_ = std::move(items);
    relayout(animated);
}

namespace {

// Returns the mapped picture or null, so callers cannot tell a missing key from an absent picture.
template <typename Map, typename Key>
UIImagePtr find(const Map& images, const Key& key) {
    const auto it = images.find(key);
    return it == images.end() ? nullptr : it->second;
}

// A null picture erases the key instead of being stored, so the maps only ever hold non-null
// pictures.
template <typename Map, typename Key>
void store(Map& images, const Key& key, UIImagePtr image) {
    if (image) images[key] = std::move(image);
    else images.erase(key);
}

}  // namespace

UIImagePtr UIToolbar::backgroundImageForToolbarPosition(UIBarPosition position, UIBarMetrics metrics) const {
    return find(backgroundImages_, std::pair{position, metrics});
}

void UIToolbar::setBackgroundImage(UIImagePtr image, UIBarPosition position, UIBarMetrics metrics) {
    store(backgroundImages_, std::pair{position, metrics}, std::move(image));
    setNeedsDisplay();
}

UIImagePtr UIToolbar::shadowImageForToolbarPosition(UIBarPosition position) const {
    return find(shadowImages_, position);
}

void UIToolbar::setShadowImage(UIImagePtr image, UIBarPosition position) {
    store(shadowImages_, position, std::move(image));
    setNeedsDisplay();
}

// A height exactly equal to UIBarStandardHeight counts as Default; only a shorter bar is Compact.
UIBarMetrics UIToolbar::barMetrics() const {
    return bounds().size.height < UIBarStandardHeight ? UIBarMetrics::Compact : UIBarMetrics::Default;
}

UIImagePtr UIToolbar::shownBackgroundImage() const {
    // Tries the keys in this order: (Bottom, own metrics), (Any, own metrics), (Bottom, Default),
    // (Any, Default), and returns the first non-null picture. When the own metrics are Default,
    // the last two tries repeat the first two.
    for (const UIBarMetrics metrics : {barMetrics(), UIBarMetrics::Default})
        for (const UIBarPosition position : {barPosition(), UIBarPosition::Any})
            if (UIImagePtr image = backgroundImageForToolbarPosition(position, metrics)) return image;
    return nullptr;
}

UIImagePtr UIToolbar::shownShadowImage() const {
    // Shadow pictures are looked up by position alone; metrics play no part.
    if (UIImagePtr image = shadowImageForToolbarPosition(barPosition())) return image;
    return shadowImageForToolbarPosition(UIBarPosition::Any);
}

void UIToolbar::layoutSubviews() {
    const CGRect b = bounds();
    // The first pass sums every width that is not flexible; the second pass places the items using
    // the per-space share computed from that sum.
    CGFloat fixed = 0;
    int flexible = 0;
    for (const auto& item : items_) {
        if (item->systemItem() == UIBarButtonSystemItem::FlexibleSpace) ++flexible;
        else if (item->systemItem() == UIBarButtonSystemItem::FixedSpace) fixed += item->width();
        else fixed += item->view()->bounds().size.width;
    }
    // With no flexible space the share is 0, which avoids a division by zero. A negative leftover
    // is clamped to 0, so the items overflow instead of the spaces going negative. For example,
    // with width 320, kEdgeMargin 10, fixed 200 and two flexible spaces, each space gets (320 - 20
    // - 200) / 2 = 50.
    const CGFloat share = flexible ? std::max<CGFloat>(0, b.size.width - 2 * kEdgeMargin - fixed) / flexible : 0;
    CGFloat x = kEdgeMargin;
    std::vector<std::pair<std::shared_ptr<UIView>, CGPoint>> views;
    for (const auto& item : items_) {
        if (item->systemItem() == UIBarButtonSystemItem::FlexibleSpace) {
            x += share;
        } else if (item->systemItem() == UIBarButtonSystemItem::FixedSpace) {
            x += item->width();
        } else {
            const auto& v = item->view();
            const CGFloat w = v->bounds().size.width;
            // Views are positioned by their centre: x plus half their width, at the bar's vertical
            // middle.
            views.emplace_back(v, CGPoint{x + w / 2, CGRectGetMidY(b)});
            x += w;
        }
    }
    showViews(views);
}

void UIToolbar::drawRect(CGRect) {
    // A background picture, when found, replaces drawBackground entirely; the shadow is drawn
    // either way, even when no shadow picture was found.
    if (const UIImagePtr background = shownBackgroundImage()) background->drawInRect(bounds());
    else drawBackground();
    drawShadow(shownShadowImage(), true);
}
