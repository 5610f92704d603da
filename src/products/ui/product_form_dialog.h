#pragma once

#include "core/ui/form_dialog.h"
#include "products/category.h"
#include "products/product.h"

#include <QPointer>
#include <QProperty>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace zavod {

class AppButton;
class FormErrorBanner;
class LabeledField;
class ProductAddonsSection;
class ProductFormExpiryField;
class ProductFormState;
class ProductThumbnail;
class ProductsController;
class VariationsEditor;

// Creates a product or edits one: picture, name, barcode (with an in-store code generator),
// category (with a quick new category), prices, unit, expiry day, low-stock threshold, the
// opening stock of a new product or the current stock of a stored one, the description and the
// variations section (the form widens while variations are on) and the add-on groups attached to
// the product.
// The fields are checked when the user saves; the save runs through the products controller,
// and a failure stays in the banner under the fields. A save that created the product and then
// failed turns the dialog into the edit form of that product.
class ProductFormDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kFormWidth = 560;
    static constexpr int kVariationsFormWidth = 920;

    ProductFormDialog(ProductsController* controller, std::optional<Product> product, QWidget* parent);

    ProductFormState& state() const { return *m_state; }

    ProductThumbnail* thumbnail() const { return m_thumbnail; }
    AppButton* chooseImageButton() const { return m_chooseImage; }
    AppButton* removeImageButton() const { return m_removeImage; }
    LabeledField* nameField() const { return m_name; }
    LabeledField* barcodeField() const { return m_barcode; }
    QToolButton* generateBarcodeButton() const { return m_generate; }
    QComboBox* categoryChoice() const { return m_category; }
    QToolButton* newCategoryButton() const { return m_newCategory; }
    LabeledField* costField() const { return m_cost; }
    LabeledField* salePriceField() const { return m_salePrice; }
    QComboBox* unitChoice() const { return m_unit; }
    ProductFormExpiryField* expiryField() const { return m_expiry; }
    LabeledField* lowStockField() const { return m_lowStock; }
    // Shown for a new product only.
    LabeledField* openingStockField() const { return m_openingStock; }
    // Shown while the dialog edits a stored product.
    LabeledField* currentStockField() const { return m_currentStock; }
    QPlainTextEdit* descriptionEdit() const { return m_description; }
    FormErrorBanner* errorBanner() const { return m_banner; }
    ProductAddonsSection* addonsSection() const { return m_addons; }
    VariationsEditor* variationsEditor() const { return m_variations; }
    // Shown instead of the stock fields while variations are on.
    LabeledField* totalStockField() const { return m_totalStock; }

    // Closing without saving also deletes a picture chosen here that no product refers to.
    void reject() override;

protected:
    FieldErrors validate() override;

private:
    QWidget* buildPictureRow();
    QWidget* buildBarcodeRow();
    QWidget* buildCategoryRow();
    void bindText(LabeledField* field, QProperty<QString>& value);
    void addCategory();
    // Opens the add-on group form for a new group and attaches the group it creates.
    void newAddonGroup();
    void renderPicture();
    void renderCategories();
    void renderUnits();
    void renderMode();
    void renderError();
    void renderSaveAvailability();
    void renderVariations();
    void watchVariations();

    QPointer<ProductsController> m_controller;
    ProductFormState* m_state;
    ProductThumbnail* m_thumbnail = nullptr;
    AppButton* m_chooseImage = nullptr;
    AppButton* m_removeImage = nullptr;
    LabeledField* m_name;
    LabeledField* m_barcode = nullptr;
    QToolButton* m_generate = nullptr;
    QComboBox* m_category = nullptr;
    QToolButton* m_newCategory = nullptr;
    LabeledField* m_cost;
    LabeledField* m_salePrice;
    QComboBox* m_unit;
    ProductFormExpiryField* m_expiry;
    LabeledField* m_lowStock;
    LabeledField* m_openingStock;
    LabeledField* m_currentStock;
    QPlainTextEdit* m_description;
    FormErrorBanner* m_banner;
    ProductAddonsSection* m_addons;
    VariationsEditor* m_variations;
    LabeledField* m_totalStock;
    QMetaObject::Connection m_variationsWatch;
    // A category created here, offered until the controller's list holds it.
    std::optional<Category> m_createdCategory;
    bool m_addingCategory = false;
    std::vector<QPropertyNotifier> m_watches;
};

// Opens the product form over `parent` for a new product (none) or to edit `product`; it deletes
// itself once closed. The products screen's form opener.
void openProductForm(ProductsController* controller, std::optional<Product> product, QWidget* parent);

} // namespace zavod
