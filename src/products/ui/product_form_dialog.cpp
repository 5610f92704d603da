/*
 * Shows and edits one product, new or existing, with the values held in a ProductFormState and the
 * widgets kept in step with it. An edit goes from a field into a state property, and the
 * property's notifier calls a render method that updates the widgets depending on it. The
 * constructor builds the rows, subscribes to the state, draws it once and then starts loading the
 * remaining sections. Validation and saving are handed to the state. Nested dialogs run as
 * detached coroutines that check whether the form still exists before they touch it.
 */
#include "products/ui/product_form_dialog.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/icons.h"
#include "core/ui/labeled_field.h"
#include "core/ui/product_thumbnail.h"
#include "core/ui/theme.h"
#include "products/product_addon_links.h"
#include "products/product_form_state.h"
#include "products/product_image_service.h"
#include "products/product_units.h"
#include "products/products_controller.h"
#include "products/ui/addon_group_form_dialog.h"
#include "products/ui/form_error_banner.h"
#include "products/ui/product_addons_section.h"
#include "products/ui/product_form_category_dialog.h"
#include "products/ui/product_form_expiry_field.h"
#include "products/ui/variations_editor.h"
#include "products/variations_editor_model.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kFieldGap = 12;
constexpr int kThumbnailSize = 72;
constexpr int kThumbnailRadius = 12;
constexpr int kDescriptionHeight = 88;
// Pixels a category name may take in the combo box before it is cut with an ellipsis, so that one
// long name cannot stretch the form.
constexpr int kCategoryTextWidth = 360;

// No length is passed, so `name` must end in a null character.
QString fieldName(const char16_t* name)
{
    return QString::fromUtf16(name);
}

QToolButton* sideButton(const QString& text, IconGlyph glyph, const QString& tooltip)
{
    auto* button = new QToolButton;
    button->setText(text);
    button->setIcon(glyphIcon(glyph, activeTheme().scheme.primary));
    button->setIconSize(QSize(18, 18));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// `button` level with the input of a field beside it: below the field's label.
QWidget* besideInput(QWidget* button)
{
    const AppTheme& theme = activeTheme();
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Stands in for the label above the neighbouring input: with a label font 16 pixels high, the
    // button starts 20 pixels down.
    column->addSpacing(QFontMetrics(theme.font(theme.textField.labelTextSize, QFont::Medium)).height() + 4);
    column->addWidget(button);
    column->addStretch(1);
    return holder;
}

// Equal stretch gives both fields the same width. Top alignment keeps their inputs level when only
// one of them has a helper or an error below it. The row has no parent until the caller adds it to
// a layout.
QHBoxLayout* pairRow(QWidget* first, QWidget* second)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(kFieldGap);
    row->addWidget(first, 1, Qt::AlignTop);
    row->addWidget(second, 1, Qt::AlignTop);
    return row;
}

} // namespace

