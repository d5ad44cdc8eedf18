/*
 * Builds a scrolling settings page over a dark blur. A layout block adds rows top to bottom
 * through addSettingsView, which advances layoutOffset_; the final offset becomes the scroll
 * view's content height. Switch rows write their setting at once. Checkbox rows show the current
 * option and, when tapped, slide in a child SettingsView listing the options, swapping the
 * navigation item's title and left button until returnFromOptionPage puts them back. Every change
 * calls changedBlock_, and a child page forwards its changes to its parent's.
 */
#include "app/settings/SettingsView.h"

#include <algorithm>

#include "model/AmbrelAppSettings.h"
#include "model/CollectionObject.h"
#include "model/DeviceUtility.h"
#include "model/State.h"
#include "model/Type.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIBlurEffect.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UISwitch.h"
#include "ui/appearance/AppAppearance.h"

namespace {

// The list is inset this much on both sides: a 320-wide view gives a 280-wide scroll view.
constexpr CGFloat kSideMargin = 20;
// The square touch area of an accessory button; its drawn mark fills the button and is centred in
// it.
constexpr CGFloat kAccessorySide = 44;

// The label is not sized here; callers either sizeToFit it or give it a frame.
std::shared_ptr<UILabel> makeLabel(const std::string& text, CGFloat fontSize, NSTextAlignment alignment,
                                   CGFloat alpha) {
    auto label = std::make_shared<UILabel>();
    label->setFont(AppAppearance::defaultFontOfSize(fontSize));
    label->setTextColor(AppAppearance::defaultLightColor());
    label->setTextAlignment(alignment);
    label->setAlpha(alpha);
    label->setText(text);
    return label;
}

// The position of the value among the values, if it is there.
std::optional<std::size_t> positionOf(int value, const std::vector<int>& values) {
    // With duplicate values, the first one wins.
    auto it = std::find(values.begin(), values.end(), value);
    return it == values.end() ? std::nullopt : std::optional<std::size_t>(it - values.begin());
}

// The drawn mark inside an accessory button.
std::shared_ptr<SettingsAccessoryView> markOf(const UIButton& button) {
    for (const auto& sub : button.subviews())
        if (auto mark = std::dynamic_pointer_cast<SettingsAccessoryView>(sub)) return mark;
    return nullptr;
}

// Gives null when there is no position or it runs past the items. A value missing from
// optionValues, or options shorter than the values, therefore show no text.
template <typename T>
const T* at(const std::vector<T>& items, std::optional<std::size_t> position) {
    return position && *position < items.size() ? &items[*position] : nullptr;
}

}  // namespace

SettingsView::SettingsView(CGRect frame) : UIView(frame) { initialize(); }

void SettingsView::initialize() {
    setBackgroundColor(UIColor::clearColor());
    CGRect blur = AppConstants::defaultCameraViewFrame();
    // The blur reaches one point past the camera frame at its top and at its bottom.
    blur.origin.y -= 1;
    blur.size.height += 2;
    effectView_ = std::make_shared<UIVisualEffectView>(UIBlurEffect::effectWithStyle(UIBlurEffectStyle::Dark), blur);
    effectView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(effectView_);

    // Under a see-through navigation bar the list starts below it (a 3.5-inch screen has no
    // room to spare for that).
    const CGFloat inset = AppConstants::cameraViewIsTransparent() && !DeviceUtility::has3Point5InchDisplay()
                              ? AppConstants::defaultNavigationBarHeight()
                              : 0;
    const CGSize size = bounds().size;
    scrollView_ =
        std::make_shared<UIScrollView>(CGRectMake(kSideMargin, inset, size.width - 2 * kSideMargin, size.height));
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setAlwaysBounceVertical(true);
    scrollView_->setClipsToBounds(true);
    contentView().addSubview(scrollView_);
}

// ---- The page ------------------------------------------------------------------------------------

void SettingsView::setLayout(Block layout) {
    // Setting a layout runs it at once.
    layout_ = std::move(layout);
    layoutSettings();
}

void SettingsView::layoutSettings() {
    // The offset restarts at 0, and layout_ adds its rows from the top, growing the offset as it
    // goes.
    layoutOffset_ = 0;
    if (layout_) layout_();
    // The content is as tall as the rows laid out, as wide as the list.
    scrollView_->setContentSize({scrollView_->bounds().size.width, layoutOffset_});
}

