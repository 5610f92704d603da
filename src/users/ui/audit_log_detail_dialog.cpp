/*
 * Lays out one audit entry from top to bottom: a header, a grid of facts, and a framed box with
 * the details or a placeholder. All of it is built in the constructor and not refreshed later. The
 * details are turned into display text once, and the resulting optional decides whether there is a
 * copy button, which body is shown and what copyDetails() puts on the clipboard. The title and the
 * facts can be read back from the labels that show them.
 */
#include "users/ui/audit_log_detail_dialog.h"

#include "core/formatting.h"
#include "core/notify.h"
#include "core/text_direction.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/glyph_view.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "users/audit_log_display.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kPadding = 24;
// 640 - 2 * 24 = 592 pixels, used as the fixed width of the details frame.
constexpr int kContentWidth = AuditLogDetailDialog::kMaximumSize - 2 * kPadding;
// What the header, the facts and the details heading leave of the dialog's height.
constexpr int kBoxMaximumHeight = 330;
constexpr int kBoxMinimumHeight = 72;

// A Latin value in an Arabic dialog keeps its own reading order but sits on the screen's start
// side, beside its label.
void alignToStart(QLabel* label)
{
    label->setAlignment(
        resolveTextAlign(TextAlign::start, QGuiApplication::layoutDirection()) | Qt::AlignVCenter);
}