// The base initialiser reads `product` for the title before m_state's initialiser moves it away,
// so the constructor body must ask m_state for the product and not the parameter. A null
// controller is accepted: the state gets empty actions and the default expiry window applies.
ProductFormDialog::ProductFormDialog(
    ProductsController* controller, std::optional<Product> product, QWidget* parent)
    : FormDialog(trKey(product ? u"products.form.editTitle"_s : u"products.form.newTitle"_s), parent)
    , m_controller(controller)
    , m_state(new ProductFormState(
          controller ? controller->productFormActions() : ProductFormActions{}, std::move(product), this))
{
    QVBoxLayout* column = addForm(kFormWidth, kFieldGap);

    // The name is registered first so that it has the focus when the dialog opens.
    m_name = registerField(
        fieldName(ProductFormState::kNameField), new LabeledField(trKey(u"products.form.nameLabel"_s)));
    m_name->setHint(trKey(u"products.form.nameHint"_s));
    m_name->setDirectionFollowsText(true);
    bindText(m_name, m_state->name);

    // The rows are built here but placed in the column further down, so the order in which fields
    // are registered is independent of the order in which they are seen.
    QWidget* pictureRow = buildPictureRow();
    QWidget* barcodeRow = buildBarcodeRow();
    QWidget* categoryRow = buildCategoryRow();

    m_cost = registerField(
        fieldName(ProductFormState::kCostField), new LabeledField(trKey(u"products.form.costPriceLabel"_s)));
    m_cost->setNumeric(true);
    bindText(m_cost, m_state->costText);
    m_salePrice = registerField(fieldName(ProductFormState::kSalePriceField),
        new LabeledField(trKey(u"products.form.salePriceLabel"_s)));
    m_salePrice->setNumeric(true);
    bindText(m_salePrice, m_state->salePriceText);

    m_unit = new QComboBox;
    auto* unitField = new LabeledField(trKey(u"products.form.unitLabel"_s), m_unit, nullptr);
    m_expiry = new ProductFormExpiryField(
        *m_state, controller ? controller->catalogue().expiryWindowDays.value() : kDefaultExpiryWarningDays);

    m_lowStock = registerField(fieldName(ProductFormState::kLowStockField),
        new LabeledField(trKey(u"products.form.lowStockLabel"_s)));
    m_lowStock->setHint(trKey(u"products.form.lowStockHint"_s));
    m_lowStock->setNumeric(true);
    bindText(m_lowStock, m_state->lowStockText);
    m_openingStock = registerField(fieldName(ProductFormState::kOpeningStockField),
        new LabeledField(trKey(u"products.form.initialStockLabel"_s)));
    m_openingStock->setHint(trKey(u"products.form.initialStockHint"_s));
    m_openingStock->setNumeric(true);
    bindText(m_openingStock, m_state->openingStockText);
    // This field and the total below are read-only displays filled by renderVariations(), so they
    // are neither registered as form fields nor bound to a state property.
    m_currentStock = new LabeledField(trKey(u"products.form.currentStockLabel"_s));
    m_currentStock->lineEdit()->setReadOnly(true);
    m_currentStock->setHelper(trKey(u"products.form.currentStockHelper"_s));
    m_totalStock = new LabeledField(trKey(u"products.variations.totalStock"_s));
    m_totalStock->lineEdit()->setReadOnly(true);
    m_totalStock->setHelper(trKey(u"products.variations.totalStockHelper"_s));
    auto* stock = new QWidget;
    auto* stockColumn = new QVBoxLayout(stock);
    stockColumn->setContentsMargins(0, 0, 0, 0);
    stockColumn->addWidget(m_openingStock);
    stockColumn->addWidget(m_currentStock);
    stockColumn->addWidget(m_totalStock);

    m_description = new QPlainTextEdit;
    m_description->setFixedHeight(kDescriptionHeight);
    // Without this, Tab would insert a tab character and keyboard users could not leave the field
    // with it.
    m_description->setTabChangesFocus(true);
    m_description->setPlainText(m_state->description.value());
    auto* descriptionField = registerField(fieldName(ProductFormState::kDescriptionField),
        new LabeledField(trKey(u"products.form.descriptionLabel"_s), m_description, nullptr));
    // A multi-line editor cannot go through bindText(), so its text is copied to the state here
    // and its error removed by hand. The copy runs one way only: the editor is filled once, above,
    // and does not follow later changes of the state's description.
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        m_state->description = m_description->toPlainText();
        if (LabeledField* shown = field(fieldName(ProductFormState::kDescriptionField));
            shown && shown->error()) {
            shown->setError(std::nullopt);
        }
    });

    column->addWidget(pictureRow);
    column->addWidget(m_name);
    column->addWidget(barcodeRow);
    column->addWidget(categoryRow);
    column->addLayout(pairRow(m_cost, m_salePrice));
    column->addLayout(pairRow(unitField, m_expiry));
    column->addLayout(pairRow(m_lowStock, stock));
    column->addWidget(descriptionField);
    m_variations = new VariationsEditor;
    m_variations->setOnToggle([this](bool on) {
        runDetached(u"ProductFormState.toggleVariations"_s, m_state->toggleVariations(on));
    });
    // Passed as functions rather than texts, so that the editor gets the price and cost as they
    // stand when it asks, not as they were when the form opened.
    m_variations->setDefaultTexts(
        [this] { return m_state->salePriceText.value(); }, [this] { return m_state->costText.value(); });
    column->addWidget(m_variations);
    m_addons = new ProductAddonsSection(&m_state->addonLinks(), [this] { newAddonGroup(); });
    // The permission is read once, while the form is built; without a controller the section is
    // not editable.
    m_addons->setEditable(controller && controller->canManageProducts.value());
    column->addWidget(m_addons);

    // Under the scrolling fields, so that it stays in sight beside the buttons.
    m_banner = new FormErrorBanner;
    content()->addSpacing(8);
    content()->addWidget(m_banner);

    addButtonRow(trKey(m_state->isEditing() ? u"products.form.save"_s : u"products.form.create"_s),
        trKey(u"products.form.cancel"_s));
    setSave(controller, [this]() -> QCoro::Task<bool> {
        // A value still being typed into the variations section is committed when its field
        // loses the focus.
        if (QWidget* focused = focusWidget()) {
            focused->clearFocus();
        }
        QPointer<ProductFormDialog> self(this);
        // Gives work queued by the loss of focus a turn to run before the state is saved. The
        // dialog may be destroyed in that turn, which is why `self` is checked before m_state is
        // used.
        co_await nextEventLoopTurn();
        if (!self) {
            co_return false;
        }
        co_return co_await m_state->save();
    });

    // `activated` is emitted for a choice by the user but not for clear() or setCurrentIndex().
    // The render methods can therefore refill both combo boxes without writing a passing selection
    // back into the state.
    connect(m_unit, &QComboBox::activated, this,
        [this](int index) { m_state->unit = m_unit->itemData(index).toString(); });
    connect(m_category, &QComboBox::activated, this, [this](int index) {
        // The first entry carries an empty id, which stands for no category and is stored as an
        // empty optional.
        const QString id = m_category->itemData(index).toString();
        m_state->categoryId = id.isEmpty() ? std::nullopt : std::optional(id);
    });

    // A notifier handle ends its subscription when it is destroyed, so each one is kept in
    // m_watches; dropping the return value would silence the callback at once.
    m_watches.push_back(m_state->picture.addNotifier([this] { renderPicture(); }));
    // An import affects two places: the picture's own buttons, and the save button, which must not
    // act until the import is over.
    m_watches.push_back(m_state->importingPicture.addNotifier([this] {
        renderPicture();
        renderSaveAvailability();
    }));
    // The unit also appears in the variations section and beside the total stock, so both are
    // redrawn along with the combo box.
    m_watches.push_back(m_state->unit.addNotifier([this] {
        renderUnits();
        renderVariations();
    }));
    m_watches.push_back(m_state->variationsLoading.addNotifier([this] {
        renderVariations();
        renderSaveAvailability();
    }));
    m_watches.push_back(m_state->variationsLoaded.addNotifier([this] { renderVariations(); }));
    // The state can swap its variations model for another object, and the connection to the old
    // one must then be replaced.
    connect(m_state, &ProductFormState::variationsReplaced, this, [this] { watchVariations(); });
    m_watches.push_back(m_state->categoryId.addNotifier([this] { renderCategories(); }));
    m_watches.push_back(m_state->savedProduct.addNotifier([this] { renderMode(); }));
    m_watches.push_back(m_state->errorText.addNotifier([this] { renderError(); }));
    m_watches.push_back(m_state->addonsLoading.addNotifier([this] {
        m_addons->setLoading(m_state->addonsLoading.value());
        fitToWindow();
    }));
    connect(&m_state->addonLinks(), &ProductAddonLinks::changed, this, [this] { fitToWindow(); });
    if (controller) {
        m_watches.push_back(controller->categories().categories.addNotifier([this] { renderCategories(); }));
    }
    // Notifiers run on a change and not on subscription, so the initial values are drawn by hand.
    // loadSections() comes last, when the subscriptions are in place and every widget exists, so
    // that no change it makes is missed.
    renderPicture();
    renderUnits();
    renderCategories();
    renderMode();
    renderError();
    watchVariations();
    reserveMessageSpace(1);
    m_addons->setLoading(m_state->addonsLoading.value());
    runDetached(u"ProductFormState.loadSections"_s, m_state->loadSections());
}

