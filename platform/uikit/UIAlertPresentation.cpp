/*
 * Keeps one process-wide queue of alert presentations and shows them one at a time in the key
 * window. `show` appends a presentation to the waiting list and `showNext` turns the front one
 * into an `AlertOverlayView`, built from the frames `layoutFor` computes for the window's bounds,
 * and adds an Escape key handler. A tap on a button, a tap outside a panel, or Escape reaches
 * `dismissWithIndex`, which removes the overlay, clears the shown slot, calls `answer` once and
 * then shows the next one waiting. Every access goes through `queue()`, which first drops a shown
 * alert whose overlay its window has released.
 */
#include "platform/uikit/UIAlertPresentation.h"

#include <algorithm>
#include <deque>

#include "platform/uikit/UIInputDriver.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace {

constexpr CGFloat kAlertWidth = 270, kPanelWidth = 300, kSheetMargin = 8;
constexpr CGFloat kAlertButtonHeight = 44, kSheetButtonHeight = 57;
constexpr CGFloat kTextInset = 16, kTextTop = 20, kTextGap = 4, kTextBottom = 20;
constexpr CGFloat kCornerRadius = 13;
constexpr CGFloat kFieldGap = 8;
constexpr double kDimAlpha = 0.4;

UIColor panelColor() { return UIColor::colorWithWhite(0.97, 1); }
UIColor separatorColor() { return UIColor::colorWithWhite(0.8, 1); }

// The shared state: the presentation on screen (null when none), its overlay held weakly so that
// the window owns it, the id of its Escape handler (-1 when none), the presentations in the order
// they will be shown, and an optional tint that replaces the default.
struct Queue {
    std::shared_ptr<UIAlertPresentation> shown;
    std::weak_ptr<UIView> overlay;
    int keyHandler = -1;
    std::deque<std::shared_ptr<UIAlertPresentation>> waiting;
    std::optional<UIColor> tint;
};

Queue& queue() {
    static Queue* q = new Queue;  // outlives the views of static destruction
    // A shown alert whose window went away with it is gone, unanswered.
    if (q->shown && q->overlay.expired()) {
        UIInputDriver::removeKeyHandler(q->keyHandler);
        q->keyHandler = -1;
        q->shown = nullptr;
    }
    return *q;
}

// Where everything goes, in the window's points.
struct AlertLayout {
    std::vector<CGRect> panels;  // the rounded panels
    CGRect titleFrame = CGRectZero, messageFrame = CGRectZero;
    std::vector<CGRect> buttonFrames;  // by button index; null when not shown
    std::vector<CGRect> fieldFrames;   // by field
};

