/*
 * Turns the controller's categories into a row of chips and a click on a chip into a category
 * selection. A click does not restyle the chips itself: it asks the controller to select, and the
 * change of the controller's property brings the bar to render(), which makes new chips with the
 * right one filled. Changes are gathered into one queued render().
 */
#include "pos/ui/category_bar.h"

#include "core/async.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/theme.h"
#include "pos/pos_controller.h"
#include "pos/ui/till_look.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kChipHeight = 32;
constexpr int kChipPadding = 14;

QFont chipFont(bool selected)
{
    return till::font(13, selected ? QFont::DemiBold : QFont::Medium);
}

} // namespace

CategoryChip::CategoryChip(
    const QString& text, std::optional<QString> categoryId, bool selected, QWidget* parent)
    : QAbstractButton(parent)
    , m_categoryId(std::move(categoryId))
    , m_selected(selected)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CategoryChip::sizeHint() const
{
    // Measured in the selected, bolder font in either state, so a chip keeps its width when it is
    // selected. A text 50 px wide gives 50 + 2 * 14 = 78 px.
    return {QFontMetrics(chipFont(true)).horizontalAdvance(text()) + 2 * kChipPadding, kChipHeight};
}

void CategoryChip::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side keeps the 1 px outline inside the widget. At a height of 32 the
    // box is 31 high, and the radius of 15.5 rounds the ends fully.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.scheme.primary);
    } else {
        painter.setPen(QPen(theme.fixed.fieldBorder, 1.0));
        painter.setBrush(underMouse() ? withOpacity(theme.scheme.onSurface, 0.05) : theme.scheme.surface);
    }
    painter.drawRoundedRect(box, radius, radius);
    painter.setPen(m_selected ? theme.scheme.onPrimary : theme.scheme.onSurface);
    painter.setFont(chipFont(m_selected));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

CategoryBar::CategoryBar(PosController& controller, QWidget* parent)
    : QScrollArea(parent)
    , m_controller(&controller)
{
    setObjectName(u"categoryBar"_s);
    setFixedHeight(kHeight);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    m_row = new QHBoxLayout(m_content);
    m_row->setContentsMargins(12, 6, 12, 6);
    m_row->setSpacing(8);
    setWidget(m_content);
    // Rendering waits for the event loop because a chip's own click may be what changed the
    // category, and render() replaces that chip. The flag lets several changes in a row share one
    // pass.
    m_watches = onAnyChange({&controller.categories, &controller.category}, [this] {
        if (!m_renderPending) {
            m_renderPending = true;
            QMetaObject::invokeMethod(this, &CategoryBar::render, Qt::QueuedConnection);
        }
    });
    render();
}

void CategoryBar::render()
{
    // Cleared before anything else, so that a change from here on queues a new pass.
    m_renderPending = false;
    if (!m_controller) {
        return;
    }
    till::clearLayout(*m_row);
    m_chips.clear();
    // No value means no category is chosen, which selects the "All" chip; an empty optional equals
    // no category's id, so the others then stay outlined.
    const std::optional<QString> selected = m_controller->category.value();
    m_chips << new CategoryChip(trKey(u"pos.categoryAll"_s), std::nullopt, !selected, m_content);
    for (const Category& category : m_controller->categories.value()) {
        m_chips << new CategoryChip(category.name, category.id, selected == category.id, m_content);
    }
    for (CategoryChip* chip : std::as_const(m_chips)) {
        m_row->addWidget(chip);
        // The handler holds a guarded pointer and its own copy of the id, so it needs neither the
        // chip nor a living controller.
        QPointer<PosController> target = m_controller;
        connect(chip, &QAbstractButton::clicked, this, [target, id = chip->categoryId()] {
            if (target) {
                runDetached(u"CategoryBar.selectCategory"_s, target->selectCategory(id));
            }
        });
    }
    // Takes the spare width, so that a few chips stay together at the start of the row.
    m_row->addStretch(1);
}

} // namespace zavod
