/*
 * Lets the user pick products and variants, set copies for each, and print the labels on a label
 * printer or as a PDF sheet. m_state holds the choices: the controls change it, then refresh()
 * writes it back to the controls, so rows can be rebuilt at any time. Product rows appear at once,
 * and variant rows follow as each product's variants are read. Both print paths take their lines
 * through linesToPrint() and copy what they need before waiting, because the dialog deletes itself
 * on close and may be gone before the job ends.
 */
#include "products/ui/barcode_labels_dialog.h"

#include "core/async.h"
#include "core/dialog_service.h"
#include "core/guard.h"
#include "core/money.h"
#include "core/notify.h"
#include "core/service_registry.h"
#include "core/text_direction.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/filter_chip.h"
#include "core/ui/glyph_view.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"
#include "printing/printer_service.h"
#include "products/label_printer_bytes.h"
#include "products/label_sheet.h"
#include "products/products_controller.h"

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kRowSpacing = 2;
constexpr int kStepperWidth = 32;
constexpr int kCountWidth = 28;

QColor disabledInk(const AppTheme& theme)
{
    QColor ink = theme.scheme.onSurface;
    ink.setAlphaF(0.38F);
    return ink;
}

QLabel* textLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& ink)
{
    auto* label = new QLabel(text);
    label->setFont(activeTheme().font(pixelSize, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ink);
    label->setPalette(palette);
    return label;
}

// A missing barcode and one made of spaces both come out empty.
QString trimmedBarcode(const std::optional<QString>& barcode)
{
    return barcode.value_or(QString()).trimmed();
}

// A variant without a printable barcode shows only the notice, with no price. A product without a
// barcode shows its notice and still its price, and one with variants shows the price as a "from"
// price.
QString subtitleOf(const LabelPrintItem& item)
{
    if (item.variant) {
        if (!item.isPrintable()) {
            return trKey(u"products.labels.variantNoBarcode"_s);
        }
        return trimmedBarcode(item.variant->barcode) + u" · "_s + formatMoney(item.variant->salePrice);
    }
    const QString barcode = trimmedBarcode(item.product.barcode);
    const QString price = formatMoney(item.product.salePrice);
    return (barcode.isEmpty() ? trKey(u"products.labels.noBarcode"_s) : barcode) + u" · "_s
        + (item.product.hasVariants ? trKey(u"variants.fromPrice"_s, {{u"price"_s, ltrIsolate(price)}})
                                    : price);
}

// A list row that a click anywhere on it ticks or unticks, as its checkbox does.
class LabelRow : public QWidget {
public:
    explicit LabelRow(QCheckBox* check)
        : m_check(check)
    {
    }

protected:
    // Toggles on release, and only if the pointer is still inside the row, so a press can be
    // dropped by dragging away. A click on the enabled checkbox is handled by the checkbox itself
    // and does not arrive here to undo it. toggle() emits the same signal as a direct click, so
    // both take the same path into the state.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && m_check->isEnabled() && rect().contains(event->pos())) {
            m_check->toggle();
        }
        QWidget::mouseReleaseEvent(event);
    }

private:
    QCheckBox* m_check;
};

} // namespace