// The overlay: the dimmed screen with the panels, labels and buttons over it; it takes every
// touch that lands on it.
class AlertOverlayView : public UIView {
public:
    // Holds a raw pointer to the presentation; the queue's `shown` keeps it alive while the
    // overlay is up, and `forget` clears the pointer before the overlay is removed. Panels are
    // added first so that labels, fields and buttons are drawn over them.
    AlertOverlayView(CGRect frame, UIAlertPresentation& presentation, AlertLayout layout)
        : UIView(frame), presentation_(&presentation), layout_(std::move(layout)) {
        setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        // A panel (a sheet on a pad) leaves the screen undimmed; every other style dims it to 40%
        // black.
        setBackgroundColor(presentation.isPanel() ? UIColor::clearColor() : UIColor::colorWithWhite(0, kDimAlpha));
        std::vector<std::shared_ptr<UIView>> panels;
        for (const CGRect& r : layout_.panels) {
            auto panel = std::make_shared<UIView>(r);
            panel->setBackgroundColor(panelColor());
            panel->layer()->setCornerRadius(kCornerRadius);
            panel->setClipsToBounds(true);
            addSubview(panel);
            panels.push_back(panel);
        }
        addText(presentation.title, layout_.titleFrame, UIFont::boldSystemFontOfSize(17), UIColor::blackColor());
        addText(presentation.message, layout_.messageFrame, UIFont::systemFontOfSize(13), UIColor::blackColor());
        // Both sizes bound the loop because `layoutFor` gives a panel no field frames, so its
        // fields are never added.
        for (std::size_t i = 0; i < presentation.fields.size() && i < layout_.fieldFrames.size(); ++i) {
            presentation.fields[i]->setFrame(layout_.fieldFrames[i]);
            addSubview(presentation.fields[i]);
        }
        const UIColor tint = UIAlertPresentation::tintColor();
        for (std::size_t i = 0; i < presentation.buttons.size(); ++i) {
            const CGRect r = layout_.buttonFrames[i];
            // A button with an empty frame, such as the cancel button of a panel, gets neither a
            // separator nor a label.
            if (CGRectIsEmpty(r)) continue;
            addSeparatorAbove(r, panels);
            const UIAlertButton& b = presentation.buttons[i];
            const bool bold =
                b.kind == UIAlertButtonKind::Cancel && presentation.style == UIAlertPresentation::Style::Alert;
            addText(b.title, r, bold ? UIFont::boldSystemFontOfSize(17) : UIFont::systemFontOfSize(17),
                    b.kind == UIAlertButtonKind::Destructive ? UIColor::colorWithRed(1, 0.23, 0.19, 1) : tint);
        }
    }
    // Cleared on dismissal so that a touch still on its way to the removed overlay does nothing.
    void forget() { presentation_ = nullptr; }

    void touchesBegan(const UITouchSet&, const UIEvent*) override {}
    void touchesMoved(const UITouchSet&, const UIEvent*) override {}
    void touchesCancelled(const UITouchSet&, const UIEvent*) override {}
    // The point is taken in window coordinates, the same space the layout was computed in; the
    // first button frame holding it decides the answer. On a panel, a tap outside every panel
    // answers with `cancelIndex()`, which is -1 when there is no cancel button.
    void touchesEnded(const UITouchSet& touches, const UIEvent*) override {
        if (!presentation_ || touches.empty()) return;
        const CGPoint p = touches.front()->locationInView(nullptr);
        for (std::size_t i = 0; i < layout_.buttonFrames.size(); ++i)
            if (CGRectContainsPoint(layout_.buttonFrames[i], p)) {
                presentation_->dismissWithIndex(static_cast<int>(i));
                return;
            }
        const bool inside = std::any_of(layout_.panels.begin(), layout_.panels.end(),
                                        [&](const CGRect& r) { return CGRectContainsPoint(r, p); });
        if (!inside && presentation_->isPanel()) presentation_->dismissWithIndex(presentation_->cancelIndex());
    }
    const AlertLayout& layout() const { return layout_; }

private:
    // A line over the button, inside its panel so that the rounded corners clip it; none over a
    // button at the top of its panel, with nothing above it to part it from.
    void addSeparatorAbove(CGRect button, const std::vector<std::shared_ptr<UIView>>& panels) {
        // The panel holding the button's midpoint gets the line, in the panel's own coordinates
        // and 0.5 points high; a button whose top is at or above its panel's top gets none.
        for (const auto& panel : panels) {
            const CGRect p = panel->frame();
            if (!CGRectContainsPoint(p, {CGRectGetMidX(button), CGRectGetMidY(button)})) continue;
            if (CGRectGetMinY(button) <= CGRectGetMinY(p)) return;
            auto separator = std::make_shared<UIView>(
                CGRectMake(button.origin.x - p.origin.x, button.origin.y - p.origin.y, button.size.width, 0.5));
            separator->setBackgroundColor(separatorColor());
            panel->addSubview(separator);
            return;
        }
    }
    void addText(const std::string& text, CGRect frame, UIFont font, UIColor color) {
        if (text.empty() || CGRectIsEmpty(frame)) return;
        auto label = std::make_shared<UILabel>(frame);
        label->setFont(font);
        label->setTextColor(color);
        label->setTextAlignment(NSTextAlignment::Center);
        label->setNumberOfLines(0);
        label->setText(text);
        label->setUserInteractionEnabled(false);
        addSubview(label);
    }