// Creates the picture widgets without giving the buttons anything to do; renderPicture() sets
// their handlers, as these depend on whether an import is running.
QWidget* ProductFormDialog::buildPictureRow()
{
    const AppTheme& theme = activeTheme();
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(14);
    m_thumbnail = new ProductThumbnail(kThumbnailSize, kThumbnailRadius);
    line->addWidget(m_thumbnail, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    auto* title = new QLabel(trKey(u"products.image"_s));
    title->setFont(theme.font(theme.textField.labelTextSize, QFont::Medium));
    auto* note = new QLabel(trKey(u"products.imageOptional"_s));
    note->setFont(theme.font(12));
    note->setWordWrap(true);
    setStyleRole(note, u"muted"_s);
    m_chooseImage = new AppButton(trKey(u"products.chooseImage"_s), AppButtonVariant::secondary);
    m_chooseImage->setGlyph(IconGlyph::image);
    m_removeImage = new AppButton(trKey(u"products.removeImage"_s), AppButtonVariant::text);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_chooseImage);
    buttons->addWidget(m_removeImage);
    buttons->addStretch(1);
    texts->addWidget(title);
    texts->addWidget(note);
    texts->addLayout(buttons);
    line->addLayout(texts, 1);
    return row;
}

QWidget* ProductFormDialog::buildBarcodeRow()
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    m_barcode = registerField(
        fieldName(ProductFormState::kBarcodeField), new LabeledField(trKey(u"products.form.barcodeLabel"_s)));
    m_barcode->setHint(trKey(u"products.form.barcodeHint"_s));
    // Keeps the digits and the cursor running from left to right when the interface itself is laid
    // out from right to left.
    m_barcode->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    bindText(m_barcode, m_state->barcode);
    m_generate = sideButton(trKey(u"products.form.generateEanLabel"_s), IconGlyph::barcode,
        trKey(u"products.form.generateEanTooltip"_s));
    // The new barcode reaches the field through the notifier set up by bindText(). An error that
    // belonged to the replaced text is removed here.
    connect(m_generate, &QToolButton::clicked, this, [this] {
        m_state->generateBarcode();
        m_barcode->setError(std::nullopt);
    });
    line->addWidget(m_barcode, 1);
    line->addWidget(besideInput(m_generate));
    return row;
}

