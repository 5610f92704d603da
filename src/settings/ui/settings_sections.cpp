/*
 * Builds the forms of the settings sections, mostly cards of labelled controls tied to the
 * controller's properties. A user's edit writes a property or calls a setter, and followFields
 * redraws the controls when the followed property changes, so the controller holds the state and
 * the widgets show it. Saving goes through runSave, which starts a controller coroutine without
 * waiting for it. Many callbacks hold the controller by plain reference, so it has to outlive the
 * widgets they belong to. Item order in several lists carries meaning, because indexes are turned
 * into values.
 */
#include "settings/ui/settings_sections.h"

#include "core/async.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/filter_chip.h"
#include "core/ui/glyph_view.h"
#include "core/ui/icons.h"
#include "core/ui/labeled_field.h"
#include "core/ui/segmented_choice.h"
#include "core/ui/settings_blocks.h"
#include "core/ui/theme.h"
#include "settings/settings_controller.h"
#include "settings/ui/logo_picker.h"
#include "settings/ui/receipt_logo_size_control.h"
#include "settings/ui/sample_data_card.h"
#include "settings/ui/settings_bindings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Awaits the task and drops its bool, which turns a Task<bool> into the plain Task<> that
// runSave() detaches. Taking the task by value keeps it owned by this coroutine until it finishes.
QCoro::Task<> withoutResult(QCoro::Task<bool> task)
{
    co_await std::move(task);
}

} // namespace

// Wraps a controller method as a button callback. `save` is called at the press, not here, so it
// works on the fields as they are then. The controller is held weakly: if it is gone, the press
// does nothing. The task's bool is dropped, so the button learns nothing of the outcome.
std::function<void()> runSave(
    SettingsController& controller, QString what, std::function<QCoro::Task<bool>(SettingsController&)> save)
{
    QPointer<SettingsController> target(&controller);
    return [target, what, save] {
        if (target) {
            runDetached(what, withoutResult(save(*target)));
        }
    };
}

namespace {

// A save button that shows the controller's `saving` flag.
SettingsSectionCard* sectionCard(SettingsController& controller, const QString& headingKey,
    const QString& descriptionKey, std::function<void()> save)
{
    auto* card = new SettingsSectionCard(trKey(headingKey), trKey(descriptionKey), std::move(save));
    // Guards against a card without a save button; the language section, for one, passes an empty
    // `save`. The button is the binding's owner, so no update reaches it after it is destroyed.
    if (AppButton* button = card->saveButton()) {
        followFields(button, {&controller.saving},
            [button, &controller] { button->setLoading(controller.saving.value()); });
    }
    return card;
}

QLineEdit* lineEdit(const QString& name, const QString& placeholder)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    return edit;
}

// A text field of two to three lines in which Enter starts a new line.
QPlainTextEdit* multiLine(const QString& name, const QString& placeholder)
{
    auto* edit = new QPlainTextEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    // By default a plain text edit takes Tab as a character, which would hold keyboard users in
    // the field.
    edit->setTabChangesFocus(true);
    const int line = QFontMetrics(activeTheme().font(14)).lineSpacing();
    edit->setMinimumHeight(line * 2 + 24);
    edit->setMaximumHeight(line * 3 + 24);
    return edit;
}

// Limits which characters can be typed, not how they are arranged: `[0-9.]*` accepts both 10.5 and
// 1..2, and the star lets the field be emptied. The validator tests the whole text and is parented
// to the field, so it is destroyed with it.
void restrictTo(QLineEdit* edit, const QString& pattern)
{
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
}

// Two-way binding for a switch. A flip writes the property, and the property's change calls
// setOn(); the round ends because QProperty does not notify when it is set to the value it already
// holds. `field` is captured by reference, so it must outlive the tile.
SettingsSwitchTile* switchTile(
    const QString& name, const QString& titleKey, const QString& subtitleKey, QProperty<bool>& field)
{
    auto* tile = new SettingsSwitchTile(trKey(titleKey), trKey(subtitleKey));
    tile->setObjectName(name);
    QObject::connect(tile, &SettingsSwitchTile::switched, tile, [&field](bool on) { field = on; });
    followFields(tile, {&field}, [tile, &field] { tile->setOn(field.value()); });
    return tile;
}

