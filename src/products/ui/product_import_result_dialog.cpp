/*
 * Lays out the summary of a finished import from top to bottom: title, three count chips, an
 * optional note on skipped variants, an optional scrolling list of invalid rows, and the close
 * button. The constructor builds it all once from the result and the rows, and nothing is
 * refreshed later. The optional parts are created only when there is something to show, so their
 * pointers otherwise stay null. open() creates the dialog and runs it detached.
 */
#include "products/ui/product_import_result_dialog.h"

#include "core/async.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/dialog_runner.h"
#include "core/ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QColor kCreatedColor(0x2E, 0x7D, 0x32);

// Builds a style sheet colour, with alpha as a fraction: the created colour at 0.1 becomes
// "rgba(46, 125, 50, 0.1)".
QString rgba(const QColor& color, double alpha)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

// Returns the chip and hands its number label back through `number`, which must not be null
// because it is written without a check. The chip has no parent yet; the layout it is added to
// provides one.
QFrame* countChip(int count, const QString& label, const QColor& color, QLabel** number)
{
    const AppTheme& theme = activeTheme();
    auto* chip = new QFrame;
    chip->setObjectName(u"importCountChip"_s);
    // The selector names the frame, so the tint and rounded corners stay off the labels inside it.
    chip->setStyleSheet(u"#importCountChip { background: %1; border-radius: 10px; }"_s.arg(rgba(color, 0.1)));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(6);
    *number = new QLabel(QString::number(count));
    (*number)->setFont(theme.font(16, QFont::Bold));
    (*number)->setStyleSheet(u"color: %1;"_s.arg(color.name()));
    auto* text = new QLabel(label);
    text->setFont(theme.font(13));
    text->setStyleSheet(u"color: %1;"_s.arg(color.name()));
    row->addWidget(*number);
    row->addWidget(text);
    row->addStretch(1);
    return chip;
}

// Builds one entry per row, a bold row label over its errors. The errors share one wrapping label,
// joined by line breaks, so two errors start on two separate lines.
QWidget* invalidRowsList(const QList<ProductImportRow>& rows)
{
    const AppTheme& theme = activeTheme();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(10);
    for (const ProductImportRow& row : rows) {
        auto* label = new QLabel(trKey(u"products.rowLabel"_s, {{u"row"_s, QString::number(row.rowNumber)}}));
        label->setFont(theme.font(13, QFont::Bold));
        auto* errors = new QLabel(row.errors.join(u'\n'));
        errors->setFont(theme.font(13));
        errors->setWordWrap(true);
        errors->setStyleSheet(u"color: %1;"_s.arg(theme.scheme.error.name()));
        auto* entry = new QVBoxLayout;
        entry->setSpacing(2);
        entry->addWidget(label);
        entry->addWidget(errors);
        column->addLayout(entry);
    }
    // The stretch takes up spare height, so a short list stays at the top instead of spreading
    // out.
    column->addStretch(1);
    return body;
}

} // namespace

ProductImportResultDialog::ProductImportResultDialog(
    const ProductImportResult& result, const QList<ProductImportRow>& invalidRows, QWidget* parent)
    : AppDialog(parent)
{
    const AppTheme& theme = activeTheme();
    setWindowTitle(trKey(u"products.importDone"_s));

    auto* title = new QLabel(trKey(u"products.importDone"_s));
    title->setFont(theme.font(theme.surfaces.dialogTitleSize, QFont::DemiBold));
    content()->addWidget(title);
    content()->addSpacing(16);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(10);
    // The order here is also the order of m_counts, so moving an entry changes what countLabels()
    // returns at each position.
    const std::tuple<int, QString, QColor> counts[] = {
        {result.created, u"products.created"_s, kCreatedColor},
        {result.updated, u"products.updated"_s, theme.scheme.primary},
        {result.skipped, u"products.skipped"_s, theme.scheme.error},
    };
    for (const auto& [count, key, color] : counts) {
        QLabel* number = nullptr;
        // Equal stretch shares the row between the chips: 480 pixels less two gaps of 10 leaves
        // about 153 for each, if their contents fit.
        chips->addWidget(countChip(count, trKey(key), color, &number), 1);
        m_counts << number;
    }
    auto* chipRow = new QWidget;
    chipRow->setFixedWidth(kContentWidth);
    // The chips were added to a layout without a widget; setting it on chipRow makes chipRow their
    // parent.
    chipRow->setLayout(chips);
    chips->setContentsMargins(0, 0, 0, 0);
    content()->addWidget(chipRow);

    if (result.variantsSkipped > 0) {
        content()->addSpacing(14);
        m_variantsNote = new QLabel(trKey(
            u"products.import.variantsSkipped"_s, {{u"count"_s, QString::number(result.variantsSkipped)}}));
        m_variantsNote->setWordWrap(true);
        m_variantsNote->setFixedWidth(kContentWidth);
        m_variantsNote->setFont(theme.font(13));
        m_variantsNote->setContentsMargins(12, 10, 12, 10);
        m_variantsNote->setStyleSheet(u"QLabel { background: %1; color: %2; border-radius: 8px; }"_s.arg(
            theme.scheme.primaryContainer.name(), theme.scheme.onPrimaryContainer.name()));
        content()->addWidget(m_variantsNote);
    }

    if (!invalidRows.isEmpty()) {
        content()->addSpacing(16);
        auto* heading = new QLabel(trKey(u"products.invalidRows"_s));
        heading->setFont(theme.font(14, QFont::DemiBold));
        content()->addWidget(heading);
        content()->addSpacing(8);
        m_list = new QScrollArea;
        m_list->setWidgetResizable(true);
        m_list->setFrameShape(QFrame::NoFrame);
        m_list->setFixedWidth(kContentWidth);
        m_list->setWidget(invalidRowsList(invalidRows));
        m_list->setMaximumHeight(kListMaximumHeight);
        // The size hint can be read only after setWidget(), since widget() is null before that.
        // Rows needing 100 pixels give a minimum of 100, while rows needing 600 give 280, which
        // equals the maximum, so the list is fixed at 280 and scrolls.
        m_list->setMinimumHeight(std::min(kListMaximumHeight, m_list->widget()->sizeHint().height()));
        content()->addWidget(m_list);
    }

    content()->addSpacing(20);
    m_close = new AppButton(trKey(u"products.labels.close"_s));
    m_close->setOnPressed([this] { accept(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    content()->addLayout(buttons);
}

QPointer<ProductImportResultDialog> ProductImportResultDialog::open(
    const ProductImportResult& result, const QList<ProductImportRow>& invalidRows, QWidget* parent)
{
    auto* dialog = new ProductImportResultDialog(result, invalidRows, parent);
    runDialogDetached(u"ProductImportResultDialog.open"_s, dialog);
    // The caller gets a QPointer, which turns null when the dialog is deleted, so it can be tested
    // before use.
    return dialog;
}

} // namespace zavod
