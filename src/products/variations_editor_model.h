#pragma once

#include "products/product_option.h"
#include "products/variant.h"
#include "products/variant_draft.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace zavod {

// The quick-add presets of the variations section, in the order they are offered.
enum class VariationPreset { size, portion, weight, flavor, pieces };

inline constexpr VariationPreset kVariationPresets[] = {VariationPreset::size, VariationPreset::portion,
    VariationPreset::weight, VariationPreset::flavor, VariationPreset::pieces};

// "size", "portion", …: the part of the preset's translation keys.
QString variationPresetName(VariationPreset preset);
// "VariationPreset.size", …
QString variationPresetText(VariationPreset preset);
// The option a preset adds or fills: its translated name and value list.
QString presetOptionName(VariationPreset preset);
QStringList presetValues(VariationPreset preset);

// The form option names and values are compared in: trimmed and lower-cased.
QString normalizeVariationText(const QString& text);

// One option of the editor (Size) with its values in order: trimmed, non-empty, unequal, at
// most 30.
struct OptionRow {
    int key = 0;
    QString name;
    QStringList values;

    bool operator==(const OptionRow&) const = default;
};

// One variant row of the editor: its combination and the texts typed into it.
struct VariantRow {
    int key = 0;
    std::optional<QString> id; // the stored variant; none until saved
    // Option key to value, in the order the values were entered.
    QList<std::pair<int, QString>> values;
    QString priceText;
    QString costText;
    QString barcodeText;
    QString initialStockText; // read only while the row has no id
    bool active = true;
    double stock = 0; // of the stored variant
    bool storedActive = false;
    // A stored inactive variant set aside at load: switched on again when a regeneration takes it.
    bool revive = false;
    std::optional<QString> error; // of the last failed `toDraft`

    bool operator==(const VariantRow&) const = default;

    std::optional<QString> valueFor(int optionKey) const;
};

// What the product form hands the editor when it edits a product with variants.
struct StoredVariations {
    QList<ProductOption> options; // by position
    QList<ProductVariant> variants; // inactive ones too
};

// The variations of one product while its form is open: up to 4 options of up to 30 values, the
// rows generated from their combinations (at most 300) with the texts typed into them, and the
// rows set aside by the last load or regeneration so that bringing a value back brings its rows
// back with their ids, prices and stock. Touches no database: it is loaded from stored options
// and variants and gives back a draft for the variations save. `changed` follows every change
// that the section has to show (naming an option and typing into a row's price, cost or barcode
// do not rebuild it). UI thread.
class VariationsEditorModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxOptions = 4;
    static constexpr int kMaxValues = 30;
    static constexpr int kMaxVariants = 300;

    // The texts of a row an edit gives; none leaves a text as it is.
    struct RowTexts {
        std::optional<QString> price;
        std::optional<QString> cost;
        std::optional<QString> barcode;
        std::optional<QString> initialStock;
    };

    explicit VariationsEditorModel(QObject* parent = nullptr);
    // A model of the stored options and variants (inactive ones included).
    static VariationsEditorModel* fromProduct(const QList<ProductOption>& options,
        const QList<ProductVariant>& variants, QObject* parent = nullptr);

    const QList<OptionRow>& optionRows() const { return m_options; }
    const QList<VariantRow>& variantRows() const { return m_rows; }
    const QList<VariantRow>& setAsideRows() const { return m_setAside; }
    bool enabled() const { return m_enabled; }
    bool dirty() const { return m_dirty; }
    bool hadStoredVariations() const { return m_hadStored; }
    int optionsRevision() const { return m_optionsRevision; }
    int generatedRevision() const { return m_generatedRevision; }
    // The options changed after the rows were last generated.
    bool isStale() const { return m_optionsRevision != m_generatedRevision; }
    const OptionRow* optionRow(int key) const;
    const VariantRow* variantRow(int key) const;

    void setEnabled(bool enabled);

    // --- options ---
    // None when 4 options exist already.
    std::optional<OptionRow> addOption(const QString& name = {}, const QStringList& values = {});
    // Fills the option that carries the preset's name, or adds it. False when nothing was added.
    bool applyPreset(VariationPreset preset);
    void removeOption(int optionKey);
    void moveOption(int optionKey, int delta);
    // The name as typed; the combinations stay, so nothing is notified.
    void setOptionName(int optionKey, const QString& name);
    // `text` split at ",", "،", ";" and line feeds; returns how many values were added.
    int addValues(int optionKey, const QString& text);
    void removeValue(int optionKey, int index);
    void moveValue(int optionKey, int index, int delta);
    // Re-spells the value in the option and in every row; the message when refused.
    std::optional<QString> renameValue(int optionKey, int index, const QString& text);

    // --- rows ---
    void setRowActive(int rowKey, bool active);
    void updateRowTexts(int rowKey, const RowTexts& texts);
    void setRowBarcode(int rowKey, const QString& code);
    void applyDefaultsToAll(const QString& priceText, const QString& costText);

    // One row per combination, re-using the rows that fit; the message when refused (the rows
    // stay as they were then).
    std::optional<QString> regenerateRows(const QString& defaultPriceText, const QString& defaultCostText);
    // The options and rows to store. ValidationException with the first fault, which the row it
    // concerns also carries as its error.
    VariationsDraft toDraft(const std::optional<QString>& productBarcode);
    // After the variations were saved: the rows take the ids, stock and active flags of the
    // stored variants, and the model counts as loaded.
    void applySavedVariants(const QList<ProductVariant>& saved);

    // --- queries ---
    // The combinations of the option values, first option slowest.
    QList<QStringList> combinations() const;
    // The shown rows, then the set-aside ones.
    QList<VariantRow> allVariants() const;
    // Stock of the shown rows switched on: typed initial stock of new rows, stored stock of
    // stored ones.
    double totalStock() const;
    // Stock and number of the variants stored as active, whatever was switched since.
    double activeVariantStockTotal() const;
    int activeVariantCount() const;
    int activeRowCount() const;
    // Stored active variants holding stock that the save would leave inactive.
    QList<VariantRow> droppedRowsWithStock() const;
    // The row's values in option order joined by " / ", "" for a value it lacks.
    QString displayName(const VariantRow& row) const;
    // "S / Red (4)": the values as entered and the stored stock.
    static QString droppedRowLabel(const VariantRow& row);

Q_SIGNALS:
    void changed();

private:
    OptionRow* findOption(int key);
    VariantRow* findRow(int key);
    int takeKey() { return ++m_nextKey; }
    void markOptionsChanged();
    // Appends the pieces not held yet; returns how many.
    static int mergeValues(OptionRow& option, const QStringList& pieces);
    QStringList valuesInOptionOrder(const VariantRow& row) const;
    const VariantRow* findReusableRow(const QList<const VariantRow*>& candidates, const QList<bool>& used,
        const QStringList& combination, int& index) const;
    void load(const QList<ProductOption>& options, const QList<ProductVariant>& variants);

    QList<OptionRow> m_options;
    QList<VariantRow> m_rows;
    QList<VariantRow> m_setAside;
    int m_nextKey = 0;
    bool m_enabled = false;
    bool m_dirty = false;
    bool m_hadStored = false;
    int m_optionsRevision = 0;
    int m_generatedRevision = 0;
};

} // namespace zavod