// The two callbacks only ask the controller; the path to show comes back through `field`. The
// caller must pair `target` with the property that holds that logo's path, as LogoTarget::store
// with storeLogoPath, or the picker would show one logo and change the other.
LogoPicker* logoPicker(SettingsController& controller, LogoTarget target, QProperty<QString>& field)
{
    QPointer<SettingsController> owner(&controller);
    auto* picker = new LogoPicker(
        [owner, target] {
            if (owner) {
                runDetached(u"SettingsController.pickLogo"_s, owner->pickLogo(target));
            }
        },
        [owner, target] {
            if (owner) {
                owner->clearLogo(target);
            }
        });
    followFields(picker, {&field}, [picker, &field] { picker->setPath(field.value()); });
    return picker;
}

OptionCard* optionCard(
    const QString& name, IconGlyph glyph, const QString& titleKey, const QString& subtitleKey)
{
    auto* card = new OptionCard(glyph, trKey(titleKey), trKey(subtitleKey));
    card->setObjectName(name);
    return card;
}

} // namespace

// The card's save callback carries no values: typing has already put them in the controller's
// properties.
QWidget* buildStoreSection(SettingsController& controller)
{
    SettingsSectionCard* card
        = sectionCard(controller, u"settings.store.heading"_s, u"settings.store.description"_s,
            runSave(controller, u"SettingsController.saveStore"_s,
                [](SettingsController& c) { return c.saveStore(); }));
    QLineEdit* name = lineEdit(u"storeName"_s, trKey(u"settings.store.name.hint"_s));
    bindText(name, controller.storeName);
    QPlainTextEdit* address = multiLine(u"storeAddress"_s, trKey(u"settings.store.address.hint"_s));
    bindText(address, controller.storeAddress);
    QLineEdit* phone = lineEdit(u"storePhone"_s, trKey(u"settings.store.phone.hint"_s));
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    bindText(phone, controller.storePhone);
    // Enter moves on to the address, as in a paper form.
    QObject::connect(name, &QLineEdit::returnPressed, address, [address] { address->setFocus(); });

    card->body()->addWidget(settingsField(trKey(u"settings.store.name.label"_s), name));
    card->body()->addWidget(settingsField(trKey(u"settings.store.address.label"_s), address));
    card->body()->addWidget(settingsField(trKey(u"settings.store.phone.label"_s), phone));
    card->body()->addWidget(settingsField(trKey(u"settings.store.logo.label"_s),
        logoPicker(controller, LogoTarget::store, controller.storeLogoPath),
        trKey(u"settings.store.logo.hint"_s)));
    return card;
}

QWidget* buildReceiptSection(SettingsController& controller)
{
    SettingsSectionCard* card
        = sectionCard(controller, u"settings.receipt.heading"_s, u"settings.receipt.description"_s,
            runSave(controller, u"SettingsController.saveReceipt"_s,
                [](SettingsController& c) { return c.saveReceipt(); }));
    QPlainTextEdit* header = multiLine(u"receiptHeader"_s, trKey(u"settings.receipt.header.placeholder"_s));
    bindText(header, controller.receiptHeader);
    QPlainTextEdit* footer = multiLine(u"receiptFooter"_s, trKey(u"settings.receipt.footer.placeholder"_s));
    bindText(footer, controller.receiptFooter);

    auto* paper = new QComboBox;
    paper->setObjectName(u"paperWidth"_s);
    // Each item shows a translated label but carries the bare code, 58 or 80, as its data. Only
    // the code reaches the controller, so the stored value does not depend on the language.
    for (const QString& width : {u"58"_s, u"80"_s}) {
        paper->addItem(trKey(u"settings.receipt.paperWidth.option"_s, {{u"width"_s, width}}), width);
    }
    // `activated` fires for a user's choice and not for setCurrentIndex(), so the binding below
    // cannot write back through it.
    QObject::connect(paper, &QComboBox::activated, paper,
        [paper, &controller](int index) { controller.paperWidth = paper->itemData(index).toString(); });
    // findData() gives -1 for a width not in the list; the box then shows no choice and the stored
    // value stays as it is.
    followFields(paper, {&controller.paperWidth},
        [paper, &controller] { paper->setCurrentIndex(paper->findData(controller.paperWidth.value())); });

    card->body()->addWidget(settingsField(
        trKey(u"settings.receipt.header.label"_s), header, trKey(u"settings.receipt.header.hint"_s)));
    card->body()->addWidget(settingsField(
        trKey(u"settings.receipt.footer.label"_s), footer, trKey(u"settings.receipt.footer.hint"_s)));
    card->body()->addWidget(settingsField(
        trKey(u"settings.receipt.paperWidth.label"_s), paper, trKey(u"settings.receipt.paperWidth.hint"_s)));
    card->body()->addWidget(switchTile(u"receiptShowBarcode"_s, u"settings.receipt.showBarcode.title"_s,
        u"settings.receipt.showBarcode.subtitle"_s, controller.receiptShowBarcode));
    card->body()->addWidget(switchTile(u"receiptShowLogo"_s, u"settings.receipt.showLogo.title"_s,
        u"settings.receipt.showLogo.subtitle"_s, controller.receiptShowLogo));
    card->body()->addWidget(settingsField(trKey(u"settings.receipt.logo.label"_s),
        logoPicker(controller, LogoTarget::receipt, controller.receiptLogoPath),
        trKey(u"settings.receipt.logo.hint"_s)));
    auto* size = new ReceiptLogoSizeControl(controller);
    size->setObjectName(u"receiptLogoSize"_s);
    card->body()->addWidget(settingsField(
        trKey(u"settings.receipt.logoSize.label"_s), size, trKey(u"settings.receipt.logoSize.hint"_s)));
    return card;
}