    UIAlertPresentation* presentation_;
    AlertLayout layout_;
};

// Measures with a throwaway label at the given width and a height cap of 10000, rounded up to
// whole points; empty text measures 0, so `placeTexts` leaves out the gap that would follow it.
CGFloat textHeight(const std::string& text, UIFont font, CGFloat width) {
    if (text.empty()) return 0;
    UILabel label;
    label.setFont(font);
    label.setNumberOfLines(0);
    label.setText(text);
    return std::ceil(label.sizeThatFits({width, 10000}).height);
}

// The title and message from the top of a panel at (x, y) of width w; the new y.
CGFloat placeTexts(const UIAlertPresentation& p, AlertLayout& l, CGFloat x, CGFloat y, CGFloat w) {
    // With neither text the panel gets no top or bottom margin. Example: a 270-wide alert gives a
    // text width of 238; a title 21 high and a message 16 high sit at y 20 and 45 (after the
    // 4-point gap), and the function returns 81. With no title the title frame has zero height and
    // `addText` skips it.
    if (p.title.empty() && p.message.empty()) return y;
    y += kTextTop;
    const CGFloat tw = w - 2 * kTextInset;
    const CGFloat th = textHeight(p.title, UIFont::boldSystemFontOfSize(17), tw);
    l.titleFrame = CGRectMake(x + kTextInset, y, tw, th);
    y += th;
    if (th > 0 && !p.message.empty()) y += kTextGap;
    const CGFloat mh = textHeight(p.message, UIFont::systemFontOfSize(13), tw);
    l.messageFrame = CGRectMake(x + kTextInset, y, tw, mh);
    return y + mh + kTextBottom;
}