QWidget* ProductFormDialog::buildCategoryRow()
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    m_category = new QComboBox;
    m_category->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* categoryField = new LabeledField(trKey(u"products.form.categoryLabel"_s), m_category, nullptr);
    m_newCategory = sideButton(trKey(u"products.form.addCategoryLabel"_s), IconGlyph::add,
        trKey(u"products.form.addCategoryTooltip"_s));
    connect(m_newCategory, &QToolButton::clicked, this, [this] { addCategory(); });
    line->addWidget(categoryField, 1);
    line->addWidget(besideInput(m_newCategory));
    return row;
}

// Ties a field and a state property together in both directions, starting from the property's
// value. `value` is captured by reference, so it must live as long as the connection and the
// notifier.
void ProductFormDialog::bindText(LabeledField* shown, QProperty<QString>& value)
{
    shown->setText(value.value());
    connect(shown, &LabeledField::textEdited, this, [&value](const QString& text) { value = text; });
    // Texts the form itself writes (a generated barcode) reach the field this way.
    m_watches.push_back(value.addNotifier([shown, &value] {
        // Typing "12" stores "12" in the property, whose notifier then finds the field already
        // equal and leaves it alone. Setting the text again would move the cursor to the end while
        // the user edits in the middle.
        if (shown->text() != value.value()) {
            shown->setText(value.value());
        }
    }));
}

// Opens the quick category dialog and selects what it creates. The flag makes further clicks do
// nothing until the first dialog has been answered.
void ProductFormDialog::addCategory()
{
    if (m_addingCategory || !m_controller) {
        return;
    }
    m_addingCategory = true;
    // The lambda captures nothing and receives its pointers as parameters, because parameters are
    // copied into the coroutine's frame, while captures would vanish with the lambda object when
    // this method returns.
    auto run
        = [](QPointer<ProductFormDialog> self, QPointer<ProductsController> controller) -> QCoro::Task<> {
        const std::optional<Category> created = co_await showNewCategoryDialog(controller, self);
        if (!self) {
            co_return;
        }
        self->m_addingCategory = false;
        if (created) {
            // Must be set before the id: changing categoryId runs renderCategories() through its
            // notifier, and the new category has to be among the entries by then to be selected.
            self->m_createdCategory = created;
            self->m_state->categoryId = created->id;
            self->renderCategories();
        }
    };
    runDetached(u"ProductFormDialog.addCategory"_s, run(QPointer<ProductFormDialog>(this), m_controller));
}