// Here the controls write through setters instead of properties of their own and share one
// binding. When `currencyRevision` changes, a single callback reads currencyChoice() and refreshes
// presets, symbol, decimals, position and preview together, so they show the same choice.
QWidget* buildCurrencySection(SettingsController& controller)
{
    SettingsSectionCard* card
        = sectionCard(controller, u"settings.currency.heading"_s, u"settings.currency.description"_s,
            runSave(controller, u"SettingsController.saveCurrency"_s,
                [](SettingsController& c) { return c.saveCurrency(); }));

    auto* presets = new QWidget;
    auto* presetRow = new QHBoxLayout(presets);
    presetRow->setContentsMargins(0, 0, 0, 0);
    presetRow->setSpacing(8);
    QList<FilterChip*> chips;
    // The binding below addresses the chips by position, chips[0] for usd and chips[1] for iqd, so
    // this order must not change alone. The name also completes the translation key and the object
    // name, as in preset_iqd.
    const QList<std::pair<CurrencyPreset, QString>> choices{
        {CurrencyPreset::usd, u"usd"_s}, {CurrencyPreset::iqd, u"iqd"_s}};
    for (const auto& [preset, name] : choices) {
        auto* chip = new FilterChip(trKey(u"settings.currency.preset."_s + name));
        chip->setObjectName(u"preset_"_s + name);
        // Copies the preset into the lambda, which runs long after the loop variable is gone. The
        // handler changes the controller; the other controls catch up through the binding.
        QObject::connect(chip, &QAbstractButton::clicked, chip,
            [&controller, preset = preset] { controller.applyCurrencyPreset(preset); });
        chips.append(chip);
        presetRow->addWidget(chip);
    }
    presetRow->addStretch(1);

    QLineEdit* symbol = lineEdit(u"currencySymbol"_s, u"$"_s);
    // `textEdited` is sent for a user's edits but not for setText(), so showing a symbol from the
    // controller need not call the setter again.
    QObject::connect(symbol, &QLineEdit::textEdited, symbol,
        [&controller](const QString& text) { controller.setCurrencySymbol(text); });

    auto* decimals = new QComboBox;
    decimals->setObjectName(u"currencyDecimals"_s);
    // The item's index is the number of decimals: index 3 means 3 places. Both the setter and the
    // binding rely on it, so the list has to start at 0 and have no gaps.
    for (int i = 0; i <= 4; ++i) {
        decimals->addItem(QString::number(i), i);
    }
    QObject::connect(decimals, &QComboBox::activated, decimals,
        [&controller](int index) { controller.setCurrencyDecimals(index); });

    // Position in this list is the value: 0 puts the symbol before the amount, 1 after it. The
    // handler's `index == 1` and the binding's `symbolAfter ? 1 : 0` must keep to that order.
    auto* position
        = new SegmentedChoice({{trKey(u"settings.currency.position.before"_s), IconGlyph::chevronLeft},
            {trKey(u"settings.currency.position.after"_s), IconGlyph::chevronRight}});
    position->setObjectName(u"currencyPosition"_s);
    QObject::connect(position, &SegmentedChoice::chosen, position,
        [&controller](int index) { controller.setCurrencySymbolAfter(index == 1); });

    auto* preview = new QWidget;
    auto* previewRow = new QHBoxLayout(preview);
    previewRow->setContentsMargins(12, 10, 12, 10);
    previewRow->setSpacing(8);
    previewRow->addWidget(
        new GlyphView(IconGlyph::eye, 18, [](const AppTheme& t) { return t.scheme.primary; }));
    auto* previewLabel = new QLabel(trKey(u"settings.currency.preview"_s));
    previewLabel->setFont(activeTheme().font(13));
    setStyleRole(previewLabel, u"muted"_s);
    auto* previewAmount = new QLabel;
    previewAmount->setObjectName(u"currencyPreview"_s);
    previewAmount->setFont(activeTheme().font(15, QFont::Bold));
    // Amounts read left to right in either language.
    previewAmount->setLayoutDirection(Qt::LeftToRight);
    previewRow->addWidget(previewLabel);
    previewRow->addWidget(previewAmount);
    previewRow->addStretch(1);
    preview->setObjectName(u"currencyPreviewBox"_s);
    preview->setAttribute(Qt::WA_StyledBackground);
    // By name: the box alone is tinted, not the labels in it.
    preview->setStyleSheet(u"#currencyPreviewBox { background-color: %1; border-radius: 8px; }"_s.arg(
        cssColor(activeTheme().scheme.surfaceContainerLow)));

    // Runs at once, so the chips and controls must exist by now. The pointers and the chip list
    // are captured by copy, the controller by reference. The card owns the binding and its body
    // receives these widgets below, so callback and controls end together.
    followFields(card, {&controller.currencyRevision}, [=, &controller] {
        const CurrencyChoice choice = controller.currencyChoice();
        const std::optional<CurrencyPreset> matched = matchingCurrencyPreset(choice);
        // `matched` is empty when the choice fits no preset, and an empty optional equals neither
        // value, so both chips are cleared for a custom format.
        chips[0]->setChecked(matched == CurrencyPreset::usd);
        chips[1]->setChecked(matched == CurrencyPreset::iqd);
        setControllerText(symbol, choice.symbol);
        decimals->setCurrentIndex(choice.decimals);
        position->setCurrentIndex(choice.symbolAfter ? 1 : 0);
        previewAmount->setText(currencyPreviewText(choice));
    });

    card->body()->addWidget(settingsField(trKey(u"settings.currency.preset.label"_s), presets));
    card->body()->addWidget(settingsField(trKey(u"settings.currency.symbol.label"_s), symbol));
    card->body()->addWidget(settingsField(
        trKey(u"settings.currency.decimals.label"_s), decimals, trKey(u"settings.currency.decimals.hint"_s)));
    card->body()->addWidget(settingsField(trKey(u"settings.currency.position.label"_s), position));
    card->body()->addWidget(preview);
    return card;
}

