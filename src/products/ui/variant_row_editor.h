#pragma once

#include "products/variations_editor_model.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace zavod {

class GlyphView;
class OptionValueInput;
class SmallTagChip;
class ToggleSwitch;
class TooltipIconButton;

// One row of the variants table: the combination's name (with its error mark and a "New" tag
// for an unsaved row), price, cost, barcode with a code generator, the initial stock of a new
// row or the stock of a stored one, and the active switch. Each edit goes to the model; `sync`
// writes a field only when its text differs from the model's, so typing is not disturbed.
class VariantRowEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 50;
    static constexpr int kPriceWidth = 104;
    static constexpr int kCostWidth = 104;
    static constexpr int kBarcodeWidth = 200;
    static constexpr int kStockWidth = 92;
    static constexpr int kActiveWidth = 60;

    VariantRowEditor(VariationsEditorModel* model, int rowKey, bool striped, QWidget* parent = nullptr);

    int rowKey() const { return m_key; }
    void sync(bool striped);

    QLabel* nameLabel() const { return m_name; }
    GlyphView* errorMark() const { return m_errorMark; }
    SmallTagChip* newTag() const { return m_newTag; }
    OptionValueInput* priceField() const { return m_price; }
    OptionValueInput* costField() const { return m_cost; }
    OptionValueInput* barcodeField() const { return m_barcode; }
    TooltipIconButton* generateBarcodeButton() const { return m_generate; }
    OptionValueInput* initialStockField() const { return m_initialStock; }
    QLabel* stockLabel() const { return m_stock; }
    ToggleSwitch* activeSwitch() const { return m_active; }
    bool isStriped() const { return m_striped; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<VariationsEditorModel> m_model;
    int m_key;
    bool m_striped;
    GlyphView* m_errorMark;
    QLabel* m_name;
    SmallTagChip* m_newTag;
    OptionValueInput* m_price;
    OptionValueInput* m_cost;
    OptionValueInput* m_barcode;
    TooltipIconButton* m_generate;
    OptionValueInput* m_initialStock;
    QLabel* m_stock;
    ToggleSwitch* m_active;
};

} // namespace zavod