BarcodeLabelsDialog::BarcodeLabelsDialog(
    ProductsController* controller, QList<Product> products, QString storeName, QWidget* parent)
    : AppDialog(parent)
    , m_controller(controller)
    , m_storeName(std::move(storeName))
    , m_state(std::move(products))
    , m_busy(std::make_shared<QProperty<bool>>(false))
{
    // The dialog frees itself when closed, so nobody has to keep a pointer to it, and a coroutine
    // started here must check that it is still alive after each wait.
    setAttribute(Qt::WA_DeleteOnClose);
    const AppTheme& theme = activeTheme();

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(
        new GlyphView(IconGlyph::barcode, 22, [](const AppTheme& t) { return t.scheme.primary; }));
    titleRow->addWidget(textLabel(trKey(u"products.labels.title"_s), theme.surfaces.dialogTitleSize,
                            QFont::DemiBold, theme.scheme.onSurface),
        1);
    m_summary = textLabel(QString(), 12, QFont::Normal, theme.scheme.onSurfaceVariant);
    m_summary->setObjectName(u"labelsSummary"_s);
    titleRow->addWidget(m_summary);
    content()->addLayout(titleRow);
    content()->addSpacing(12);

    auto* holder = new QWidget;
    holder->setFixedSize(kContentWidth, kContentHeight);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    m_selectAll = new AppButton(trKey(u"products.labels.selectAll"_s), AppButtonVariant::text);
    m_selectAll->setGlyph(IconGlyph::check);
    // Changes the state first and then redraws; the ticks are never set directly from here.
    m_selectAll->setOnPressed([this] {
        m_state.selectAll();
        refresh();
    });
    m_clear = new AppButton(trKey(u"products.labels.clear"_s), AppButtonVariant::text);
    m_clear->setOnPressed([this] {
        m_state.clear();
        refresh();
    });
    m_nameChip = new FilterChip(trKey(u"products.labels.showName"_s));
    m_nameChip->setChecked(m_state.showName);
    // The name and price chips need no refresh(), since the list and the summary do not depend on
    // them. labelText() reads the flags when a print starts.
    connect(m_nameChip, &QAbstractButton::toggled, this, [this](bool on) { m_state.showName = on; });
    m_priceChip = new FilterChip(trKey(u"products.labels.showPrice"_s));
    m_priceChip->setChecked(m_state.showPrice);
    connect(m_priceChip, &QAbstractButton::toggled, this, [this](bool on) { m_state.showPrice = on; });
    controls->addWidget(m_selectAll);
    controls->addWidget(m_clear);
    controls->addStretch(1);
    controls->addWidget(m_nameChip);
    controls->addWidget(m_priceChip);
    column->addLayout(controls);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(u"background: %1; border: none;"_s.arg(theme.scheme.outlineVariant.name()));
    column->addWidget(divider);

    // On this branch m_list stays null, which buildRows() checks before it touches the layout.
    if (m_state.products().isEmpty()) {
        m_empty = textLabel(
            trKey(u"products.labels.emptyPage"_s), 14, QFont::Normal, theme.scheme.onSurfaceVariant);
        m_empty->setObjectName(u"labelsEmptyPage"_s);
        m_empty->setAlignment(Qt::AlignCenter);
        m_empty->setWordWrap(true);
        column->addWidget(m_empty, 1);
    } else {
        m_listHolder = new QWidget;
        m_list = new QVBoxLayout(m_listHolder);
        m_list->setContentsMargins(0, 0, 0, 0);
        m_list->setSpacing(kRowSpacing);
        auto* scroll = new ScrollPanel(m_listHolder);
        scroll->setObjectName(u"labelsList"_s);
        column->addWidget(scroll, 1);
    }
    content()->addWidget(holder);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    m_close = new AppButton(trKey(u"products.labels.close"_s), AppButtonVariant::text);
    m_close->setOnPressed([this] { reject(); });
    m_printSheet = new AppButton(trKey(u"products.labels.printSheet"_s), AppButtonVariant::secondary);
    m_printSheet->setOnPressed([this] { runDetached(u"BarcodeLabelsDialog.printSheet"_s, printSheet()); });
    m_printToPrinter = new AppButton(trKey(u"products.labels.printToPrinter"_s), AppButtonVariant::primary);
    m_printToPrinter->setGlyph(IconGlyph::receipt);
    m_printToPrinter->setOnPressed(
        [this] { runDetached(u"BarcodeLabelsDialog.printToPrinter"_s, printToPrinter()); });
    actions->addWidget(m_close);
    actions->addWidget(m_printSheet);
    actions->addWidget(m_printToPrinter);
    content()->addSpacing(16);
    content()->addLayout(actions);

    // Watched once both print buttons exist, because renderBusy() uses them. The property is
    // shared and may outlive the dialog while a job runs; the watch is a member and ends with the
    // dialog.
    m_busyWatch = m_busy->addNotifier([this] { renderBusy(); });
    // Draws the products right away, before any variant has been read.
    buildRows();
    runDetached(u"BarcodeLabelsDialog.loadVariants"_s, loadVariants());
}

