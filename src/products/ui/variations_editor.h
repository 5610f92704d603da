#pragma once

#include "products/ui/form_section_card.h"
#include "products/variations_editor_model.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;

namespace zavod {

class AppButton;
class FilterChip;
class FormHintNote;
class OptionRowEditor;
class ToggleSwitch;
class VariantRowEditor;

// The variations section of the product form: a card with the on/off switch and, while
// variations are on, the quick-add presets, one editor per option, the generate button with its
// status, the variants table (seven rows in sight, scrolling for more) and a summary with the
// button that gives every row the form's default price and cost. It shows and changes one
// `VariationsEditorModel` and rebuilds whenever the model changes; option and row editors are
// kept by their keys, so their fields stay with them when rows move. Saving is the form's.
class VariationsEditor : public FormSectionCard {
    Q_OBJECT
public:
    static constexpr int kVisibleRows = 7;

    explicit VariationsEditor(QWidget* parent = nullptr);

    // The model shown; the editor follows its changes until another one is given.
    void setModel(VariationsEditorModel* model);
    VariationsEditorModel* model() const { return m_model; }
    // The switch calls it with the state asked for; the form decides and switches the model.
    void setOnToggle(std::function<void(bool)> onToggle) { m_onToggle = std::move(onToggle); }
    // The form's sale price and cost texts as typed: the defaults of new rows.
    void setDefaultTexts(std::function<QString()> price, std::function<QString()> cost);
    void setLoading(bool loading);
    void setLoadFailed(bool failed);
    // The product's stock that turning variations on moves to the first variant.
    void setProductStock(double stock);
    void setUnit(const QString& unit);

    // Commits a value still being typed, then generates the rows; a refusal stays beside the
    // button until the next generation.
    QCoro::Task<> generate();

    ToggleSwitch* toggle() const { return m_toggle; }
    QProgressBar* loadingBar() const { return m_loadingBar; }
    FormHintNote* loadFailedNote() const { return m_loadFailed; }
    FormHintNote* stockNote() const { return m_stockNote; }
    const QList<FilterChip*>& presetChips() const { return m_presets; }
    AppButton* addOptionButton() const { return m_addOption; }
    QLabel* maxOptionsLabel() const { return m_maxOptions; }
    QList<OptionRowEditor*> optionEditors() const;
    AppButton* generateButton() const { return m_generate; }
    QLabel* generateError() const { return m_generateErrorLabel; }
    FormHintNote* generateNote() const { return m_generateNote; }
    QWidget* variantsTable() const { return m_table; }
    QScrollArea* variantsList() const { return m_list; }
    QList<VariantRowEditor*> rowEditors() const;
    QLabel* summaryLabel() const { return m_summary; }
    AppButton* applyToAllButton() const { return m_applyToAll; }
    // Whether the editor's content (everything under the card's header) is shown.
    bool showsContent() const;

private:
    void rebuild();
    QWidget* buildSection();
    QWidget* buildTable();
    void syncOptions();
    void syncRows();

    QPointer<VariationsEditorModel> m_model;
    QMetaObject::Connection m_modelConnection;
    std::function<void(bool)> m_onToggle;
    std::function<QString()> m_defaultPrice;
    std::function<QString()> m_defaultCost;
    bool m_loading = false;
    bool m_failed = false;
    double m_productStock = 0;
    QString m_unit;
    std::optional<QString> m_generateErrorText;

    ToggleSwitch* m_toggle;
    QProgressBar* m_loadingBar;
    FormHintNote* m_loadFailed;
    QWidget* m_content;
    FormHintNote* m_stockNote;
    QList<FilterChip*> m_presets;
    AppButton* m_addOption;
    QLabel* m_maxOptions;
    QVBoxLayout* m_optionColumn;
    QHash<int, OptionRowEditor*> m_optionEditors;
    AppButton* m_generate;
    QLabel* m_generateErrorLabel;
    FormHintNote* m_generateNote;
    QWidget* m_table;
    QScrollArea* m_list;
    QVBoxLayout* m_rowColumn;
    QHash<int, VariantRowEditor*> m_rowEditors;
    QWidget* m_summaryBar;
    QLabel* m_summary;
    AppButton* m_applyToAll;
};

} // namespace zavod