QWidget* buildPosSection(SettingsController& controller)
{
    SettingsSectionCard* card
        = sectionCard(controller, u"settings.pos.heading"_s, u"settings.pos.description"_s,
            runSave(controller, u"SettingsController.savePos"_s,
                [](SettingsController& c) { return c.savePos(); }));

    auto* modes = new QWidget;
    modes->setObjectName(u"checkoutModeSelector"_s);
    auto* modeColumn = new QVBoxLayout(modes);
    modeColumn->setContentsMargins(0, 0, 0, 0);
    modeColumn->setSpacing(8);
    OptionCard* direct = optionCard(u"checkoutDirect"_s, IconGlyph::bolt,
        u"settings.pos.checkoutMode.direct.title"_s, u"settings.pos.checkoutMode.direct.subtitle"_s);
    OptionCard* select = optionCard(u"checkoutSelect"_s, IconGlyph::wallet,
        u"settings.pos.checkoutMode.select.title"_s, u"settings.pos.checkoutMode.select.subtitle"_s);
    modeColumn->addWidget(direct);
    modeColumn->addWidget(select);
    QObject::connect(direct, &QAbstractButton::clicked, direct,
        [&controller] { controller.checkoutMode = CheckoutMode::direct; });
    QObject::connect(select, &QAbstractButton::clicked, select,
        [&controller] { controller.checkoutMode = CheckoutMode::selectPayment; });
    // A mode other than direct selects the second card. Only the chosen card is set; the other is
    // not unchecked here, so the two have to exclude each other.
    followFields(modes, {&controller.checkoutMode}, [direct, select, &controller] {
        (controller.checkoutMode.value() == CheckoutMode::direct ? direct : select)->setChecked(true);
    });

    auto* loyalty = new QWidget;
    auto* loyaltyRow = new QHBoxLayout(loyalty);
    loyaltyRow->setContentsMargins(0, 0, 0, 0);
    loyaltyRow->setSpacing(8);
    QLineEdit* rate = lineEdit(u"loyaltyRate"_s, u"0"_s);
    // The rate stays text in the controller, so a half-typed value such as `1.` on the way to 1.5
    // is not rewritten under the cursor.
    restrictTo(rate, u"[0-9.]*"_s);
    rate->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    bindText(rate, controller.loyaltyRate);
    auto* suffix = new QLabel(trKey(u"settings.pos.loyalty.suffix"_s));
    setStyleRole(suffix, u"muted"_s);
    loyaltyRow->addWidget(rate, 1);
    loyaltyRow->addWidget(suffix);

    card->body()->addWidget(settingsField(
        trKey(u"settings.pos.checkoutMode.label"_s), modes, trKey(u"settings.pos.checkoutMode.hint"_s)));
    card->body()->addWidget(switchTile(u"openDrawer"_s, u"settings.pos.openDrawer.title"_s,
        u"settings.pos.openDrawer.subtitle"_s, controller.openDrawerOnSale));
    card->body()->addWidget(switchTile(u"autoPrint"_s, u"settings.pos.autoPrint.title"_s,
        u"settings.pos.autoPrint.subtitle"_s, controller.autoPrintReceipt));
    card->body()->addWidget(switchTile(u"negativeStock"_s, u"settings.pos.negativeStock.title"_s,
        u"settings.pos.negativeStock.subtitle"_s, controller.allowNegativeStock));
    card->body()->addWidget(settingsField(
        trKey(u"settings.pos.loyalty.label"_s), loyalty, trKey(u"settings.pos.loyalty.hint"_s)));
    return card;
}