// Reads variants one product at a time and redraws after each, so a long page fills in step by
// step. The loop runs over a local copy of the list, kept in the coroutine frame, so the product
// reference stays valid across the wait even if the dialog is destroyed.
QCoro::Task<> BarcodeLabelsDialog::loadVariants()
{
    QPointer<BarcodeLabelsDialog> self(this);
    const QList<Product> products = m_state.products();
    for (const Product& product : products) {
        if (!product.hasVariants) {
            continue;
        }
        // Read again on each pass, because the controller can disappear during the previous wait.
        QPointer<ProductsController> controller = m_controller;
        if (!controller) {
            break;
        }
        // A failed read was reported by the controller and gives no rows.
        const QList<ProductVariant> variants = co_await controller->catalogue().variantsOf(product.id);
        // Must come before any use of a member: the dialog may have been closed and deleted during
        // the read.
        if (!stillAlive(self)) {
            co_return;
        }
        m_state.setVariants(product.id, variants);
        buildRows();
    }
    // Means that loading has ended, not that it succeeded: it is also set after failed reads and
    // when the controller has gone.
    m_variantsLoaded = true;
}

LabelText BarcodeLabelsDialog::labelText() const
{
    // The flags go in by position, price before name. Both are plain switches, so swapping them
    // would still compile.
    return LabelText{m_storeName, m_state.showPrice, m_state.showName};
}

QString BarcodeLabelsDialog::summaryText() const
{
    return m_summary->text();
}

// Throws away the rows and builds them again from the state. Ticks and copies survive because
// refresh() reads them from m_state.
void BarcodeLabelsDialog::buildRows()
{
    if (!m_list) {
        refresh();
        return;
    }
    // takeAt() hands over the layout item but not its widget, so each is disposed of separately.
    // The stretch added at the end is an item too and has no widget, hence the inner check.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->deleteLater();
        }
        delete item;
    }
    // Cleared together with the rows, so refresh() cannot reach controls that are waiting for
    // deletion.
    m_rows.clear();
    m_rowKeys.clear();
    for (const LabelPrintItem& item : m_state.labelEntries()) {
        m_list->addWidget(buildRow(item));
    }
    m_list->addStretch(1);
    refresh();
}

