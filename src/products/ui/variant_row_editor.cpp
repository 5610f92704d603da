/*
 * Builds one row of the variants table and keeps it in step with the model. The constructor
 * creates the widgets once and wires each field to a callback that sends its text to the model
 * under the row's key; `sync` then reads that row back and writes the widgets. The row keeps the
 * key instead of a pointer to the row data, so it looks the data up afresh on each `sync`. The
 * model is held weakly, and the callbacks do nothing once it is gone.
 */
#include "products/ui/variant_row_editor.h"

#include "core/formatting.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/glyph_view.h"
#include "core/ui/icons.h"
#include "core/ui/settings_blocks.h"
#include "core/ui/theme.h"
#include "core/ui/tooltip_icon_button.h"
#include "products/barcodes.h"
#include "products/ui/option_value_input.h"
#include "products/ui/small_tag_chip.h"
#include "products/variations_editor_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>
#include <QStyle>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

using Texts = VariationsEditorModel::RowTexts;

// Gives the content a fixed column width without touching the content's own size settings. The
// holder starts without a parent; adding it to the row's layout gives it one.
QWidget* cell(QWidget* content, int width)
{
    auto* holder = new QWidget;
    holder->setFixedWidth(width);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addWidget(content);
    return holder;
}

} // namespace

VariantRowEditor::VariantRowEditor(VariationsEditorModel* model, int rowKey, bool striped, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_key(rowKey)
    , m_striped(striped)
{
    setObjectName(u"variant-%1"_s.arg(rowKey));
    setFixedHeight(kHeight);
    const AppTheme& theme = activeTheme();

    m_errorMark
        = new GlyphView(IconGlyph::warning, 16, [](const AppTheme& shown) { return shown.scheme.error; });
    // The mark has to receive mouse events, or the tooltip that `sync` puts on it would not appear
    // on hover.
    m_errorMark->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_name = new QLabel;
    m_name->setFont(theme.font(13, QFont::DemiBold));
    m_name->setWordWrap(true);
    // Room for two wrapped lines and 2 pixels more; a longer name is cut off, as the row's height
    // is fixed.
    m_name->setMaximumHeight(QFontMetrics(m_name->font()).lineSpacing() * 2 + 2);
    m_newTag = new SmallTagChip(trKey(u"products.variations.newTag"_s));
    auto* nameCell = new QWidget;
    auto* nameLine = new QHBoxLayout(nameCell);
    nameLine->setContentsMargins(0, 0, 0, 0);
    nameLine->setSpacing(6);
    nameLine->addWidget(m_errorMark);
    nameLine->addWidget(m_name, 1);
    nameLine->addWidget(m_newTag);

    // Makes the change callback of one field. `pick` selects the member to fill, and the others
    // stay without a value, so a price edit carries no cost or barcode. `pick` must return a
    // reference: with a plain `auto` return the text would go into a temporary copy and be lost.
    const auto edit = [this](auto pick) {
        return [this, pick](const QString& text) {
            if (m_model) {
                Texts texts;
                pick(texts) = text;
                m_model->updateRowTexts(m_key, texts);
            }
        };
    };
    m_price = new OptionValueInput(trKey(u"variants.price"_s));
    m_price->setNumeric(true);
    m_price->setOnChange(edit([](Texts& t) -> std::optional<QString>& { return t.price; }));
    m_cost = new OptionValueInput(trKey(u"variants.cost"_s));
    m_cost->setNumeric(true);
    m_cost->setOnChange(edit([](Texts& t) -> std::optional<QString>& { return t.cost; }));
    m_barcode = new OptionValueInput(trKey(u"products.variations.barcodeOptional"_s));
    // A code reads from left to right even when the interface runs from right to left.
    m_barcode->setLayoutDirection(Qt::LeftToRight);
    m_barcode->setOnChange(edit([](Texts& t) -> std::optional<QString>& { return t.barcode; }));
    m_generate = new TooltipIconButton(IconGlyph::barcode, trKey(u"products.form.generateEanTooltip"_s));
    m_generate->setAction([this] {
        if (!m_model) {
            return;
        }
        ScannerInputService* scanner = services().find<ScannerInputService>();
        // The scanner service's generator is used when that service is registered, and Qt's global
        // one otherwise.
        QRandomGenerator& random = scanner ? scanner->random() : *QRandomGenerator::global();
        // The code goes to the model and not into the field; the field shows it at the next
        // `sync`.
        m_model->setRowBarcode(m_key, generateInStoreEan13(random));
    });
    auto* barcodeCell = new QWidget;
    auto* barcodeLine = new QHBoxLayout(barcodeCell);
    barcodeLine->setContentsMargins(0, 0, 0, 0);
    barcodeLine->setSpacing(2);
    barcodeLine->addWidget(m_barcode, 1);
    barcodeLine->addWidget(m_generate);

    m_initialStock = new OptionValueInput(trKey(u"products.variations.initialStockHint"_s));
    m_initialStock->setNumeric(true);
    m_initialStock->setOnChange(edit([](Texts& t) -> std::optional<QString>& { return t.initialStock; }));
    m_stock = new QLabel;
    m_stock->setFont(theme.font(13, QFont::Bold));
    m_stock->setToolTip(trKey(u"products.variations.currentStockTooltip"_s));
    // Both stock widgets share this cell, and `sync` shows one of them: the input for a row
    // without an id, the label for a row with one.
    auto* stockCell = new QWidget;
    auto* stockLine = new QHBoxLayout(stockCell);
    stockLine->setContentsMargins(0, 0, 0, 0);
    stockLine->addWidget(m_initialStock);
    stockLine->addWidget(m_stock);

    m_active = new ToggleSwitch;
    m_active->setToolTip(trKey(u"products.variations.activeTooltip"_s));
    connect(m_active, &ToggleSwitch::clicked, this, [this](bool on) {
        if (m_model) {
            m_model->setRowActive(m_key, on);
        }
    });
    auto* activeCell = new QWidget;
    activeCell->setFixedWidth(kActiveWidth);
    auto* activeLine = new QHBoxLayout(activeCell);
    activeLine->setContentsMargins(0, 0, 0, 0);
    activeLine->addWidget(m_active, 0, Qt::AlignCenter);

    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(8, 0, 8, 0);
    line->setSpacing(8);
    line->addWidget(nameCell, 1);
    line->addWidget(cell(m_price, kPriceWidth));
    line->addWidget(cell(m_cost, kCostWidth));
    line->addWidget(cell(barcodeCell, kBarcodeWidth));
    line->addWidget(cell(stockCell, kStockWidth));
    line->addWidget(activeCell);
    sync(striped);
}

void VariantRowEditor::sync(bool striped)
{
    const VariantRow* row = m_model ? m_model->variantRow(m_key) : nullptr;
    // With no model or no row under this key, everything stays as it was last shown, the stripe
    // included.
    if (!row) {
        return;
    }
    m_striped = striped;
    m_errorMark->setVisible(row->error.has_value());
    m_errorMark->setToolTip(row->error.value_or(QString()));
    m_name->setText(m_model->displayName(*row));
    setStyleRole(m_name, row->active ? QString() : u"muted"_s);
    // Qt does not apply style sheet rules again when a property they depend on changes, so the
    // label is polished anew to take its role's look.
    m_name->style()->unpolish(m_name);
    m_name->style()->polish(m_name);
    m_newTag->setVisible(!row->id);
    m_price->setTextIfDifferent(row->priceText);
    m_price->setError(row->error.has_value());
    m_cost->setTextIfDifferent(row->costText);
    m_barcode->setTextIfDifferent(row->barcodeText);
    m_initialStock->setVisible(!row->id);
    m_initialStock->setTextIfDifferent(row->initialStockText);
    m_stock->setVisible(row->id.has_value());
    m_stock->setText(ltrIsolate(formatGroupedQty(row->stock)));
    QPalette palette = m_stock->palette();
    // Zero counts as out of stock: 0 and -2 take the error colour, 0.5 the normal one.
    palette.setColor(
        QPalette::WindowText, row->stock <= 0 ? activeTheme().scheme.error : activeTheme().scheme.onSurface);
    m_stock->setPalette(palette);
    m_active->setChecked(row->active);
    // The stripe is painted by this widget itself, so a changed `m_striped` needs a repaint to
    // show.
    update();
}

void VariantRowEditor::paintEvent(QPaintEvent* /*event*/)
{
    if (!m_striped) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), activeTheme().scheme.surfaceContainerLow);
}

} // namespace zavod