// The system's fixed font brings its own size, which is replaced so that it matches the pixel
// sizes around it.
QFont monospace(int pixelSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

// The entry is read only while the dialog is built. The details are kept as the dialog's own text,
// so the caller's entry need not outlive this call.
AuditLogDetailDialog::AuditLogDetailDialog(
    const AuditLogEntry& entry, const QString& shownUserName, QWidget* parent)
    : AppDialog(parent)
    , m_details(auditDetailsShown(entry.details))
{
    const AppTheme& theme = activeTheme();
    setWindowTitle(auditActionLabel(entry.action));
    setMaximumSize(kMaximumSize, kMaximumSize);

    auto* icon = new GlyphView(IconGlyph::history, 22, [](const AppTheme& t) { return t.scheme.primary; });
    m_title = new QLabel(auditActionLabel(entry.action));
    m_title->setFont(theme.font(theme.surfaces.dialogTitleSize, QFont::DemiBold));
    alignToStart(m_title);
    m_close = new QToolButton;
    m_close->setIcon(glyphIcon(IconGlyph::close, theme.scheme.onSurfaceVariant));
    m_close->setIconSize(QSize(18, 18));
    m_close->setToolTip(trKey(u"auditLogs.detail.close"_s));
    // Closing with the button takes the same path as the Escape key and ends the dialog as
    // rejected.
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(icon);
    header->addWidget(m_title, 1);
    header->addWidget(m_close);
    content()->addLayout(header);
    content()->addSpacing(16);

    auto* facts = new QGridLayout;
    facts->setHorizontalSpacing(12);
    facts->setVerticalSpacing(8);
    facts->setColumnMinimumWidth(0, kFactLabelWidth);
    // Adds one label and value pair to the grid and records it for factValue(). A selectable value
    // is also set in the fixed-width font, which suits an id that is to be copied character by
    // character.
    const auto addFact = [&](const QString& key, const QString& value, bool selectable) {
        auto* label = new QLabel(trKey(key));
        label->setFont(theme.font(13));
        label->setFixedWidth(kFactLabelWidth);
        setStyleRole(label, u"muted"_s);
        auto* shown = new QLabel(value);
        shown->setFont(selectable ? monospace(13) : theme.font(13, QFont::Medium));
        shown->setWordWrap(true);
        alignToStart(shown);
        if (selectable) {
            shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        }
        // Read once before either widget is added, so that both land in the same row. An empty
        // QGridLayout already counts one row, so the first fact goes into row 1 and the next into
        // row 2.
        const int row = facts->rowCount();
        facts->addWidget(label, row, 0, Qt::AlignTop);
        facts->addWidget(shown, row, 1);
        // The untranslated key is stored, so that a lookup does not depend on the language.
        m_facts.append({key, shown});
    };
    addFact(u"auditLogs.detail.timestamp"_s, ltrIsolate(formatDateTime(entry.createdAt)), false);
    addFact(u"auditLogs.detail.user"_s, shownUserName, false);
    // The stored action text is shown here, while the title above carries its readable label.
    addFact(u"auditLogs.detail.action"_s, entry.action, false);
    addFact(u"auditLogs.detail.entity"_s, entry.entity ? auditLabel(*entry.entity) : u"\u2014"_s, false);
    // A missing entity still gets a row with a dash, but a missing id gets no row, so factValue()
    // returns nothing for it.
    if (entry.entityId) {
        addFact(u"auditLogs.detail.entityId"_s, *entry.entityId, true);
    }
    facts->setColumnStretch(1, 1);
    content()->addLayout(facts);
    content()->addSpacing(18);

    auto* detailsHeading = new QLabel(trKey(u"auditLogs.detail.details"_s));
    detailsHeading->setFont(theme.font(14, QFont::DemiBold));
    auto* headingRow = new QHBoxLayout;
    headingRow->addWidget(detailsHeading, 1);
    if (m_details) {
        m_copy = new AppButton(trKey(u"auditLogs.detail.copy"_s), AppButtonVariant::text);
        m_copy->setGlyph(IconGlyph::copy);
        m_copy->setOnPressed([this] { copyDetails(); });
        headingRow->addWidget(m_copy);
    }
    content()->addLayout(headingRow);
    content()->addSpacing(8);

    auto* frame = new QFrame;
    setStyleRole(frame, u"card"_s);
    frame->setFixedWidth(kContentWidth);
    auto* inside = new QVBoxLayout(frame);
    inside->setContentsMargins(12, 10, 12, 10);
    if (m_details) {
        m_box = new QPlainTextEdit(*m_details);
        m_box->setReadOnly(true);
        m_box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_box->setFont(monospace(12));
        m_box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        m_box->setFrameShape(QFrame::NoFrame);
        m_box->setStyleSheet(u"QPlainTextEdit { border: none; padding: 0px; background: transparent; }"_s);
        // Details are always left to right: JSON and the English texts the program writes.
        m_box->setLayoutDirection(Qt::LeftToRight);
        // Counts line breaks, not the extra lines that wrapping makes; text that needs more room
        // than the box has scrolls. The font must be set before this point, because its line
        // spacing is measured.
        const int lines = int(m_details->count(u'\n')) + 1;
        const int wanted = lines * QFontMetrics(m_box->font()).lineSpacing() + 16;
        // With a line spacing of 15, one line wants 31 pixels and gets 72, ten lines get their
        // 166, and thirty want 466 but are held at 330.
        m_box->setFixedHeight(qBound(kBoxMinimumHeight, wanted, kBoxMaximumHeight));
        inside->addWidget(m_box);
    } else {
        m_noDetails = new QLabel(trKey(u"auditLogs.detail.noDetails"_s));
        QFont italic = theme.font(13);
        italic.setItalic(true);
        m_noDetails->setFont(italic);
        setStyleRole(m_noDetails, u"muted"_s);
        inside->addWidget(m_noDetails);
    }
    content()->addWidget(frame);
}

QString AuditLogDetailDialog::title() const
{
    return m_title->text();
}

// Returns the text exactly as the label holds it, so the timestamp comes back in the form
// ltrIsolate gave it.
std::optional<QString> AuditLogDetailDialog::factValue(const QString& labelKey) const
{
    for (const auto& [key, label] : m_facts) {
        if (key == labelKey) {
            return label->text();
        }
    }
    return std::nullopt;
}

void AuditLogDetailDialog::copyDetails()
{
    // Without details there is no copy button, but this method is public and can still be called;
    // the clipboard is then left alone.
    if (!m_details) {
        return;
    }
    QGuiApplication::clipboard()->setText(*m_details);
    notifySuccess(trKey(u"auditLogs.detail.copied.title"_s), trKey(u"auditLogs.detail.copied.message"_s));
}

} // namespace zavod