// Creates the controls and registers them under the item's key. The tick, the copy count and the
// stepper handlers are left for refresh(), so a row is not complete until that has run.
QWidget* BarcodeLabelsDialog::buildRow(const LabelPrintItem& item)
{
    const AppTheme& theme = activeTheme();
    const bool printable = item.isPrintable();
    const QString key = item.key();
    RowControls controls;
    controls.check = new QCheckBox;
    controls.check->setObjectName(u"labelRowCheck"_s);
    controls.check->setEnabled(printable);
    auto* row = new LabelRow(controls.check);
    controls.row = row;
    row->setObjectName(item.variant ? u"labelVariantRow"_s : u"labelProductRow"_s);
    auto* line = new QHBoxLayout(row);
    // Layout margins are not mirrored: the indent goes on the side the screen starts from.
    const Qt::LayoutDirection direction = QGuiApplication::layoutDirection();
    const int indent = item.variant ? kVariantIndent : 0;
    // A variant row gets margins of (indent, 4, 4, 4) on a left-to-right screen and (4, 4, indent,
    // 4) on a right-to-left one. A product row has an indent of 0.
    line->setContentsMargins(
        direction == Qt::RightToLeft ? 4 : indent, 4, direction == Qt::RightToLeft ? indent : 4, 4);
    line->setSpacing(10);
    line->addWidget(controls.check);

    const QColor titleInk = printable ? theme.scheme.onSurface : disabledInk(theme);
    const QColor subtitleInk = printable ? theme.scheme.onSurfaceVariant : disabledInk(theme);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* title = textLabel(item.variant ? item.variant->name : item.product.name, 14,
        item.variant ? QFont::Normal : QFont::Medium, titleInk);
    title->setObjectName(u"labelRowTitle"_s);
    auto* subtitle = textLabel(subtitleOf(item), 12, QFont::Normal, subtitleInk);
    subtitle->setObjectName(u"labelRowSubtitle"_s);
    // On the screen's start side whichever way the name reads.
    const Qt::Alignment start = resolveTextAlign(std::nullopt, direction) | Qt::AlignVCenter;
    title->setAlignment(start);
    subtitle->setAlignment(start);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);

    // Only a row with a printable barcode gets a stepper and a connected checkbox. For the others
    // fewer, count and more stay null, and refresh() uses the null count to skip them.
    if (printable) {
        controls.fewer = new AppButton(u"\u2212"_s, AppButtonVariant::text);
        controls.fewer->setObjectName(u"labelFewerCopies"_s);
        controls.fewer->setToolTip(trKey(u"products.labels.fewerCopies"_s));
        controls.fewer->setFixedWidth(kStepperWidth);
        controls.count = textLabel(QString(), 14, QFont::DemiBold, theme.scheme.onSurface);
        controls.count->setObjectName(u"labelCopies"_s);
        controls.count->setAlignment(Qt::AlignCenter);
        controls.count->setFixedWidth(kCountWidth);
        controls.more = new AppButton(u"+"_s, AppButtonVariant::text);
        controls.more->setObjectName(u"labelMoreCopies"_s);
        controls.more->setToolTip(trKey(u"products.labels.moreCopies"_s));
        controls.more->setFixedWidth(kStepperWidth);
        line->addWidget(controls.fewer);
        line->addWidget(controls.count);
        line->addWidget(controls.more);
        // The item is captured by value, as the list it came from does not outlive buildRows().
        connect(controls.check, &QCheckBox::toggled, this, [this, item](bool checked) {
            m_state.setSelected(item, checked);
            refresh();
        });
    } else {
        auto* missing = new GlyphView(IconGlyph::block, 18, [](const AppTheme& t) { return disabledInk(t); });
        missing->setObjectName(u"labelMissingBarcode"_s);
        line->addWidget(missing);
    }
    // refresh() finds the controls by this key, while m_rowKeys records the order in which the
    // rows were built.
    m_rows.insert(key, controls);
    m_rowKeys.append(key);
    return row;
}

// Brings the controls into line with m_state and must run after every change to selection or
// copies. It emits no toggled signals, so it cannot start itself again.
void BarcodeLabelsDialog::refresh()
{
    for (const LabelPrintItem& item : m_state.labelEntries()) {
        const RowControls controls = m_rows.value(item.key());
        // The lookup gives empty controls for an entry that has no row.
        if (!controls.check) {
            continue;
        }
        {
            // Without the blocker, setChecked() would emit toggled, whose slot writes to the state
            // and calls refresh() again. The inner block ends the silence straight after the tick
            // is set.
            const QSignalBlocker quiet(controls.check);
            controls.check->setChecked(m_state.isSelected(item));
        }
        if (!controls.count) {
            continue;
        }
        const int copies = m_state.copies(item);
        controls.count->setText(QString::number(copies));
        // At the lowest count the button gets no handler, and the same holds for the other button
        // at the highest. One above the minimum, a press lowers the count to the minimum and the
        // refresh() that follows takes the handler away. The handler reads the current count when
        // pressed instead of using the one captured here. The explicit std::function gives both
        // branches of the conditional a common type.
        controls.fewer->setOnPressed(copies > LabelPrintState::kMinCopies
                ? std::function<void()>([this, item] {
                      m_state.setCopies(item, m_state.copies(item) - 1);
                      refresh();
                  })
                : nullptr);
        controls.more->setOnPressed(copies < LabelPrintState::kMaxCopies
                ? std::function<void()>([this, item] {
                      m_state.setCopies(item, m_state.copies(item) + 1);
                      refresh();
                  })
                : nullptr);
    }
    m_summary->setText(trKey(u"products.labels.summary"_s,
        {{u"selected"_s, QString::number(m_state.chosenCount())},
            {u"labels"_s, QString::number(m_state.labelCount())}}));
}