void ProductFormDialog::newAddonGroup()
{
    if (!m_controller) {
        return;
    }
    auto run
        = [](QPointer<ProductFormDialog> self, QPointer<ProductsController> controller) -> QCoro::Task<> {
        const std::optional<AddonGroup> created
            = co_await AddonGroupFormDialog::run(controller, std::nullopt, self);
        // The form may have been destroyed while the group's dialog was open; the group is then
        // attached to nothing.
        if (self && created) {
            self->m_state->addonLinks().attachCreatedGroup(*created);
        }
    };
    runDetached(u"ProductFormDialog.newAddonGroup"_s, run(QPointer<ProductFormDialog>(this), m_controller));
}

// Redraws the thumbnail and both picture buttons from the state. It runs when the picture changes
// and when an import starts or ends.
void ProductFormDialog::renderPicture()
{
    const std::optional<QString> picture = m_state->picture.value();
    const bool importing = m_state->importingPicture.value();
    QString file;
    // When no image service is registered, or the picture resolves to no file, the thumbnail is
    // given an empty path.
    if (const ProductImageService* images = services().find<ProductImageService>()) {
        file = images->resolveFile(picture).value_or(QString());
    }
    m_thumbnail->setImageFile(file);
    m_chooseImage->setLoading(importing);
    m_chooseImage->setOnPressed(
        [this] { runDetached(u"ProductFormState.pickImage"_s, m_state->pickImage()); });
    m_removeImage->setVisible(picture.has_value());
    // During an import the remove button gets an empty handler, so a press cannot drop the picture
    // halfway. The call at the end of the import puts the real handler back.
    m_removeImage->setOnPressed(importing ? std::function<void()>() : [this] { m_state->removeImage(); });
}

void ProductFormDialog::renderCategories()
{
    QList<Category> offered
        = m_controller ? m_controller->categories().categories.value() : QList<Category>();
    // A category just created may not be in the controller's list yet, so it is appended until it
    // is. With A and B listed and C just created, the box offers A, B and C; once the list itself
    // holds C, the private copy is dropped and C does not appear twice.
    if (m_createdCategory) {
        const bool listed = std::any_of(offered.cbegin(), offered.cend(),
            [&](const Category& category) { return category.id == m_createdCategory->id; });
        if (listed) {
            m_createdCategory.reset();
        } else {
            offered.append(*m_createdCategory);
        }
    }
    const QFontMetrics metrics(m_category->font());
    m_category->clear();
    m_category->addItem(trKey(u"products.form.categoryNone"_s), QString());
    // Only the visible text is shortened. The id travels as item data, so two names that look
    // alike once cut still select different categories.
    for (const Category& category : std::as_const(offered)) {
        m_category->addItem(
            metrics.elidedText(category.name, Qt::ElideRight, kCategoryTextWidth), category.id);
    }
    // The "none" entry takes index 0, which puts the first offered category at index 1. The index
    // must be worked out from the same `offered` list that filled the box, including an appended
    // category.
    m_category->setCurrentIndex(ProductFormState::categoryChoiceIndex(offered, m_state->categoryId.value()));
}

// Rebuilds the whole list, because the choices depend on the current unit.
void ProductFormDialog::renderUnits()
{
    const QString current = m_state->unit.value();
    m_unit->clear();
    for (const QString& code : ProductFormState::unitChoices(current)) {
        m_unit->addItem(unitLabel(code), code);
    }
    // findData() returns -1 for a unit that is not in the list, and the lower bound turns that
    // into the first entry instead of an empty box.
    m_unit->setCurrentIndex(std::max(0, m_unit->findData(ProductFormState::shownUnit(current))));
}

// Runs again when the state's saved product changes. A form opened for a new product takes on the
// edit title and the save text as soon as the state has a product to edit, and nothing here turns
// it back.
void ProductFormDialog::renderMode()
{
    const std::optional<Product> edited = m_state->editedProduct();
    if (edited) {
        setTitle(trKey(u"products.form.editTitle"_s));
        if (primaryButton()) {
            primaryButton()->setText(trKey(u"products.form.save"_s));
        }
    }
    renderVariations();
}