void SettingsView::layoutSubviews() {
    UIView::layoutSubviews();
    // This is re-applied on every layout, so the content width follows the scroll view when it is
    // resized, while the height stays the laid-out offset.
    scrollView_->setContentSize({scrollView_->bounds().size.width, layoutOffset_});
}

UIViewController* SettingsView::viewController() const {
    // Walks the responder chain up to the first view controller. With none, the option pages leave
    // the navigation item untouched.
    for (UIResponder* r = nextResponder(); r; r = r->nextResponder())
        if (auto* controller = dynamic_cast<UIViewController*>(r)) return controller;
    return nullptr;
}

void SettingsView::animateSettingsView(bool show, Completion completion) {
    // Starting at the opposite alpha makes this a fade in from 0 or a fade out from 1. The weak
    // reference keeps the animation from holding the view alive.
    setAlpha(show ? 0 : 1);
    std::weak_ptr<UIView> weak = weak_from_this();
    UIView::animateWithDuration(
        kFadeDuration, 0, 0.8, 1.0, 0,
        [weak, show] {
            if (auto self = weak.lock()) self->setAlpha(show ? 1 : 0);
        },
        std::move(completion));
}

// The block holds only a weak reference, because layout_ on this same view stores it; a strong one
// would keep the view alive through its own member.
SettingsView::Block SettingsView::basicLayout() {
    std::weak_ptr<UIView> weak = weak_from_this();
    return [weak] {
        auto self = std::static_pointer_cast<SettingsView>(weak.lock());
        if (!self) return;
        AmbrelAppSettings& settings = AmbrelAppSettings::sharedInstance();
        // Calls this page's changedBlock_ if the page still exists when a choice is made.
        auto changed = [weak] {
            if (auto page = std::static_pointer_cast<SettingsView>(weak.lock()); page && page->changedBlock_)
                page->changedBlock_();
        };

        self->addHeader("Photos");
        self->addSwitch(
            "Geotagging", std::string("Allows photos to be tagged with location information"),
            [&settings] { return settings.useGeotagging(); }, [&settings](bool on) { settings.setUseGeotagging(on); });

        // The modes by name, in the mode list's order, category headers left out.
        std::vector<std::string> modes;
        // Category entries and unnamed modes are skipped, so positions count only selectable
        // modes.
        for (const auto& object : TypeController::sharedInstance().modeType().objects())
            if (!object->category() && object->name()) modes.push_back(*object->name());
        // The option values are just the positions 0…n−1, so the checkbox works with list
        // positions and maps them back to names.
        std::vector<int> positions(modes.size());
        for (std::size_t i = 0; i < modes.size(); ++i) positions[i] = static_cast<int>(i);
        self->addCheckbox(
            "Default Mode", std::nullopt, modes, std::vector<std::string>(modes.size()), positions,
            [modes, &settings] {
                // A saved default mode that is no longer in the list shows as the first mode.
                auto it = std::find(modes.begin(), modes.end(), settings.defaultMode());
                return it == modes.end() ? 0 : static_cast<int>(it - modes.begin());
            },
            [modes, &settings, changed](int position) {
                // A position outside the list changes nothing.
                if (position < 0 || position >= static_cast<int>(modes.size())) return;
                const std::string& name = modes[position];
                const CollectionObject* mode = TypeController::sharedInstance().modeType().objectWithName(name);
                State* state = StateController::sharedInstance().namedState(kNamedStateDefault);
                // The default state's selected mode follows the choice only when both the mode and
                // that state exist, but the setting is saved either way.
                if (mode && state && state->selectedModeObject) {
                    state->selectedModeObject->name = name;
                    state->selectedModeObject->color = mode->color();
                }
                settings.setDefaultMode(name);
                changed();
            });

        self->addHeader("Camera");
        self->addSwitch(
            "Save Original", [&settings] { return settings.saveOriginal(); },
            [&settings](bool on) { settings.setSaveOriginal(on); });
        self->addSwitch(
            "Show Grid", [&settings] { return settings.showGrid(); },
            [&settings](bool on) { settings.setShowGrid(on); });

        self->addHeader("Saving");
        // The option values are the SaveMethod values, and the getter casts the current setting to
        // int so positionOf can find it. A setting not among these values shows no text and no
        // check mark.
        self->addCheckbox(
            "Album", std::nullopt, {"Prompt", "Save", "Save as Copy", "Export"},
            {"Prompt for how to save to use when you save a Photo from the album.",
             "Photos will be saved in place with versioning information so they can be edited.",
             "Photos will be saved as a copy with versioning information so they can be edited.",
             "Photos will be exported without versioning information."},
            {SaveMethodPrompt, SaveMethodSave, SaveMethodSaveAsCopy, SaveMethodExport},
            [&settings] { return static_cast<int>(settings.albumSaveMethod()); },
            [&settings, changed](int value) {
                settings.setAlbumSaveMethod(static_cast<SaveMethod>(value));
                changed();
            });
        // Camera photos offer only two of the album's methods. A setting of Prompt or Save finds
        // no match here and shows blank.
        self->addCheckbox(
            "Camera", std::nullopt, {"Save as Copy", "Export"},
            {"Photos from the camera will be saved with versioning information so they can be edited.",
             "Photos from the camera will be exported without versioning information."},
            {SaveMethodSaveAsCopy, SaveMethodExport},
            [&settings] { return static_cast<int>(settings.cameraSaveMethod()); },
            [&settings, changed](int value) {
                settings.setCameraSaveMethod(static_cast<SaveMethod>(value));
                changed();
            });
        self->addCheckbox(
            "Format", std::nullopt, {"JPEG", "PNG", "TIFF"},
            {"Photos will be saved as JPEG. Saved versions will be editable.",
             "Photos will be saved as lossless PNG. Photos will be automatically exported when saving and will not be "
             "editable.",
             "Photos will be saved as lossless TIFF. Photos will be automatically exported when saving and will not be "
             "editable."},
            {SaveTypeJPEG, SaveTypePNG, SaveTypeTIFF}, [&settings] { return static_cast<int>(settings.saveType()); },
            [&settings, changed](int value) {
                settings.setSaveType(static_cast<SaveType>(value));
                changed();
            });
    };
}