// Both buttons show the loading state whichever job runs, since they share one busy flag.
void BarcodeLabelsDialog::renderBusy()
{
    const bool busy = m_busy->value();
    m_printSheet->setLoading(busy);
    m_printToPrinter->setLoading(busy);
}

// Gives no lines in two cases: nothing is chosen, which is reported to the user, or a job is
// already running, which is passed over silently. Callers just stop on an empty result.
std::optional<QList<LabelPrintLine>> BarcodeLabelsDialog::linesToPrint() const
{
    QList<LabelPrintLine> lines = m_state.chosenLabelLines();
    if (lines.isEmpty()) {
        notifyError(trKey(u"products.labels.errorTitle"_s), trKey(u"products.labels.selectAtLeastOne"_s));
        return std::nullopt;
    }
    if (m_busy->value()) {
        return std::nullopt;
    }
    return lines;
}

QCoro::Task<> BarcodeLabelsDialog::printToPrinter()
{
    const std::optional<QList<LabelPrintLine>> lines = linesToPrint();
    if (!lines) {
        co_return;
    }
    // Taken before the wait, as the state goes away with the dialog; the success message needs the
    // count afterwards.
    const int count = m_state.labelCount();
    const LabelText text = labelText();
    QPointer<PrinterService> printer(findPrinterService());
    // Only values from here on: the dialog may be closed while the labels are sent.
    const std::shared_ptr<QProperty<bool>> busy = m_busy;
    // The local shared pointer keeps the busy property alive for guard(), which receives only a
    // raw pointer. The printer is checked inside the guarded work, so a missing one is treated as
    // a failed print, under the same error title as a failed send.
    const bool sent = co_await guard(
        u"ProductsController"_s,
        [printer, lines = *lines, text]() -> QCoro::Task<> {
            if (!printer) {
                throw std::runtime_error("no printer service is registered");
            }
            const QByteArray bytes = printLabelsToPrinter(lines, printer->config().autoCut, text);
            co_await printer->sendBytes(bytes);
        },
        trKey(u"products.labels.printErrorTitle"_s), busy.get());
    // Uses no member, because the dialog may no longer exist here.
    if (sent) {
        notifySuccess(trKey(u"products.labels.errorTitle"_s),
            trKey(u"products.labels.sentSuccess"_s, {{u"count"_s, QString::number(count)}}));
    }
}

// Follows the same pattern as printToPrinter(), with copied values and a shared busy flag, but
// shows no success message of its own.
QCoro::Task<> BarcodeLabelsDialog::printSheet()
{
    const std::optional<QList<LabelPrintLine>> lines = linesToPrint();
    if (!lines) {
        co_return;
    }
    const LabelText text = labelText();
    const std::shared_ptr<QProperty<bool>> busy = m_busy;
    co_await guard(
        u"ProductsController"_s,
        [lines = *lines, text]() -> QCoro::Task<> {
            DialogService* dialogs = services().find<DialogService>();
            if (!dialogs) {
                throw std::runtime_error("no dialog service to print the label sheet");
            }
            // The PDF is made once, inside the guarded work. The callback returns those bytes
            // whatever page layout it is given, so the sheet does not adapt to the layout chosen
            // in the print dialog.
            const QByteArray pdf = printLabelSheet(lines, text);
            co_await dialogs->printPdf(trKey(u"products.labels.pdfJobName"_s),
                [pdf](const QPageLayout&) { return QByteArray(pdf); });
        },
        trKey(u"products.labels.printErrorTitle"_s), busy.get());
}

// Takes the controller's product list as it is now; later changes to that list do not reach the
// open dialog. Does nothing without a controller, and returns at once while the dialog stays open,
// blocking only its parent window.
void showBarcodeLabelsDialog(ProductsController* controller, QWidget* parent)
{
    if (!controller) {
        return;
    }
    auto* dialog = new BarcodeLabelsDialog(
        controller, controller->catalogue().products.value(), controller->storeName.value(), parent);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
}

} // namespace zavod