// Drops the connection to the previous model first, so that a replaced model no longer redraws the
// form, then gives the new one to the editor. On the first call the stored connection is empty and
// disconnecting it does nothing.
void ProductFormDialog::watchVariations()
{
    VariationsEditorModel* model = m_state->variations();
    disconnect(m_variationsWatch);
    m_variationsWatch = connect(model, &VariationsEditorModel::changed, this, [this] { renderVariations(); });
    m_variations->setModel(model);
    renderVariations();
}

// Brings every widget that depends on the variations switch, the unit or the edited product up to
// date. It does not work out what changed, so it can be called after any of them.
void ProductFormDialog::renderVariations()
{
    const bool on = m_state->variationsOn();
    const std::optional<Product> edited = m_state->editedProduct();
    m_variations->setLoading(m_state->variationsLoading.value());
    // A failed load has no flag of its own: it is the state in which nothing is loading and
    // nothing has been loaded.
    m_variations->setLoadFailed(!m_state->variationsLoading.value() && !m_state->variationsLoaded.value());
    m_variations->setProductStock(m_state->stockMovedToVariants());
    m_variations->setUnit(m_state->unit.value());

    // With variations on, the product's own cost and price serve as defaults for the variants, and
    // the labels say so.
    m_cost->setLabel(trKey(on ? u"products.variations.defaultCost"_s : u"products.form.costPriceLabel"_s));
    m_salePrice->setLabel(
        trKey(on ? u"products.variations.defaultPrice"_s : u"products.form.salePriceLabel"_s));
    m_salePrice->setHelper(on ? trKey(u"products.variations.priceHelper"_s) : QString());
    m_barcode->setHelper(on ? trKey(u"products.variations.barcodeHelper"_s) : QString());
    m_lowStock->setHelper(on ? trKey(u"products.variations.lowStockHelper"_s) : QString());

    // Exactly one of the three stock fields is visible: the total with variations on, the current
    // stock for an existing product without them, the opening stock for a new one without them.
    m_openingStock->setVisible(!on && !edited);
    m_currentStock->setVisible(!on && edited.has_value());
    if (edited) {
        m_currentStock->setText(plainQtyText(m_state->currentStock()));
    }
    m_totalStock->setVisible(on);
    // The number is isolated as left-to-right text so that a unit written from right to left
    // cannot reorder it.
    m_totalStock->setText(ltrIsolate(formatGroupedQty(m_state->variations()->totalStock())) + u' '
        + unitLabel(m_state->unit.value()));
    setFormWidth(on ? kVariationsFormWidth : kFormWidth);
}

void ProductFormDialog::renderError()
{
    m_banner->setMessage(m_state->errorText.value().value_or(QString()));
    // Showing or clearing the message can change the height the content needs, so the dialog is
    // fitted again afterwards.
    fitToWindow();
}

// Blocks saving by taking the button's handler away while a picture is being imported or the
// variations are loading. Both must be over before submit() is put back, so the end of one does
// not release the button while the other still runs.
void ProductFormDialog::renderSaveAvailability()
{
    if (!primaryButton()) {
        return;
    }
    if (m_state->importingPicture.value() || m_state->variationsLoading.value()) {
        primaryButton()->setOnPressed({});
    } else {
        primaryButton()->setOnPressed([this] { submit(); });
    }
}

// The fields were registered under the state's own field names, so its errors can be returned
// without translating their keys.
FieldErrors ProductFormDialog::validate()
{
    return m_state->validate();
}

void ProductFormDialog::reject()
{
    // A picture chosen but not saved is discarded on closing. While a save is running it is kept,
    // because that save may still need it.
    if (!isSaving()) {
        m_state->discardPendingImage();
    }
    FormDialog::reject();
}

// Returns without waiting for the form and without reporting what was saved; a missing `product`
// opens the form for a new one.
void openProductForm(ProductsController* controller, std::optional<Product> product, QWidget* parent)
{
    FormDialog::present(new ProductFormDialog(controller, std::move(product), parent));
}

} // namespace zavod
