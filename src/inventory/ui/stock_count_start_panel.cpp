/*
 * Lays out the card that starts a count, keeps its scope list in step with the controller's
 * categories, and launches the count. The chosen scope lives in m_state.categoryId rather than in
 * the combo box, which lets renderCategories() empty and refill the box and then restore the
 * choice. start() passes that scope and the text of the notes field to startAudit(), with
 * m_state.busy holding off a second start until the first has returned.
 */
#include "inventory/ui/stock_count_start_panel.h"

#include "core/async.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "core/ui/theme.h"
#include "inventory/inventory_controller.h"
#include "inventory/ui/stock_count_history_table.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// An upper limit for the two inputs; they may still become narrower.
constexpr int kFieldWidth = 300;

} // namespace

StockCountStartPanel::StockCountStartPanel(InventoryController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    auto* card = new QFrame;
    setStyleRole(card, u"card"_s);
    // The card grows no taller than its content asks for, which leaves the spare height to the
    // history table, added below with a stretch of 1.
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto* heading = new QLabel(trKey(u"inventory.audit.startTitle"_s));
    heading->setFont(activeTheme().font(18, QFont::DemiBold));
    heading->setWordWrap(true);
    auto* description = new QLabel(trKey(u"inventory.audit.startDescription"_s));
    setStyleRole(description, u"muted"_s);
    description->setFont(activeTheme().font(13));
    description->setWordWrap(true);

    m_scope = new QComboBox;
    auto* scopeField = new LabeledField(trKey(u"inventory.audit.scopeLabel"_s), m_scope, nullptr);
    scopeField->setMaximumWidth(kFieldWidth);
    m_notes = new LabeledField(trKey(u"inventory.audit.notesLabel"_s));
    m_notes->setMaximumWidth(kFieldWidth);
    m_notes->setDirectionFollowsText(true);
    m_start = new AppButton(trKey(u"inventory.audit.startButton"_s), AppButtonVariant::primary);
    m_start->setGlyph(IconGlyph::clipboard);
    m_start->setOnPressed([this] { runDetached(u"StockCountStartPanel.start"_s, start()); });

    // Side by side, narrowing with the window rather than wrapping, so that the button always
    // stays in the card.
    auto* inputs = new QHBoxLayout;
    inputs->setSpacing(16);
    inputs->addWidget(scopeField, 1);
    inputs->addWidget(m_notes, 1);
    inputs->addWidget(m_start, 0, Qt::AlignBottom);
    inputs->addStretch(0);

    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(24, 20, 24, 20);
    cardColumn->setSpacing(6);
    cardColumn->addWidget(heading);
    cardColumn->addWidget(description);
    cardColumn->addSpacing(12);
    cardColumn->addLayout(inputs);

    auto* historyTitle = new QLabel(trKey(u"inventory.audit.historyTitle"_s));
    historyTitle->setFont(activeTheme().font(16, QFont::DemiBold));
    m_history = new StockCountHistoryTable(controller);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 0);
    column->setSpacing(12);
    column->addWidget(card);
    column->addSpacing(8);
    column->addWidget(historyTitle);
    column->addWidget(m_history, 1);

    // `activated` is emitted for the user's choice only, not for clear() or setCurrentIndex().
    // With `currentIndexChanged`, refilling the box in renderCategories() would overwrite the
    // remembered scope.
    connect(m_scope, &QComboBox::activated, this, [this](int index) {
        const QString id = m_scope->itemData(index).toString();
        // The entry for all products carries an empty id, which is stored as no category.
        m_state.categoryId = id.isEmpty() ? std::nullopt : std::optional(id);
    });
    connect(m_notes, &LabeledField::textEdited, this, [this](const QString& text) { m_state.notes = text; });
    m_categoriesWatch = controller.categories.addNotifier([this] { renderCategories(); });
    // The notifier reports later changes only, so the first filling is done by hand.
    renderCategories();
}

void StockCountStartPanel::renderCategories()
{
    if (!m_controller) {
        return;
    }
    m_scope->clear();
    // This entry has to stay first: index 0 is used below as the position of "all products".
    m_scope->addItem(trKey(u"inventory.audit.allProducts"_s), QString());
    for (const Category& category : m_controller->categories.value()) {
        m_scope->addItem(category.name, category.id);
    }
    // The choice survives a reload of the list while its category is still in it.
    const int chosen = m_state.categoryId ? m_scope->findData(*m_state.categoryId) : 0;
    // findData() gives -1 when the chosen category is no longer listed. The scope then falls back
    // to none and the box to max(-1, 0) = 0, so the state and the display agree. A category found
    // at index 3 keeps both its id and its place.
    if (chosen < 0) {
        m_state.categoryId = std::nullopt;
    }
    m_scope->setCurrentIndex(std::max(chosen, 0));
}

QCoro::Task<> StockCountStartPanel::start()
{
    QPointer<InventoryController> controller = m_controller;
    if (m_state.busy || !controller) {
        co_return;
    }
    QPointer<StockCountStartPanel> self(this);
    // Set before the first wait, so a second press arriving while the call runs returns at the
    // test above.
    m_state.busy = true;
    m_start->setLoading(true);
    co_await controller->counts.startAudit(m_state.categoryId, m_notes->text());
    // A started count replaces this panel with the count view.
    if (stillAlive(self)) {
        // Reached when the panel is still there after the call, for instance because no count came
        // of it; the button then becomes usable again.
        m_state.busy = false;
        m_start->setLoading(false);
    }
}

} // namespace zavod