AlertLayout layoutFor(const UIAlertPresentation& p, CGRect screen) {
    AlertLayout l;
    l.buttonFrames.assign(p.buttons.size(), CGRectZero);
    const int cancel = p.cancelIndex();
    // A two-button alert puts the cancel button first, on the left; other alerts put it last; a
    // panel leaves it out, so its frame stays zero and the tap outside the panel stands in for it.
    std::vector<int> order;  // the buttons top to bottom (or left to right), the cancel button last
    for (int i = 0; i < static_cast<int>(p.buttons.size()); ++i)
        if (i != cancel) order.push_back(i);
    // Side by side each button takes half the width: 135 of 270, the second at x + 135. Otherwise
    // three buttons in an alert add 3 × 44 = 132 to the height.
    const bool sideBySide = p.style == UIAlertPresentation::Style::Alert && p.buttons.size() == 2;
    if (cancel >= 0) {
        if (sideBySide) order.insert(order.begin(), cancel);
        else if (!p.isPanel()) order.push_back(cancel);
    }
    if (p.style == UIAlertPresentation::Style::Alert || p.isPanel()) {
        const CGFloat w = p.isPanel() ? kPanelWidth : kAlertWidth;
        const CGFloat bh = p.isPanel() ? kSheetButtonHeight : kAlertButtonHeight;
        CGFloat textEnd = placeTexts(p, l, 0, 0, w);
        if (!p.isPanel())
            for (const std::shared_ptr<UIView>& field : p.fields) {
                const CGFloat fh = field->bounds().size.height;
                l.fieldFrames.push_back(CGRectMake(kTextInset, textEnd, w - 2 * kTextInset, fh));
                textEnd += fh + kFieldGap;
            }
        // The last field's 8-point gap becomes the 20-point bottom margin, adding 12.
        if (!l.fieldFrames.empty()) textEnd += kTextBottom - kFieldGap;
        const CGFloat h = textEnd + (sideBySide ? bh : bh * static_cast<CGFloat>(order.size()));
        // Centred on the screen, except that a panel is moved to its anchor.
        CGPoint origin{CGRectGetMidX(screen) - w / 2, CGRectGetMidY(screen) - h / 2};
        if (p.isPanel()) {
            CGRect anchor = p.anchorRect;
            // With an anchor view the rect is taken as being in that view's coordinates and
            // converted to the window's; without one it is used as it stands.
            if (auto view = p.anchorView.lock()) anchor = view->convertRectToView(anchor, nullptr);
            // Centred under the anchor but kept on screen: an anchor with a mid x of 10 and a
            // width of 300 gives x = 0. It opens below the anchor when it fits, else above it,
            // never above the screen's top.
            origin.x = std::clamp(CGRectGetMidX(anchor) - w / 2, 0.0, screen.size.width - w);
            origin.y = CGRectGetMaxY(anchor) + h <= CGRectGetMaxY(screen) ? CGRectGetMaxY(anchor)
                                                                          : std::max(0.0, CGRectGetMinY(anchor) - h);
        }
        l.panels.push_back({origin, {w, h}});
        // The texts and fields were placed from (0, 0), so they are moved by the panel's origin
        // here.
        l.titleFrame = CGRectOffset(l.titleFrame, origin.x, origin.y);
        l.messageFrame = CGRectOffset(l.messageFrame, origin.x, origin.y);
        for (CGRect& field : l.fieldFrames) field = CGRectOffset(field, origin.x, origin.y);
        for (std::size_t k = 0; k < order.size(); ++k) {
            l.buttonFrames[order[k]] = sideBySide ? CGRectMake(origin.x + w / 2 * k, origin.y + textEnd, w / 2, bh)
                                                  : CGRectMake(origin.x, origin.y + textEnd + bh * k, w, bh);
        }
        return l;
    }
    // The phone's sheet: the cancel button alone at the bottom, the rest in a panel above it.
    const CGFloat w = screen.size.width - 2 * kSheetMargin, x = kSheetMargin;
    CGFloat bottom = CGRectGetMaxY(screen) - kSheetMargin;
    if (cancel >= 0) {
        const CGRect r = CGRectMake(x, bottom - kSheetButtonHeight, w, kSheetButtonHeight);
        l.panels.push_back(r);
        l.buttonFrames[cancel] = r;
        bottom = r.origin.y - kSheetMargin;
        // The cancel button was pushed last by the ordering above, so this removes it from the
        // upper panel's buttons.
        order.pop_back();
    }
    AlertLayout texts;
    // The texts are placed in a scratch layout from (0, 0) because the panel's top is only known
    // once its height is.
    const CGFloat textEnd = placeTexts(p, texts, 0, 0, w);
    const CGFloat h = textEnd + kSheetButtonHeight * static_cast<CGFloat>(order.size());
    // With no title, no message and no button left besides cancel, no upper panel is made.
    if (h > 0) {
        const CGFloat y = bottom - h;
        l.panels.push_back(CGRectMake(x, y, w, h));
        l.titleFrame = CGRectOffset(texts.titleFrame, x, y);
        l.messageFrame = CGRectOffset(texts.messageFrame, x, y);
        for (std::size_t k = 0; k < order.size(); ++k)
            l.buttonFrames[order[k]] = CGRectMake(x, y + textEnd + kSheetButtonHeight * k, w, kSheetButtonHeight);
    }
    return l;
}

void showNext() {
    Queue& q = queue();
    // Does nothing while one is shown, with nothing waiting, or without a key window; the next
    // `show` or dismissal tries again.
    if (q.shown || q.waiting.empty()) return;
    UIWindow* window = UIWindow::keyWindow();
    if (!window) return;  // shown once there is a window to show it in
    auto next = q.waiting.front();
    q.waiting.pop_front();
    auto overlay = std::make_shared<AlertOverlayView>(window->bounds(), *next, layoutFor(*next, window->bounds()));
    window->addSubview(overlay);
    q.overlay = overlay;
    q.shown = std::move(next);
    // Escape without control answers with the cancel button; any other key, or no cancel button,
    // returns false.
    q.keyHandler = UIInputDriver::addKeyHandler([](const UIKeyPress& key) {
        UIAlertPresentation* shown = UIAlertPresentation::shown();
        if (!shown || key.code != UIKeyCode::Escape || key.control || shown->cancelIndex() < 0) return false;
        shown->dismissWithIndex(shown->cancelIndex());
        return true;
    });
}

}  // namespace

