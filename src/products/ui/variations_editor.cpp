/*
 * Shows a product's variations from one model and passes the user's actions back to it. The
 * constructor builds the fixed parts once; after that the setters and the model's `changed` signal
 * all lead to `rebuild`, which sets what is visible and then calls `syncOptions` and `syncRows`.
 * Those two match the editors to the model's entries by key, reusing, creating or dropping them.
 * Generation is a coroutine that first commits typed values and then asks the model for new rows.
 * The section holds no variation data of its own beyond the last refusal text.
 */
#include "products/ui/variations_editor.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/filter_chip.h"
#include "core/ui/settings_blocks.h"
#include "core/ui/theme.h"
#include "products/product_units.h"
#include "products/ui/form_hint_note.h"
#include "products/ui/option_row_editor.h"
#include "products/ui/variant_row_editor.h"
#include "products/variations_editor_model.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// A width of 0 leaves the label free to stretch, as the name column does; other columns get a
// fixed width.
QLabel* headerLabel(
    const QString& text, int width, Qt::Alignment alignment = Qt::AlignLeading | Qt::AlignVCenter)
{
    auto* label = new QLabel(text);
    label->setFont(activeTheme().font(12, QFont::Bold));
    label->setAlignment(alignment);
    if (width > 0) {
        label->setFixedWidth(width);
    }
    return label;
}

} // namespace

VariationsEditor::VariationsEditor(QWidget* parent)
    : FormSectionCard(IconGlyph::table, trKey(u"products.variations.toggle"_s),
        trKey(u"products.variations.toggleHelp"_s), parent)
{
    setObjectName(u"variationsEditor"_s);
    m_toggle = new ToggleSwitch;
    connect(m_toggle, &ToggleSwitch::clicked, this, [this](bool on) {
        // The form decides (it may ask first); the switch shows the model again.
        if (m_onToggle) {
            m_onToggle(on);
        }
        rebuild();
    });
    setTrailing(m_toggle);

    m_loadingBar = new QProgressBar;
    // An empty range makes the bar show endless activity instead of a percentage.
    m_loadingBar->setRange(0, 0);
    m_loadingBar->setTextVisible(false);
    m_loadFailed = new FormHintNote(trKey(u"products.variations.loadFailed"_s), IconGlyph::warning, true);
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_stockNote = new FormHintNote(QString(), IconGlyph::info);
    column->addWidget(m_stockNote);
    column->addWidget(buildSection());
    m_optionColumn = new QVBoxLayout;
    m_optionColumn->setSpacing(12);
    column->addLayout(m_optionColumn);

    auto* generateRow = new QHBoxLayout;
    generateRow->setSpacing(12);
    m_generate = new AppButton(trKey(u"products.variations.generate"_s), AppButtonVariant::secondary);
    m_generate->setGlyph(IconGlyph::refresh);
    m_generateErrorLabel = new QLabel;
    m_generateErrorLabel->setWordWrap(true);
    m_generateNote = new FormHintNote(QString(), IconGlyph::info);
    generateRow->addWidget(m_generate);
    generateRow->addWidget(m_generateErrorLabel, 1);
    generateRow->addWidget(m_generateNote, 1);
    column->addLayout(generateRow);
    column->addWidget(buildTable());

    addChild(m_loadingBar);
    addChild(m_loadFailed);
    addChild(m_content);
    // There is no model yet, so this first pass hides the content and leaves the switch off.
    rebuild();
}

QWidget* VariationsEditor::buildSection()
{
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    auto* quickAdd = new QLabel(trKey(u"products.variations.quickAdd"_s));
    quickAdd->setFont(activeTheme().font(12, QFont::Medium));
    setStyleRole(quickAdd, u"muted"_s);
    line->addWidget(quickAdd);
    // The chips are stored in the order of `kVariationPresets`, and `rebuild` relies on that to
    // pair chip i with preset i.
    for (const VariationPreset preset : kVariationPresets) {
        auto* chip = new FilterChip(
            trKey(u"products.variations.preset."_s + variationPresetName(preset) + u".label"_s));
        // A chip here starts an action and keeps no on or off state.
        chip->setCheckable(false);
        connect(chip, &FilterChip::clicked, this, [this, preset] {
            if (m_model) {
                m_model->applyPreset(preset);
            }
        });
        m_presets << chip;
        line->addWidget(chip);
    }
    line->addStretch(1);
    m_addOption = new AppButton(trKey(u"products.variations.addOption"_s), AppButtonVariant::text);
    m_addOption->setGlyph(IconGlyph::add);
    line->addWidget(m_addOption);
    column->addLayout(line);
    m_maxOptions = new QLabel(trKey(u"products.variations.maxOptions"_s,
        {{u"max"_s, QString::number(VariationsEditorModel::kMaxOptions)}}));
    m_maxOptions->setFont(activeTheme().font(12));
    setStyleRole(m_maxOptions, u"muted"_s);
    column->addWidget(m_maxOptions);
    return section;
}