// ---- Rows ----------------------------------------------------------------------------------------

void SettingsView::addSettingsView(const std::shared_ptr<UIView>& view, CGFloat before, CGFloat after,
                                   UIViewAutoresizing mask, TappableBlock tappable) {
    // The row sits after its leading space, and the offset then moves past its height and trailing
    // space. At offset 100, with 20 before, 16 high and 4 after, the row goes at y 120 and the
    // offset becomes 140.
    layoutOffset_ += before;
    CGRect frame = view->frame();
    frame.origin.y = layoutOffset_;
    view->setFrame(frame);
    view->setAutoresizingMask(mask);
    scrollView_->addSubview(view);
    layoutOffset_ += frame.size.height + after;
    if (!tappable) return;
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    // The tap button covers the row together with its spacing; in the example above that is y 100,
    // 40 high.
    button->setFrame(CGRectMake(0, frame.origin.y - before, bounds().size.width, frame.size.height + before + after));
    button->addTarget(
        this,
        [tappable = std::move(tappable)](UIControl& sender, const UIEvent*) {
            tappable(static_cast<UIButton&>(sender));
        },
        UIControlEventTouchUpInside);
    // Added after the row, the button lies on top of it and receives the row's taps.
    scrollView_->addSubview(button);
}

void SettingsView::addHeader(const std::string& title) {
    // A small dimmed title with 20 points above and 4 below, underlined by a separator.
    auto label = makeLabel(title, 13, NSTextAlignment::Left, 0.3);
    label->sizeToFit();
    addSettingsView(label, 20, 4, UIViewAutoresizingFlexibleRightMargin);
    addSeparator();
}

void SettingsView::addSeparator() {
    // The line overhangs the list by 4 points on each side and is 1 point high.
    auto line = std::make_shared<UIView>(CGRectMake(-4, 0, scrollView_->bounds().size.width + 8, 1));
    line->setBackgroundColor(AppAppearance::defaultLightColor().colorWithAlphaComponent(0.15));
    addSettingsView(line);
}