QWidget* buildThemeSection(SettingsController& controller)
{
    SettingsSectionCard* card
        = sectionCard(controller, u"settings.theme.heading"_s, u"settings.theme.description"_s,
            runSave(controller, u"SettingsController.saveTheme"_s,
                [](SettingsController& c) { return c.saveTheme(); }));
    // The binding below uses the enum's number as an index into `options`, so these entries must
    // stand in the order of ThemeMode's values. Each name also completes three strings: dark gives
    // the object name theme_dark and the keys settings.theme.dark.label and
    // settings.theme.dark.description.
    const QList<std::tuple<ThemeMode, QString, IconGlyph>> modes{
        {ThemeMode::light, u"light"_s, IconGlyph::eye}, {ThemeMode::dark, u"dark"_s, IconGlyph::eyeOff},
        {ThemeMode::system, u"system"_s, IconGlyph::settings}};
    QList<OptionCard*> options;
    for (const auto& [mode, name, glyph] : modes) {
        OptionCard* option = optionCard(u"theme_"_s + name, glyph, u"settings.theme."_s + name + u".label"_s,
            u"settings.theme."_s + name + u".description"_s);
        QObject::connect(option, &QAbstractButton::clicked, option,
            [&controller, mode = mode] { controller.themeMode = mode; });
        options.append(option);
        card->body()->addWidget(option);
    }
    followFields(card, {&controller.themeMode},
        [options, &controller] { options[int(controller.themeMode.value())]->setChecked(true); });
    return card;
}

// Has no save callback: choosing a language calls switchLanguage() straight away, so nothing is
// left to confirm.
QWidget* buildLanguageSection(SettingsController& controller)
{
    SettingsSectionCard* card
        = sectionCard(controller, u"settings.language.heading"_s, u"settings.language.description"_s, {});
    auto* choice = new QComboBox;
    choice->setObjectName(u"languageChoice"_s);
    choice->addItem(trKey(u"settings.language.english"_s), u"en"_s);
    choice->addItem(trKey(u"settings.language.arabic"_s), u"ar"_s);
    QPointer<SettingsController> owner(&controller);
    QObject::connect(choice, &QComboBox::activated, choice, [choice, owner](int index) {
        if (owner) {
            runDetached(u"SettingsController.switchLanguage"_s,
                owner->switchLanguage(choice->itemData(index).toString()));
        }
    });
    // An unknown language gives -1 from findData(), which qMax() raises to 0, so the box shows
    // English instead of going blank.
    followFields(choice, {&controller.language}, [choice, &controller] {
        choice->setCurrentIndex(qMax(0, choice->findData(controller.language.value())));
    });

    auto* note = new QWidget;
    auto* noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(12, 10, 12, 10);
    noteRow->setSpacing(10);
    noteRow->addWidget(new GlyphView(IconGlyph::info, 18, [](const AppTheme& t) { return t.scheme.primary; }),
        0, Qt::AlignTop);
    auto* noteText = new QLabel(trKey(u"settings.language.note"_s));
    noteText->setWordWrap(true);
    noteText->setFont(activeTheme().font(13));
    noteRow->addWidget(noteText, 1);
    note->setObjectName(u"languageNote"_s);
    note->setAttribute(Qt::WA_StyledBackground);
    note->setStyleSheet(u"#languageNote { background-color: %1; border-radius: 8px; }"_s.arg(
        cssColor(withOpacity(activeTheme().scheme.primary, 0.08))));

    card->body()->addWidget(settingsField(trKey(u"settings.language.label"_s), choice));
    card->body()->addWidget(note);
    return card;
}