// The first button of kind Cancel, or -1 when there is none.
int UIAlertPresentation::cancelIndex() const {
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].kind == UIAlertButtonKind::Cancel) return static_cast<int>(i);
    return -1;
}

bool UIAlertPresentation::isPanel() const {
    return style == Style::Sheet && UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Pad;
}

// A null presentation, or one already shown or waiting, is ignored, so none is queued twice.
void UIAlertPresentation::show(const std::shared_ptr<UIAlertPresentation>& presentation) {
    Queue& q = queue();
    if (!presentation || presentation == q.shown ||
        std::find(q.waiting.begin(), q.waiting.end(), presentation) != q.waiting.end())
        return;
    q.waiting.push_back(presentation);
    showNext();
}

// The single OK button is the cancel button, so Escape and a tap on it both dismiss.
void UIAlertPresentation::showFailure(const std::string& title, const std::string& message) {
    auto alert = std::make_shared<UIAlertPresentation>();
    alert->title = title;
    alert->message = message;
    alert->buttons.push_back({"OK", UIAlertButtonKind::Cancel});
    show(alert);
}

UIAlertPresentation* UIAlertPresentation::shown() { return queue().shown.get(); }

// True only while a presentation marked `system` is shown and the view is its overlay or lies
// inside it, found by walking up the superviews.
bool UIAlertPresentation::isSystemAlertView(const UIView* view) {
    Queue& q = queue();
    auto overlay = q.overlay.lock();
    if (!q.shown || !q.shown->system || !overlay) return false;
    for (const UIView* v = view; v; v = v->superview())
        if (v == overlay.get()) return true;
    return false;
}
std::size_t UIAlertPresentation::waitingCount() { return queue().waiting.size(); }

// -1 is accepted as an answer with no button; other out-of-range indexes are ignored. A waiting
// presentation is simply taken off the queue. `shared_from_this` needs the presentation to be
// owned by a shared_ptr.
void UIAlertPresentation::dismissWithIndex(int index) {
    if (index < -1 || index >= static_cast<int>(buttons.size())) return;
    Queue& q = queue();
    auto self = shared_from_this();
    if (q.shown == self) {
        if (auto overlay = q.overlay.lock()) {
            static_cast<AlertOverlayView&>(*overlay).forget();
            overlay->removeFromSuperview();
        }
        UIInputDriver::removeKeyHandler(q.keyHandler);
        q.keyHandler = -1;
        q.shown = nullptr;
    } else {
        auto it = std::find(q.waiting.begin(), q.waiting.end(), self);
        if (it == q.waiting.end()) return;
        q.waiting.erase(it);
    }
    // `answer` is moved out so that it runs at most once and is left empty; it runs after the
    // queue has been updated, so it may show another presentation, and `showNext` then finds it
    // queued.
    if (auto answered = std::move(answer)) answered(index);
    showNext();
}

// In window coordinates from the shown overlay's layout; CGRectZero when the index is out of
// range, when this presentation is not shown, or for a button the layout does not show.
CGRect UIAlertPresentation::buttonFrame(int index) const {
    auto overlay = queue().overlay.lock();
    if (!isShown() || !overlay || index < 0 || index >= static_cast<int>(buttons.size())) return CGRectZero;
    return static_cast<AlertOverlayView&>(*overlay).layout().buttonFrames[index];
}

// The first button with that exact title, or -1.
int UIAlertPresentation::indexOfButton(const std::string& title) const {
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].title == title) return static_cast<int>(i);
    return -1;
}

// Read when an overlay is built, so a change applies to the next presentation shown, not the one
// on screen.
UIColor UIAlertPresentation::tintColor() { return queue().tint.value_or(UIView::defaultTintColor()); }
void UIAlertPresentation::setTintColor(std::optional<UIColor> color) { queue().tint = std::move(color); }
