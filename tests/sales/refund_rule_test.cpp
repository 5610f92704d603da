/*
 * Pins the refund worked out for a return line: the rounded share of the line total for all that
 * is returned so far, this return included, less what was refunded before. One test checks single
 * returns, the other feeds each refund into the next return until the line is used up.
 */
#include "sales/return_line_draft.h"

#include <gtest/gtest.h>

#include <optional>

namespace zavod {
namespace {

// `returnedQty` is what earlier returns took and `qty` what this one takes. With no
// `refundedBefore`, the share of `returnedQty` counts as already refunded.
ReturnLineDraft draftOf(double soldQty, qint64 lineTotal, double returnedQty, double qty,
    std::optional<qint64> refundedBefore = std::nullopt)
{
    ReturnLineDraft draft;
    draft.item.qty = soldQty;
    draft.item.lineTotal = lineTotal;
    draft.item.returnedQty = returnedQty;
    draft.qty = qty;
    draft.refundedBefore = refundedBefore;
    return draft;
}

TEST(RefundRule, ShareOfEverythingReturnedMinusWhatWasRefundedBefore)
{
    struct Case {
        const char* name;
        double soldQty;
        qint64 lineTotal;
        double returnedQty;
        double qty;
        std::optional<qint64> refundedBefore;
        qint64 refund;
    };
    // The second of three at 1000 gets round(2000 / 3) - 333 = 667 - 333 = 334; after a refund of
    // only 300 it gets 367, and after 700 it gets 0 rather than -33. Asking for 5 when 1 is left
    // is cut to 1: 1000 - 667 = 333.
    const Case cases[] = {
        {"first of three", 3, 1000, 0, 1, std::nullopt, 333},
        {"second of three", 3, 1000, 1, 1, 333, 334},
        {"third of three", 3, 1000, 2, 1, 667, 333},
        {"second of three, nothing stored", 3, 1000, 1, 1, std::nullopt, 334},
        {"all three at once", 3, 1000, 0, 3, std::nullopt, 1000},
        {"half of a weighed unit", 1.0, 1001, 0, 0.5, std::nullopt, 501},
        {"refunded less than the share before", 3, 1000, 1, 1, 300, 367},
        {"refunded more than the share before", 3, 1000, 1, 1, 700, 0},
        {"the rest after a larger refund", 3, 1000, 2, 1, 990, 10},
        {"more than the line asks only the rest", 3, 1000, 2, 5, 667, 333},
        {"nothing returned", 3, 1000, 0, 0, std::nullopt, 0},
        {"negative quantity", 3, 1000, 0, -1, std::nullopt, 0},
        {"line of no quantity", 0, 1000, 0, 1, std::nullopt, 0},
        {"line of negative quantity", -2, 1000, 0, 1, std::nullopt, 0},
        {"fractions that add up to the line", 0.3, 999, 0.1, 0.2, 333, 666},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            draftOf(c.soldQty, c.lineTotal, c.returnedQty, c.qty, c.refundedBefore).refundAmount(), c.refund)
            << c.name;
    }
}

TEST(RefundRule, SuccessiveReturnsAddUpToTheLineTotal)
{
    struct Case {
        double soldQty;
        qint64 lineTotal;
        double step;
    };
    const Case cases[] = {{3, 1000, 1}, {7, 1001, 1}, {1.0, 999, 0.1}, {2.5, 12345, 0.5}, {0.75, 100, 0.25}};
    for (const Case& c : cases) {
        double returned = 0;
        qint64 refunded = 0;
        bool first = true;
        // Ten steps of 0.1 add up to slightly less than 1.0 in doubles; without the tolerance the
        // loop would make an eleventh return.
        while (returned < c.soldQty - 1e-9) {
            const qint64 refund = draftOf(
                c.soldQty, c.lineTotal, returned, c.step, first ? std::nullopt : std::optional(refunded))
                                      .refundAmount();
            EXPECT_GE(refund, 0);
            refunded += refund;
            returned += c.step;
            first = false;
        }
        // Rounding must cancel out over the sequence: 100 in three parts is 33 + 34 + 33.
        EXPECT_EQ(refunded, c.lineTotal) << c.soldQty << " for " << c.lineTotal;
    }
}

} // namespace
} // namespace zavod
