/*
 * Builds the short texts that stand for an account on screen. Both functions only read the record,
 * and the initials fall back step by step, so there is always something to show.
 */
#include "users/user_display.h"

#include "core/text_normalize.h"
#include "users/user_role.h"

#include <QRegularExpression>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The first user-perceived character: a letter written as a surrogate pair stays whole.
QString firstCharacter(const QString& text)
{
    if (text.isEmpty()) {
        return {};
    }
    // The size test covers a text that ends in a lone high surrogate, where there is no second
    // half to take.
    const qsizetype length = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(length);
}

} // namespace

QString userInitials(const User& user)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    const QStringList parts = user.fullName.trimmed().split(blanks, Qt::SkipEmptyParts);
    QString initials;
    // "Ana Maria Silva" gives "AM": words after the second are ignored.
    if (parts.size() >= 2) {
        initials = firstCharacter(parts.at(0)) + firstCharacter(parts.at(1));
    } else if (parts.size() == 1) {
        initials = firstCharacter(parts.at(0));
    } else if (!user.username.isEmpty()) {
        initials = firstCharacter(user.username);
    } else {
        initials = u"?"_s;
    }
    // Upper-casing can lengthen the text: "ß" becomes "SS".
    return initials.toUpper();
}

QString userLine(const User& user)
{
    return ltrIsolate(u'@' + user.username) + u" · "_s + userRoleLabel(user.role);
}

} // namespace zavod