// Builds the row but does not add it; callers place controls on it, then hand it to
// addSettingsView. Its height is the title's plus room for a description.
std::shared_ptr<UIView> SettingsView::addLabel(const std::string& title,
                                               const std::optional<std::string>& description) {
    const CGFloat width = scrollView_->bounds().size.width;
    auto row = std::make_shared<UIView>();
    auto titleLabel = makeLabel(title, 16, NSTextAlignment::Left, 1);
    titleLabel->sizeToFit();
    row->addSubview(titleLabel);
    CGFloat height = titleLabel->frame().size.height;
    if (description) {
        auto label = makeLabel(*description, 13, NSTextAlignment::Left, 0.6);
        label->setNumberOfLines(0);
        label->sizeToFit();
        const CGFloat lineHeight = label->frame().size.height;
        // The description is boxed to 62.5% of the width and 2.5 times its fitted height. A
        // 16-high fit gives a 40-high box, so a 19-high title makes a 59-high row.
        label->setFrame(CGRectMake(0, height + 4, 0.625 * width, 2.5 * lineHeight));
        row->addSubview(label);
        height += 2.5 * lineHeight;
    }
    row->setFrame(CGRectMake(0, 0, width, height));
    return row;
}

std::shared_ptr<UIButton> SettingsView::addAccessory(SettingsAccessoryType type) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(0, 0, kAccessorySide, kAccessorySide));
    button->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    // The mark is scaled to 1.1 and dimmed to 0.6 alpha, light on the dark blur.
    auto mark = std::make_shared<SettingsAccessoryView>(button->bounds(), type);
    mark->setTransform(CGAffineTransformMakeScale(1.1, 1.1));
    mark->setTintColor(AppAppearance::defaultLightColor());
    mark->setAlpha(0.6);
    button->addSubview(mark);
    return button;
}

std::shared_ptr<UIButton> SettingsView::placeAccessory(UIView& row, SettingsAccessoryType type) {
    auto accessory = addAccessory(type);
    // With interaction off, taps go through to the row's full-height button instead of stopping at
    // the accessory.
    accessory->setUserInteractionEnabled(false);
    const CGRect r = row.bounds();
    // Right-aligned and centred vertically: in a 280×59 row the button goes at x 236, y 7.5.
    accessory->setFrame(CGRectMake(r.size.width - kAccessorySide, (r.size.height - kAccessorySide) / 2, kAccessorySide,
                                   kAccessorySide));
    row.addSubview(accessory);
    return accessory;
}

void SettingsView::addSwitch(const std::string& title, const std::optional<std::string>& description, BoolGetBlock get,
                             BoolSetBlock set) {
    auto row = addLabel(title, description);
    auto control = std::make_shared<UISwitch>();
    control->setTintColor(AppAppearance::defaultLightColor().colorWithAlphaComponent(0.3));
    control->setOnTintColor(AppAppearance::defaultSecondaryAppColor());
    // Without a getter the switch starts off. Without a setter it still toggles, but nothing is
    // saved and changedBlock_ is not called.
    control->setOn(get ? get() : false);
    if (set) {
        std::weak_ptr<UIView> weak = weak_from_this();
        control->addTarget(
            this,
            [weak, set = std::move(set)](UIControl& sender, const UIEvent*) {
                set(static_cast<UISwitch&>(sender).isOn());
                if (auto self = std::static_pointer_cast<SettingsView>(weak.lock()); self && self->changedBlock_)
                    self->changedBlock_();
            },
            UIControlEventValueChanged);
    }
    const CGRect r = row->bounds();
    const CGSize size = control->frame().size;
    // The switch is right-aligned and centred vertically, and its flexible left margin keeps it at
    // the right edge when the row widens.
    control->setFrame(
        CGRectMake(r.size.width - size.width, (r.size.height - size.height) / 2, size.width, size.height));
    control->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    row->addSubview(control);
    addSettingsView(row, kRowSpacing);
    addSeparator();
}

