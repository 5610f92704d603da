/*
 * Builds a column of branding for the sign-in screen and keeps two parts of it live. The store
 * name follows a property of the controller through a notifier, and the logo variant follows the
 * theme through palette change events. The rest is filled in once, when the panel is constructed.
 */
#include "users/ui/login_brand_panel.h"

#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_logo.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/glyph_badge.h"
#include "core/ui/theme.h"
#include "users/login_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kStoreNameSize = 34;
constexpr int kTaglineSize = 16;
constexpr int kFeatureSize = 14;
constexpr int kFeatureIconBox = 36;
constexpr int kFeatureIconSize = 18;

// The line is returned without a parent; adding it to the panel's column gives it one, and with it
// an owner.
QWidget* featureLine(IconGlyph glyph, const QString& key)
{
    auto* line = new QWidget;
    auto* text = new QLabel(trKey(key));
    text->setFont(activeTheme().font(kFeatureSize, QFont::Medium));
    text->setWordWrap(true);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(new GlyphBadge(glyph, GlyphBadge::Look::tinted, kFeatureIconBox, kFeatureIconSize));
    // The stretch hands all spare width to the text, so it wraps only when the row is really too
    // narrow.
    row->addWidget(text, 1);
    return line;
}

} // namespace

LoginBrandPanel::LoginBrandPanel(LoginController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    const AppTheme& theme = activeTheme();
    setObjectName(u"loginBrandPanel"_s);
    setMaximumWidth(kMaxWidth);
    m_logo = new AppLogo(kLogoWidth, std::nullopt, !theme.isDark());
    m_storeName = new AutoDirectionText;
    m_storeName->setObjectName(u"brandStoreName"_s);
    m_storeName->setFont(theme.font(kStoreNameSize, QFont::Bold));
    // The product name leads the tagline; isolated, it leaves the sentence its own direction.
    auto* tagline
        = new AutoDirectionText(trKey(u"auth.brand.tagline"_s, {{u"app"_s, ltrIsolate(u"ZAVOD POS"_s)}}));
    tagline->setFont(theme.font(kTaglineSize));
    tagline->setColor(theme.scheme.onSurfaceVariant);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_logo, 0, Qt::AlignLeading);
    column->addSpacing(28);
    column->addWidget(m_storeName);
    column->addSpacing(8);
    column->addWidget(tagline);
    column->addSpacing(32);
    // The keys are plain UTF-16 pointers, so the table needs no QString objects; each key is
    // converted as its line is built.
    const std::pair<IconGlyph, const char16_t*> features[] = {
        {IconGlyph::bolt, u"auth.brand.feature.offline"},
        {IconGlyph::barcode, u"auth.brand.feature.barcode"},
        {IconGlyph::receipt, u"auth.brand.feature.receipts"},
        {IconGlyph::chart, u"auth.brand.feature.reports"},
    };
    for (const auto& [glyph, key] : features) {
        column->addWidget(featureLine(glyph, QString::fromUtf16(key)));
        column->addSpacing(14);
    }

    // The notifier is kept in a member because destroying it ends the subscription: dropping the
    // return value would stop updates at once, and keeping it ties them to the panel's lifetime.
    m_storeWatch = controller->storeName.addNotifier(
        [this] { m_storeName->setText(m_controller->storeName.value()); });
    // Adding a notifier does not call it, so the current name has to be set by hand here.
    m_storeName->setText(controller->storeName.value());
}

void LoginBrandPanel::changeEvent(QEvent* event)
{
    // The logo was given its light or dark variant at construction, so a theme switch has to
    // choose it again.
    if (event->type() == QEvent::PaletteChange) {
        m_logo->setOnLight(!activeTheme().isDark());
    }
    QWidget::changeEvent(event);
}

} // namespace zavod
