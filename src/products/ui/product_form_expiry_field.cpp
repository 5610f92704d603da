/*
 * Shows the expiry day held by the form state and lets the user pick or clear it. Clicks do not
 * touch the widgets directly: they call the state, and the notifier on its expiryDate then runs
 * render(), which redraws the text, the clear button and the help line. The state is held through
 * a QPointer, so clicks and redraws do nothing once it has been destroyed.
 */
#include "products/ui/product_form_expiry_field.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/translations.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "products/product_form_state.h"
#include "products/ui/expiry_colors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kButtonIconSize = 20;
constexpr int kHelpTextSize = 12;

QToolButton* iconButton(IconGlyph glyph, const QString& tooltipKey, const QString& name)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(glyphIcon(glyph, activeTheme().scheme.onSurfaceVariant));
    button->setIconSize(QSize(kButtonIconSize, kButtonIconSize));
    button->setToolTip(trKey(tooltipKey));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

ProductFormExpiryField::ProductFormExpiryField(ProductFormState& state, int windowDays, QWidget* parent)
    : QWidget(parent)
    , m_state(&state)
    , m_windowDays(windowDays)
{
    const AppTheme& theme = activeTheme();
    auto* label = new QLabel(trKey(u"expiry.form.label"_s));
    label->setFont(theme.font(theme.textField.labelTextSize, QFont::Medium));
    m_pick = iconButton(IconGlyph::calendar, u"expiry.form.pick"_s, u"expiryPick"_s);
    m_date = new QLineEdit;
    m_date->setReadOnly(true);
    m_date->setFont(theme.font(14));
    m_date->setPlaceholderText(trKey(u"expiry.form.hint"_s));
    m_date->setCursor(Qt::PointingHandCursor);
    // A QLineEdit has no clicked signal, so eventFilter() watches its mouse events and turns a tap
    // into pick().
    m_date->installEventFilter(this);
    m_clear = iconButton(IconGlyph::close, u"expiry.form.clear"_s, u"expiryClear"_s);
    m_help = new QLabel;
    m_help->setWordWrap(true);
    // The font is set before the height cap below, because the cap is measured from this label's
    // own line spacing.
    m_help->setFont(theme.font(kHelpTextSize));
    // At most two lines of help.
    m_help->setMaximumHeight(2 * m_help->fontMetrics().lineSpacing() + 2);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(m_pick);
    row->addWidget(m_date, 1);
    row->addWidget(m_clear);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(label);
    column->addLayout(row);
    column->addWidget(m_help);

    connect(m_pick, &QToolButton::clicked, this, [this] { pick(); });
    connect(m_clear, &QToolButton::clicked, this, [this] {
        if (m_state) {
            m_state->clearExpiryDate();
        }
    });
    // The notifier runs only on later changes, so render() is also called once by hand to show the
    // day the state already has. The subscription lasts as long as m_dayWatch.
    m_dayWatch = state.expiryDate.addNotifier([this] { render(); });
    render();
}

void ProductFormExpiryField::pick()
{
    // The picker runs detached and this call does not wait for it; a change to expiryDate comes
    // back through the notifier.
    if (m_state) {
        runDetached(u"ProductFormState.pickExpiryDate"_s, m_state->pickExpiryDate());
    }
}

bool ProductFormExpiryField::eventFilter(QObject* watched, QEvent* event)
{
    // Only the release of the left button opens the picker, and returning true keeps that release
    // from the line edit. Other events go on to the base class.
    if (watched == m_date && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        pick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ProductFormExpiryField::render()
{
    if (!m_state) {
        return;
    }
    const AppTheme& theme = activeTheme();
    m_date->setText(m_state->expiryText());
    m_clear->setVisible(m_state->expiryDate.value().has_value());
    const ProductFormState::ExpiryHelp help = m_state->expiryHelp(m_windowDays, Clock::current().now());
    // Expired and soon share the heavier weight and take their colour from the status; the other
    // statuses get normal weight and the muted colour.
    const bool marked = help.status == ExpiryStatus::expired || help.status == ExpiryStatus::soon;
    m_help->setText(help.text);
    m_help->setFont(theme.font(kHelpTextSize, marked ? QFont::DemiBold : QFont::Normal));
    QPalette palette = m_help->palette();
    palette.setColor(
        QPalette::WindowText, marked ? expiryStatusColor(help.status, theme) : theme.scheme.onSurfaceVariant);
    m_help->setPalette(palette);
}

} // namespace zavod