void SettingsView::addCheckbox(const std::string& title, const std::optional<std::string>& description,
                               std::vector<std::string> options, std::vector<std::string> optionDescriptions,
                               std::vector<int> optionValues, IntGetBlock get, IntSetBlock set) {
    auto row = addLabel(title, description);
    auto accessory = placeAccessory(*row, SettingsAccessoryType::DisclosureIndicator);
    auto value = makeLabel("", 15, NSTextAlignment::Left, 0.6);
    value->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    row->addSubview(value);
    // The current option's title, ending the accessory's text gap before the drawn chevron.
    auto showValue = [options, optionValues, get, value = std::weak_ptr<UILabel>(value),
                      accessory = std::weak_ptr<UIButton>(accessory), row = std::weak_ptr<UIView>(row)] {
        auto label = value.lock();
        auto button = accessory.lock();
        auto r = row.lock();
        auto mark = button ? markOf(*button) : nullptr;
        // If any of these views is gone, the label is left as it was.
        if (!label || !mark || !r) return;
        const std::string* text = at(options, get ? positionOf(get(), optionValues) : std::nullopt);
        label->setText(text ? *text : std::string());
        label->sizeToFit();
        const CGSize size = label->frame().size;
        // The chevron's left edge in row space, with the mark's 1.1 scale included. A mark frame
        // at x 18 in a 44-wide button scales to 17.6; with the button at x 236 that is 253.6, so
        // the label ends at 245.6.
        const CGFloat chevron = CGRectGetMinX(mark->convertRectToView(mark->markFrame(), r.get()));
        label->setFrame(CGRectMake(chevron - SettingsAccessoryView::kTextGap - size.width,
                                   (r->bounds().size.height - size.height) / 2, size.width, size.height));
    };
    // The text is shown now, and showValue is also handed on as the page's back block, so the row
    // shows the new choice after returning.
    showValue();
    std::weak_ptr<UIView> weak = weak_from_this();
    // A tap opens an option page with copies of this row's lists and accessors.
    addSettingsView(row, kRowSpacing, [=](UIButton&) {
        auto self = std::static_pointer_cast<SettingsView>(weak.lock());
        if (!self || self->optionPage_) return;  // a page is shown or still sliding
        self->animateCheckbox(title, description, options, optionDescriptions, optionValues, get, set, showValue);
    });
    addSeparator();
}

void SettingsView::addCheckboxRows(const std::string& title, const std::optional<std::string>& description,
                                   const std::vector<std::string>& options,
                                   const std::vector<std::string>& optionDescriptions,
                                   const std::vector<int>& optionValues, const IntGetBlock& get,
                                   const IntSetBlock& set) {
    // An empty header gives the list its top spacing and separator.
    addHeader("");
    // Only an option whose value equals the current setting gets the check mark; with no match,
    // none is shown.
    const std::optional<std::size_t> selected = get ? positionOf(get(), optionValues) : std::nullopt;
    std::weak_ptr<UIView> weak = weak_from_this();
    for (std::size_t i = 0; i < options.size(); ++i) {
        auto row = addLabel(options[i], std::nullopt);
        // checkmark_ is the mark inside the accessory button, so removing its superview below
        // takes away the whole button.
        if (selected == i) checkmark_ = markOf(*placeAccessory(*row, SettingsAccessoryType::Checkmark));
        addSettingsView(
            row, kRowSpacing,
            [weak, row = std::weak_ptr<UIView>(row), i, optionDescriptions, optionValues, set](UIButton&) {
                auto self = std::static_pointer_cast<SettingsView>(weak.lock());
                auto tapped = row.lock();
                if (!self || !tapped) return;
                if (self->checkmark_) self->checkmark_->superview()->removeFromSuperview();
                self->checkmark_ = markOf(*self->placeAccessory(*tapped, SettingsAccessoryType::Checkmark));
                // The description below follows the tapped option, and an option without a
                // description shows blank.
                if (self->descriptionLabel_)
                    self->descriptionLabel_->setText(i < optionDescriptions.size() ? optionDescriptions[i] : "");
                // The setter gets the option's value, not its position.
                if (set && i < optionValues.size()) set(optionValues[i]);
            });
        addSeparator();
    }
    const std::string* text = at(optionDescriptions, selected);
    // The description sits under the options, starting with the selected option's text.
    descriptionLabel_ = addDescription(text ? *text : std::string());
}

std::shared_ptr<UILabel> SettingsView::addDescription(const std::string& text) {
    auto label = makeLabel(text, 15, NSTextAlignment::Center, 0.6);
    label->setNumberOfLines(0);
    label->sizeToFit();
    // The box is as wide as the list and 3.5 times the label's fitted height.
    label->setFrame(CGRectMake(0, 0, scrollView_->bounds().size.width, 3.5 * label->frame().size.height));
    addSettingsView(label, 8, 4);
    return label;
}