QWidget* VariationsEditor::buildTable()
{
    m_table = new QWidget;
    auto* column = new QVBoxLayout(m_table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* header = new QHBoxLayout;
    // The left margin, the spacing and the column widths repeat those of `VariantRowEditor`, so
    // the headings stand over their fields. A change to the row's layout has to be made here too.
    header->setContentsMargins(8, 0, 8 + 10, 0);
    header->setSpacing(8);
    header->addWidget(headerLabel(trKey(u"variants.variant"_s), 0), 1);
    header->addWidget(headerLabel(trKey(u"variants.price"_s), VariantRowEditor::kPriceWidth));
    header->addWidget(headerLabel(trKey(u"variants.cost"_s), VariantRowEditor::kCostWidth));
    header->addWidget(headerLabel(trKey(u"variants.barcode"_s), VariantRowEditor::kBarcodeWidth));
    header->addWidget(headerLabel(trKey(u"variants.stock"_s), VariantRowEditor::kStockWidth));
    header->addWidget(
        headerLabel(trKey(u"variants.active"_s), VariantRowEditor::kActiveWidth, Qt::AlignCenter));
    column->addLayout(header);

    auto* rows = new QWidget;
    m_rowColumn = new QVBoxLayout(rows);
    m_rowColumn->setContentsMargins(0, 0, 0, 0);
    m_rowColumn->setSpacing(0);
    m_rowColumn->addStretch(1);
    m_list = new QScrollArea;
    m_list->setWidget(rows);
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    column->addWidget(m_list);

    m_summaryBar = new QWidget;
    auto* summary = new QHBoxLayout(m_summaryBar);
    summary->setContentsMargins(8, 4, 0, 0);
    m_summary = new QLabel;
    m_summary->setFont(activeTheme().font(13, QFont::Medium));
    m_applyToAll = new AppButton(trKey(u"products.variations.applyToAll"_s), AppButtonVariant::text);
    summary->addWidget(m_summary, 1);
    summary->addWidget(m_applyToAll);
    column->addWidget(m_summaryBar);
    return m_table;
}

void VariationsEditor::setModel(VariationsEditorModel* model)
{
    if (m_model == model) {
        return;
    }
    // Without this, the former model, if still alive, would go on triggering rebuilds here.
    disconnect(m_modelConnection);
    // The editors are bound to the former model, and its keys may occur in the new one too. Kept
    // editors would then be matched by key and go on showing the old data.
    qDeleteAll(m_optionEditors);
    m_optionEditors.clear();
    qDeleteAll(m_rowEditors);
    m_rowEditors.clear();
    // A refusal belongs to the model that gave it.
    m_generateErrorText.reset();
    m_model = model;
    if (model) {
        m_modelConnection = connect(model, &VariationsEditorModel::changed, this, [this] { rebuild(); });
    }
    rebuild();
}

void VariationsEditor::setDefaultTexts(std::function<QString()> price, std::function<QString()> cost)
{
    // The functions are stored, not called, so the texts are read at the moment of generating or
    // applying and nothing needs a rebuild here.
    m_defaultPrice = std::move(price);
    m_defaultCost = std::move(cost);
}

void VariationsEditor::setLoading(bool loading)
{
    m_loading = loading;
    rebuild();
}

void VariationsEditor::setLoadFailed(bool failed)
{
    m_failed = failed;
    rebuild();
}

void VariationsEditor::setProductStock(double stock)
{
    m_productStock = stock;
    rebuild();
}

void VariationsEditor::setUnit(const QString& unit)
{
    m_unit = unit;
    rebuild();
}

bool VariationsEditor::showsContent() const
{
    // `rebuild` and `generate` use the model after this check, so the null test has to stay part
    // of it.
    return !m_loading && !m_failed && m_model && m_model->enabled();
}

QList<OptionRowEditor*> VariationsEditor::optionEditors() const
{
    // The editors are read from the layout because the hash has no order, while the layout follows
    // the model's. Editors waiting for deletion are already out of it.
    QList<OptionRowEditor*> shown;
    for (int i = 0; i < m_optionColumn->count(); ++i) {
        if (auto* editor = qobject_cast<OptionRowEditor*>(m_optionColumn->itemAt(i)->widget())) {
            shown << editor;
        }
    }
    return shown;
}

QList<VariantRowEditor*> VariationsEditor::rowEditors() const
{
    QList<VariantRowEditor*> shown;
    for (int i = 0; i < m_rowColumn->count(); ++i) {
        // The stretch at the end has no widget, and the cast turns that null into a skip.
        if (auto* editor = qobject_cast<VariantRowEditor*>(m_rowColumn->itemAt(i)->widget())) {
            shown << editor;
        }
    }
    return shown;
}

QCoro::Task<> VariationsEditor::generate()
{
    // A value still being typed is committed when its field loses the focus.
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    // The same for a field that types without holding the focus (a window not yet active).
    for (OptionRowEditor* editor : optionEditors()) {
        editor->commitTypedValues(false);
    }
    // The widget may be destroyed during the wait below. This pointer lives in the coroutine's
    // frame, so it can be tested afterwards without touching a member.
    QPointer<VariationsEditor> self(this);
    co_await nextEventLoopTurn();
    // The model may also have been replaced, switched off or put into loading during the wait, so
    // everything is checked again.
    if (!self || !self->m_model || !self->showsContent()) {
        co_return;
    }
    const QString price = m_defaultPrice ? m_defaultPrice() : QString();
    const QString cost = m_defaultCost ? m_defaultCost() : QString();
    // An empty result clears the refusal of an earlier attempt. A rebuild that the model sets off
    // inside this call still sees the old text, which is why another one follows.
    m_generateErrorText = m_model->regenerateRows(price, cost);
    rebuild();
}

// Brings every part in line with the current state and can be called at any time. Loading wins
// over failure: with both set, the bar shows and the failure note does not. When the content is
// hidden it stops early, leaving the option and row editors as they are until the content shows
// again.
void VariationsEditor::rebuild()
{
    const bool enabled = m_model && m_model->enabled();
    m_toggle->setChecked(enabled);
    m_toggle->setEnabled(!m_loading && !m_failed);
    m_loadingBar->setVisible(m_loading);
    m_loadFailed->setVisible(!m_loading && m_failed);
    m_content->setVisible(showsContent());
    if (!showsContent()) {
        return;
    }
    const VariationsEditorModel& model = *m_model;

    // The note announces a move of stock, so it needs stock to move and a product without stored
    // variations: 12 pieces show it, 0 hides it.
    m_stockNote->setVisible(!model.hadStoredVariations() && m_productStock != 0);
    m_stockNote->setText(trKey(u"products.variations.stockMoves"_s,
        {{u"qty"_s, formatGroupedQty(m_productStock) + u' ' + unitLabel(m_unit)}}));

    const QList<OptionRow>& options = model.optionRows();
    const bool full = options.size() >= VariationsEditorModel::kMaxOptions;
    for (int i = 0; i < m_presets.size(); ++i) {
        const QString name = normalizeVariationText(presetOptionName(kVariationPresets[i]));
        const bool present = std::any_of(options.cbegin(), options.cend(),
            [&](const OptionRow& option) { return normalizeVariationText(option.name) == name; });
        // At the limit a chip stays usable if its option is already there, since it then needs no
        // further slot. Names are normalized on both sides before they are compared.
        m_presets[i]->setEnabled(!full || present);
    }
    // At the limit the button gets an empty function, so a press has nothing to run.
    m_addOption->setOnPressed(full ? std::function<void()>() : [this] {
        if (m_model) {
            m_model->addOption();
        }
    });
    m_maxOptions->setVisible(full);

    syncOptions();

    // Without options there is nothing to combine, so the button gets no action. Otherwise the
    // coroutine is started without waiting for it.
    m_generate->setOnPressed(options.isEmpty() ? std::function<void()>() : [this] {
        runDetached(u"VariationsEditor.generate"_s, generate());
    });
    QPalette palette = m_generateErrorLabel->palette();
    palette.setColor(QPalette::WindowText, activeTheme().scheme.error);
    m_generateErrorLabel->setPalette(palette);
    m_generateErrorLabel->setText(m_generateErrorText.value_or(QString()));
    m_generateErrorLabel->setVisible(m_generateErrorText.has_value());
    // A refusal takes the place of the hint, as both stand beside the button. With rows present
    // the hint warns that they are out of date; with none it only suggests generating.
    const bool hint = !m_generateErrorText && model.isStale() && !options.isEmpty();
    m_generateNote->setVisible(hint);
    if (hint) {
        const bool hasRows = !model.variantRows().isEmpty();
        m_generateNote->setWarning(hasRows);
        m_generateNote->setGlyph(hasRows ? IconGlyph::warning : IconGlyph::info);
        m_generateNote->setText(
            trKey(hasRows ? u"products.variations.stale"_s : u"products.variations.generateHint"_s));
    }

    syncRows();
}

// Matches the option editors to the model's options by key. Suppose editors 1, 2 and 3 exist and
// the model now lists 3, 1, 4: editors 3 and 1 are reused in that order, 4 is created, and 2 is
// left over and removed.
void VariationsEditor::syncOptions()
{
    const QList<OptionRow>& options = m_model->optionRows();
    QHash<int, OptionRowEditor*> kept;
    while (QLayoutItem* item = m_optionColumn->takeAt(0)) {
        // This deletes the layout's item only; the editor widget lives on and is added again
        // below.
        delete item;
    }
    for (const OptionRow& option : options) {
        // Taking the editor out of the hash means that what remains after the loop belongs to
        // options that are gone.
        OptionRowEditor* editor = m_optionEditors.take(option.key);
        if (editor) {
            editor->sync();
        } else {
            editor = new OptionRowEditor(m_model, option.key);
        }
        kept.insert(option.key, editor);
        m_optionColumn->addWidget(editor);
    }
    // The editor of a removed option may be the one whose button is being pressed.
    for (OptionRowEditor* gone : std::as_const(m_optionEditors)) {
        // Out of the layout but still a child widget, it would stay visible at its old place until
        // the deletion runs.
        gone->hide();
        gone->deleteLater();
    }
    m_optionEditors = kept;
}

// Works like `syncOptions`, with the variant rows, and then sizes the list and refreshes the
// summary. A row that keeps its key keeps its editor, and with it the focus and cursor of a field,
// as long as it stays in the list.
void VariationsEditor::syncRows()
{
    const QList<VariantRow>& rows = m_model->variantRows();
    m_table->setVisible(!rows.isEmpty());
    QHash<int, VariantRowEditor*> kept;
    while (QLayoutItem* item = m_rowColumn->takeAt(0)) {
        delete item;
    }
    for (int i = 0; i < rows.size(); ++i) {
        // Stripes follow the position and not the key, so a kept editor may change its stripe when
        // rows move.
        const bool striped = i % 2 == 1;
        VariantRowEditor* editor = m_rowEditors.take(rows[i].key);
        if (editor) {
            editor->sync(striped);
        } else {
            editor = new VariantRowEditor(m_model, rows[i].key, striped);
        }
        kept.insert(rows[i].key, editor);
        m_rowColumn->addWidget(editor);
    }
    // The loop above removed the old stretch along with the rows. It takes up the spare height so
    // that the rows stay together at the top.
    m_rowColumn->addStretch(1);
    for (VariantRowEditor* gone : std::as_const(m_rowEditors)) {
        gone->hide();
        gone->deleteLater();
    }
    m_rowEditors = kept;
    // Three rows give 3 * 50 + 4 = 154 pixels. Twelve are capped at seven, 7 * 50 + 4 = 354, and
    // the rest is reached by scrolling.
    const int shown = std::min<int>(int(rows.size()), kVisibleRows);
    m_list->setFixedHeight(shown * VariantRowEditor::kHeight + 4);

    // The number is isolated as left-to-right text, so its sign and separators keep their places
    // in a right-to-left sentence.
    const QString quantity = ltrIsolate(formatGroupedQty(m_model->totalStock())) + u' ' + unitLabel(m_unit);
    m_summary->setText(QStringList{trPlural(u"variants.count"_s, rows.size()),
        trKey(
            u"products.variations.activeCount"_s, {{u"count"_s, QString::number(m_model->activeRowCount())}}),
        trKey(u"products.variations.totalStockValue"_s, {{u"qty"_s, quantity}})}
                           .join(u" · "_s));
    m_applyToAll->setOnPressed([this] {
        if (m_model) {
            // The defaults are read at the press, so what the form holds at that moment counts. A
            // function that was not set gives an empty text.
            m_model->applyDefaultsToAll(
                m_defaultPrice ? m_defaultPrice() : QString(), m_defaultCost ? m_defaultCost() : QString());
        }
    });
}

} // namespace zavod
