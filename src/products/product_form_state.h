#pragma once

#include "core/dialog_service.h"
#include "core/field_errors.h"
#include "products/category.h"
#include "products/expiry.h"
#include "products/product.h"
#include "products/product_form_actions.h"
#include "products/variations_editor_model.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zavod {

class ProductAddonLinks;
class ScannerInputService;

// An optional real number of a form (a threshold, a quantity): passes when empty; otherwise it
// must read as a number (digits of any script) and not be below 0.
std::optional<QString> validateNonNegativeNumber(const QString& text, const QString& label = {});
// The trimmed text with normalised digits as a finite real number, or none.
std::optional<double> parsePlainNumber(const QString& text);

// The state of one open product form: the texts of its fields, the chosen category, unit, picture
// and expiry day, the save with its outcome, and the product that an earlier failed save of the
// same form created. The dialog shows these values and writes what the user changes into them;
// everything it decides is here. Pauses the barcode scanner for as long as it lives. UI thread.
class ProductFormState : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 120;
    static constexpr int kMaxDescriptionLength = 500;

    // The names the field checks report under.
    static constexpr char16_t kNameField[] = u"name";
    static constexpr char16_t kBarcodeField[] = u"barcode";
    static constexpr char16_t kCostField[] = u"cost";
    static constexpr char16_t kSalePriceField[] = u"salePrice";
    static constexpr char16_t kLowStockField[] = u"lowStock";
    static constexpr char16_t kOpeningStockField[] = u"openingStock";
    static constexpr char16_t kDescriptionField[] = u"description";

    // The add-on group ids a save writes, or none to leave the links as they are; given whether
    // the form edits a stored product.
    using AddonIdsSource = std::function<std::optional<QStringList>(bool editing)>;

    // `product` is none for a new product.
    ProductFormState(ProductFormActions actions, std::optional<Product> product, QObject* parent = nullptr);
    ~ProductFormState() override;

    QProperty<QString> name;
    QProperty<QString> barcode;
    QProperty<QString> description;
    QProperty<QString> costText;
    QProperty<QString> salePriceText;
    QProperty<QString> unit;
    QProperty<QString> lowStockText;
    QProperty<QString> openingStockText;
    QProperty<std::optional<QString>> categoryId;
    QProperty<std::optional<QDate>> expiryDate;
    // A file name in the pictures folder.
    QProperty<std::optional<QString>> picture;
    QProperty<bool> saving{false};
    QProperty<bool> importingPicture{false};
    // What the last save could not do; shown in the form's error banner.
    QProperty<std::optional<QString>> errorText;
    // The product an earlier save of this form created before a later step of it failed.
    QProperty<std::optional<Product>> savedProduct;
    // True until the add-on groups of the form have loaded or failed to.
    QProperty<bool> addonsLoading{true};
    // The stored variations of an edited product with variants are being read.
    QProperty<bool> variationsLoading{false};
    // False while they load and after they failed to load; a save then leaves them as stored.
    QProperty<bool> variationsLoaded{true};

    // The variations section's state: an empty switched-off model, replaced by the stored
    // variations once they loaded (`variationsReplaced`).
    VariationsEditorModel* variations() const { return m_variations; }
    bool variationsOn() const { return m_variations->enabled(); }
    // Reads what the sections show: the stored variations of an edited product with variants,
    // then the add-on groups; the form calls it once.
    QCoro::Task<> loadSections();
    // The variations switch: turning stored variations off asks first. Nothing is written until
    // the product is saved.
    QCoro::Task<> toggleVariations(bool on);
    // The stock a form shows as the current stock of an edited product: the product's own, or
    // that of its stored active variants once they loaded.
    double currentStock() const;
    // The stock that turning variations on moves to the first variant: the edited product's own
    // while it has no variants, else 0.
    double stockMovedToVariants() const;
    // "S / Red (4), M / Red (2)": the first five rows, then ", …" when there are more.
    static QString stockLossList(const QList<VariantRow>& rows);

    // The saved product when there is one, else the product the form was opened with.
    std::optional<Product> editedProduct() const;
    bool isEditing() const { return editedProduct().has_value(); }
    // `formatDate` of the expiry day, or "".
    QString expiryText() const;

    // The field checks, by the field names above.
    FieldErrors validate() const;
    // The product the fields describe, at `now`: the edited product's id, stock, active flag,
    // creation time and has-variants flag, or those of a fresh product. ValidationException when
    // a price text that passed its check is still no amount.
    Product buildProduct(const QDateTime& now) const;
    // Only a new product without variations gets one: the opening stock text as a number, 0 when
    // it is not one.
    double openingStock() const;
    std::optional<QStringList> addonIdsToSave() const;
    // Takes the place of `addonLinks` as the source of the ids a save writes.
    void setAddonIdsSource(AddonIdsSource source) { m_addonIds = std::move(source); }
    // The add-on groups attached in this form; a save writes their ids when they changed.
    ProductAddonLinks& addonLinks() const { return *m_addonLinks; }
    // Reads the groups the form offers and those linked to the edited product into `addonLinks`;
    // a failed read (reported by notification) leaves them not loaded, so a save writes no links.
    QCoro::Task<> loadAddonLinks();

    // Builds the product and saves it through its actions. True when it was saved; otherwise
    // the error text tells why (or stays empty when the refusal was shown already), and when the
    // save created the product before failing the form edits that product from now on.
    QCoro::Task<bool> save();

    // A new in-store EAN-13 code into the barcode text. Not compared with stored barcodes: the
    // save refuses a taken one.
    void generateBarcode();
    // Asks for a picture file and imports it; the picture it replaces is discarded.
    QCoro::Task<> pickImage();
    void removeImage();
    // Deletes the current picture's file unless a product refers to it: for a form that closes
    // without saving.
    void discardPendingImage();

    // Asks for the expiry day between 1 January 2000 and 31 December 2100.
    QCoro::Task<> pickExpiryDate();
    void clearExpiryDate() { expiryDate = std::nullopt; }
    // The line under the expiry field at `now` and the status that styles it.
    struct ExpiryHelp {
        QString text;
        ExpiryStatus status = ExpiryStatus::none;
    };
    ExpiryHelp expiryHelp(int windowDays, const QDateTime& now) const;

    // The units offered: the seven units, and `current` as an eighth when it is another text.
    static QStringList unitChoices(const QString& current);
    // The unit shown: `current`, or "pcs" when it is empty.
    static QString shownUnit(const QString& current);
    // The entry of the category choice to show: 0 ("— None —") unless one of `categories` has
    // the id, then its position + 1.
    static int categoryChoiceIndex(const QList<Category>& categories, const std::optional<QString>& id);

Q_SIGNALS:
    void variationsReplaced();

private:
    QCoro::Task<> loadVariations();
    void discardPicture(const std::optional<QString>& name);
    QCoro::Task<bool> confirm(ConfirmRequest request);
    // Before the save: rows regenerated when the options changed, and stock about to be
    // stranded confirmed. False stops the save.
    QCoro::Task<bool> prepareVariations();

    ProductFormActions m_actions;
    std::optional<Product> m_product;
    AddonIdsSource m_addonIds;
    ProductAddonLinks* m_addonLinks;
    // Pictures some stored product refers to: never deleted by the form.
    QSet<QString> m_storedPictures;
    VariationsEditorModel* m_variations;
    QPointer<ScannerInputService> m_scanner;
};

} // namespace zavod
