#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

namespace zavod {

// What a drawer count holds: one count text per denomination, the counts above 0 they give and
// their total in minor units. The owner hears the total after every change, never at start.
class DenominationCounterState {
public:
    using TotalChanged = std::function<void(qint64 total)>;
    using Counts = QMap<qint64, qint64>; // denomination → count, counts above 0 only

    static constexpr int kMaxCountDigits = 7;

    // Initial counts of denominations not listed, and counts of 0 or less, are dropped.
    DenominationCounterState(
        QList<qint64> denominations, TotalChanged onTotal, const Counts& initialCounts = {});

    const QList<qint64>& denominations() const { return m_denominations; }
    // The text of the denomination's count field; "" when it has no count.
    QString text(qint64 denomination) const { return m_texts.value(denomination); }
    const Counts& counts() const { return m_counts; }
    qint64 total() const { return m_total; }
    // count × denomination; 0 without a count.
    qint64 amountOf(qint64 denomination) const { return m_counts.value(denomination) * denomination; }

    // The field's text changed: the trimmed text as a count, none when it is empty or not a
    // whole number; then the total goes to the owner.
    void setText(qint64 denomination, const QString& text);
    // Empties every field and reports 0.
    void reset();

    // Whether a count field may hold `text`: at most seven ASCII digits.
    static bool isAcceptedText(const QString& text);

private:
    void recount();

    QList<qint64> m_denominations;
    TotalChanged m_onTotal;
    QHash<qint64, QString> m_texts;
    Counts m_counts;
    qint64 m_total = 0;
};

} // namespace zavod