void SettingsView::animateCheckbox(const std::string& title, const std::optional<std::string>& description,
                                   std::vector<std::string> options, std::vector<std::string> optionDescriptions,
                                   std::vector<int> optionValues, IntGetBlock get, IntSetBlock set, Block back) {
    // The child page covers this view and starts one width to the right; it slides in while the
    // list fades out.
    auto page = std::make_shared<SettingsView>(bounds());
    page->setUseBlurBackground(false);
    page->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    std::weak_ptr<UIView> weak = weak_from_this();
    // Changes on the child page reach this page's changedBlock_, if this page still exists.
    page->setChangedBlock([weak] {
        if (auto self = std::static_pointer_cast<SettingsView>(weak.lock()); self && self->changedBlock_)
            self->changedBlock_();
    });
    std::weak_ptr<UIView> weakPage = page;
    // The page's own layout holds the page only weakly. setLayout runs it at once, so the option
    // rows exist before the slide starts.
    page->setLayout([=] {
        if (auto p = std::static_pointer_cast<SettingsView>(weakPage.lock()))
            p->addCheckboxRows(title, description, options, optionDescriptions, optionValues, get, set);
    });
    page->setTransform(CGAffineTransformMakeTranslation(bounds().size.width, 0));
    addSubview(page);
    // While optionPage_ is set, taps on checkbox rows open nothing more.
    optionPage_ = page;
    optionPageBack_ = std::move(back);

    if (UIViewController* controller = viewController()) {
        UINavigationItem& item = controller->navigationItem();
        // The title view and left item are kept so that returnFromOptionPage can put them back.
        keptTitleView_ = item.titleView();
        keptLeftItem_ = item.leftBarButtonItem();
        item.setLeftBarButtonItem(UIBarButtonItem::itemWithImage(
            UIImage::imageNamed("backButton"), UIBarButtonItemStyle::Plain, [weak](UIBarButtonItem&) {
                if (auto self = std::static_pointer_cast<SettingsView>(weak.lock())) self->returnFromOptionPage();
            }));
        item.setTitleView(AppAppearance::titleViewWithString(title));
    }
    auto list = scrollView_;
    UIView::animateWithDuration(
        kPageDuration, 0, 0.8, 1.0, 0,
        [list, page] {
            list->setAlpha(0);
            page->setTransform(CGAffineTransformIdentity);
        },
        nullptr);
}

void SettingsView::returnFromOptionPage() {
    auto page = optionPage_;
    // returning_ keeps a second back tap from starting a second return while the first is still
    // sliding.
    if (!page || returning_) return;
    returning_ = true;
    if (UIViewController* controller = viewController()) {
        UINavigationItem& item = controller->navigationItem();
        item.setTitleView(std::move(keptTitleView_));
        item.setLeftBarButtonItem(std::move(keptLeftItem_));
    }
    keptTitleView_.reset();
    keptLeftItem_.reset();
    // The back block is taken out before it runs, so it runs once per page.
    if (auto back = std::move(optionPageBack_)) back();
    optionPageBack_ = nullptr;
    // The page fades while it slides back to the right and the list fades in again.
    UIView::animateWithDuration(
        kPageFadeDuration, 0, 0.8, 1.0, 0, [page] { page->setAlpha(0); }, nullptr);
    auto list = scrollView_;
    const CGFloat width = bounds().size.width;
    std::weak_ptr<UIView> weak = weak_from_this();
    UIView::animateWithDuration(
        kPageDuration, 0, 0.8, 1.0, 0,
        [list, page, width] {
            list->setAlpha(1);
            page->setTransform(CGAffineTransformMakeTranslation(width, 0));
        },
        [weak, page](bool) {
            page->removeFromSuperview();
            auto self = std::static_pointer_cast<SettingsView>(weak.lock());
            // optionPage_ and returning_ are cleared only when the slide ends, and only if no
            // other page has replaced this one, so no new page can open before then.
            if (!self || self->optionPage_ != page) return;
            self->optionPage_.reset();
            self->returning_ = false;
        });
}