QWidget* buildDataSection(SettingsController& /*controller*/)
{
    return new SampleDataCard;
}

// Builds the USB and the LAN fields together and shows one group at a time by `printerMode`.
// Hiding a group does not clear it: the name, address and port stay in their properties when the
// user switches back and forth.
QWidget* buildPrinterSection(SettingsController& controller)
{
    SettingsSectionCard* card
        = sectionCard(controller, u"settings.printer.heading"_s, u"settings.printer.description"_s,
            runSave(controller, u"SettingsController.savePrinter"_s,
                [](SettingsController& c) { return c.savePrinter(); }));
    auto* test = new AppButton(trKey(u"settings.printer.testPrint"_s), AppButtonVariant::secondary);
    test->setObjectName(u"testPrint"_s);
    test->setGlyph(IconGlyph::receipt);
    // testPrint() goes through runSave() like a save, although it stores nothing from here. Its
    // button follows `testPrinting`, not `saving`, so the two buttons show separate progress.
    test->setOnPressed(runSave(
        controller, u"SettingsController.testPrint"_s, [](SettingsController& c) { return c.testPrint(); }));
    followFields(test, {&controller.testPrinting},
        [test, &controller] { test->setLoading(controller.testPrinting.value()); });
    card->addExtraAction(test);

    auto* connection = new SegmentedChoice({{trKey(u"settings.printer.connection.usb"_s), IconGlyph::bolt},
        {trKey(u"settings.printer.connection.lan"_s), IconGlyph::cloudUpload}});
    connection->setObjectName(u"printerConnection"_s);
    QObject::connect(connection, &SegmentedChoice::chosen, connection, [&controller](int index) {
        controller.printerMode = index == 1 ? PrinterMode::lan : PrinterMode::usb;
    });

    // USB: the installed printers.
    auto* picker = new QWidget;
    auto* pickerRow = new QHBoxLayout(picker);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    pickerRow->setSpacing(8);
    auto* printers = new QComboBox;
    printers->setObjectName(u"printerChoice"_s);
    // Sizes the box for 20 characters instead of its longest item, so a long printer name cannot
    // widen the form.
    printers->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    printers->setMinimumContentsLength(20);
    auto* refresh = new AppButton(QString(), AppButtonVariant::text);
    refresh->setObjectName(u"refreshPrinters"_s);
    refresh->setGlyph(IconGlyph::refresh);
    refresh->setToolTip(trKey(u"settings.printer.refreshTooltip"_s));
    QPointer<SettingsController> owner(&controller);
    refresh->setOnPressed([owner] {
        if (owner) {
            runDetached(u"SettingsController.refreshPrinters"_s, owner->refreshPrinters());
        }
    });
    pickerRow->addWidget(printers, 1);
    pickerRow->addWidget(refresh);
    // Stores the name, not the index: after a refresh the same index might mean another printer.
    QObject::connect(printers, &QComboBox::activated, printers,
        [printers, &controller](int index) { controller.printerName = printers->itemText(index); });
    // Follows three properties with one callback, since the list, the reading state and the chosen
    // name decide the box together. A change in one of them refills the box from scratch and then
    // selects the stored name again.
    followFields(printers, {&controller.printers, &controller.printersLoading, &controller.printerName},
        [printers, refresh, &controller] {
            const QStringList names = controller.printers.value();
            const bool reading = controller.printersLoading.value();
            // Clearing and refilling moves the current index along the way; the blocker keeps
            // those passing values from being signalled until the callback returns.
            const QSignalBlocker block(printers);
            printers->clear();
            // The box cuts a long name with an ellipsis; the tooltip keeps it whole.
            for (const QString& name : names) {
                printers->addItem(name);
                printers->setItemData(printers->count() - 1, name, Qt::ToolTipRole);
            }
            // Reading is tested before emptiness, so a list that is empty because it is still
            // being read says loading, not that there are no printers. The text is visible only
            // while nothing is selected.
            printers->setPlaceholderText(trKey(reading ? u"settings.printer.windowsPrinter.loading"_s
                    : names.isEmpty()                  ? u"settings.printer.windowsPrinter.empty"_s
                                                       : u"settings.printer.windowsPrinter.select"_s));
            // indexOf() gives -1 for a name not in the list, and the box then shows the
            // placeholder. `printerName` is left alone, so the choice returns when a later refresh
            // lists that printer again.
            printers->setCurrentIndex(int(names.indexOf(controller.printerName.value())));
            // Disabled while reading, so a press cannot start a second read on top of the first.
            refresh->setEnabled(!reading);
            refresh->setLoading(reading);
        });
    LabeledField* usbField = settingsField(trKey(u"settings.printer.windowsPrinter.label"_s), picker,
        trKey(u"settings.printer.windowsPrinter.hint"_s));
    usbField->setObjectName(u"usbPrinterField"_s);

    // LAN: address and port.
    auto* lan = new QWidget;
    lan->setObjectName(u"lanPrinterFields"_s);
    auto* lanColumn = new QVBoxLayout(lan);
    lanColumn->setContentsMargins(0, 0, 0, 0);
    lanColumn->setSpacing(16);
    QLineEdit* ip = lineEdit(u"printerIp"_s, trKey(u"settings.printer.ip.hint"_s));
    restrictTo(ip, u"[0-9.]*"_s);
    bindText(ip, controller.printerIp);
    QLineEdit* port = lineEdit(u"printerPort"_s, u"9100"_s);
    restrictTo(port, u"[0-9]*"_s);
    port->setInputMethodHints(Qt::ImhDigitsOnly);
    bindText(port, controller.printerPort);
    lanColumn->addWidget(settingsField(trKey(u"settings.printer.ip.label"_s), ip));
    lanColumn->addWidget(
        settingsField(trKey(u"settings.printer.port.label"_s), port, trKey(u"settings.printer.port.hint"_s)));

    followFields(connection, {&controller.printerMode}, [connection, usbField, lan, &controller] {
        const bool onLan = controller.printerMode.value() == PrinterMode::lan;
        connection->setCurrentIndex(onLan ? 1 : 0);
        usbField->setVisible(!onLan);
        lan->setVisible(onLan);
    });

    card->body()->addWidget(settingsField(trKey(u"settings.printer.connection.label"_s), connection));
    card->body()->addWidget(usbField);
    card->body()->addWidget(lan);
    card->body()->addWidget(switchTile(u"autoCut"_s, u"settings.printer.autoCut.title"_s,
        u"settings.printer.autoCut.subtitle"_s, controller.receiptAutoCut));
    return card;
}

// Builds the card whose lower half depends on the business mode: order type, bill printing and LAN
// server options are gathered in `cafeOnly` so that one call can hide them.
// buildCafeSectionWithPhones() puts the result above the phone panel when there is one.
QWidget* buildCafeSection(SettingsController& controller)
{
    SettingsSectionCard* card
        = sectionCard(controller, u"settings.cafe.title"_s, u"settings.cafe.description"_s,
            runSave(controller, u"SettingsController.saveCafe"_s,
                [](SettingsController& c) { return c.saveCafe(); }));
    // Translates between segment index and stored mode, both ways, so it must list the modes in
    // the order of the segments below: index 1 is restaurant in both.
    const QStringList modes{u"cafe"_s, u"restaurant"_s, u"retail"_s};
    auto* mode = new SegmentedChoice({{trKey(u"settings.cafe.mode.cafe"_s), IconGlyph::serviceBell},
        {trKey(u"settings.cafe.mode.restaurant"_s), IconGlyph::table},
        {trKey(u"settings.cafe.mode.retail"_s), IconGlyph::storefront}});
    mode->setObjectName(u"businessMode"_s);
    QObject::connect(mode, &SegmentedChoice::chosen, mode,
        [modes, &controller](int index) { controller.businessMode = modes.value(index); });

    auto* cafeOnly = new QWidget;
    cafeOnly->setObjectName(u"cafeOnlyFields"_s);
    auto* cafeColumn = new QVBoxLayout(cafeOnly);
    // The gap above the fields is inside this widget because the card's body has no spacing; when
    // the widget is hidden in retail mode, the gap goes with it.
    cafeColumn->setContentsMargins(0, 14, 0, 0);
    cafeColumn->setSpacing(0);

    auto* orderType = new QComboBox;
    orderType->setObjectName(u"defaultOrderType"_s);
    const QList<std::pair<QString, IconGlyph>> types{{u"dine_in"_s, IconGlyph::table},
        {u"takeaway"_s, IconGlyph::shoppingBag}, {u"delivery"_s, IconGlyph::truck}};
    // The type is both the item's data and the end of its translation key: dine_in is labelled by
    // cafe.orderType.dine_in, and dine_in is what the controller gets. An unknown stored type
    // selects nothing.
    for (const auto& [type, glyph] : types) {
        orderType->addItem(glyphIcon(glyph, activeTheme().scheme.onSurfaceVariant),
            trKey(u"cafe.orderType."_s + type), type);
    }
    QObject::connect(orderType, &QComboBox::activated, orderType, [orderType, &controller](int index) {
        controller.defaultOrderType = orderType->itemData(index).toString();
    });
    followFields(orderType, {&controller.defaultOrderType}, [orderType, &controller] {
        orderType->setCurrentIndex(orderType->findData(controller.defaultOrderType.value()));
    });

    QLineEdit* port = lineEdit(u"lanServerPort"_s, u"8787"_s);
    restrictTo(port, u"[0-9]*"_s);
    port->setInputMethodHints(Qt::ImhDigitsOnly);
    port->setFixedWidth(160);
    bindText(port, controller.lanServerPort);
    // The box lets the fixed-width field keep to the leading edge: the stretch after it takes the
    // rest of the row.
    auto* portBox = new QWidget;
    auto* portRow = new QHBoxLayout(portBox);
    portRow->setContentsMargins(0, 0, 0, 0);
    portRow->addWidget(port);
    portRow->addStretch(1);

    cafeColumn->addWidget(settingsField(trKey(u"settings.cafe.defaultOrderType"_s), orderType));
    cafeColumn->addSpacing(6);
    cafeColumn->addWidget(switchTile(u"printBillOnRequest"_s, u"settings.cafe.printBillOnRequest"_s,
        u"settings.cafe.printBillOnRequestHint"_s, controller.printBillOnRequest));
    cafeColumn->addWidget(switchTile(u"lanServerEnabled"_s, u"settings.cafe.lanEnabled"_s,
        u"settings.cafe.lanEnabledHint"_s, controller.lanServerEnabled));
    cafeColumn->addSpacing(8);
    cafeColumn->addWidget(
        settingsField(trKey(u"settings.cafe.port"_s), portBox, trKey(u"settings.cafe.portHint"_s)));

    // Only the exact value retail hides the fields; cafe, restaurant and an unrecognised value
    // show them. Hiding leaves the properties as they are, so `lanServerEnabled` stays on if it
    // was on.
    followFields(mode, {&controller.businessMode}, [mode, cafeOnly, modes, &controller] {
        const QString current = controller.businessMode.value();
        mode->setCurrentIndex(int(modes.indexOf(current)));
        cafeOnly->setVisible(current != u"retail"_s);
    });

    auto* body = card->body();
    body->setSpacing(0);
    body->addWidget(settingsField(
        trKey(u"settings.cafe.businessMode"_s), mode, trKey(u"settings.cafe.businessModeHint"_s)));
    body->addWidget(cafeOnly);
    return card;
}

namespace {

// Holds the factory in a function-local static, created on first use, so registering one does not
// depend on the order in which other static objects are set up. It tests false until a factory has
// been set.
PhoneConnectionSectionFactory& phoneConnectionSection()
{
    static PhoneConnectionSectionFactory make;
    return make;
}

} // namespace

// Replaces the factory for later builds; a café section already on screen does not change, so call
// this before the section is built. An empty factory turns the phone panel off again.
void setPhoneConnectionSection(PhoneConnectionSectionFactory make)
{
    phoneConnectionSection() = std::move(make);
}

// Adds the phone panel below the café card. With no factory, or one that returns null, the bare
// card is returned without a wrapper, so the caller gets a widget in each case.
QWidget* buildCafeSectionWithPhones(SettingsController& controller)
{
    QWidget* cafe = buildCafeSection(controller);
    const PhoneConnectionSectionFactory& make = phoneConnectionSection();
    QWidget* phones = make ? make(controller) : nullptr;
    if (!phones) {
        return cafe;
    }
    auto* both = new QWidget;
    auto* column = new QVBoxLayout(both);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(cafe);
    column->addWidget(phones);
    // Makes the same retail test as buildCafeSection() does, separately, since the panel lies
    // outside that card and is not hidden with `cafeOnly`.
    followFields(phones, {&controller.businessMode},
        [phones, &controller] { phones->setVisible(controller.businessMode.value() != u"retail"_s); });
    return both;
}

} // namespace zavod
