/*
 * Runs stock counts against a real database and checks the rows, audit entries and change events
 * they leave. Starting a count copies the active catalogue into lines with an expected quantity;
 * counting a line stores a difference; completing or cancelling ends the count and, if asked,
 * posts the differences as stock movements. The tests follow that order, since lines exist after a
 * start and an ended count refuses further changes. They share the fixture's `events` list, which
 * a test clears after its setup so that later checks see just the step in question.
 */
#include "core/errors.h"
#include "products/product_repository.h"
#include "stock_count_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Adds two shortcuts to the shared fixture: a sale that bypasses the count, and a count for one
// line. Both block until the asynchronous work has finished, so the next statement in a test sees
// the stored result.
class StockCountRepositoryTest : public test::StockCountTest {
protected:
    // Takes a positive quantity and negates it, because a movement's sign gives its direction:
    // `sell(cola, 8)` posts −8. Negative stock is allowed here so that a test can oversell without
    // the sale itself being refused.
    void sell(const QString& productId, double qty, std::optional<QString> variantId = std::nullopt)
    {
        StockChange change;
        change.type = u"sale"_s;
        change.productId = productId;
        change.qty = -qty;
        change.variantId = std::move(variantId);
        change.allowNegative = true;
        test::await(DatabaseService::instance().transaction(
            [change](Connection& tx) { ProductRepository::changeStock(tx, change, Actor{}, nowIso()); }));
    }

    // Uses just the line's id, so a line fetched before an earlier count can be passed again for a
    // recount even though its other fields are out of date by then.
    void record(const InventoryAuditItem& line, double counted)
    {
        test::await(audits().recordAuditCount(line.id, counted));
    }
};

// The catalogue mixes what must be copied (plain products and active variants) with what must not:
// an inactive variant, an inactive product, and an active variant under an inactive product. Tea
// has variants, so it gives one line per active variant and none for the product itself.
TEST_F(StockCountRepositoryTest, TheStartCopiesEveryActiveItemOnceAndNothingElse)
{
    const QString drinks = addCategory(u"Drinks"_s);
    const QString cola = addProduct(u"Cola"_s, 10, u"111"_s).id;
    setCategory(cola, drinks);
    const QString tea = addProduct(u"Tea"_s).id;
    setCategory(tea, drinks);
    const QString green = addVariant(tea, u"Green"_s, 4, true, u"222"_s);
    const QString black = addVariant(tea, u"Black"_s, 2.5);
    addVariant(tea, u"Retired"_s, 9, false);
    const QString loose = addProduct(u"Loose nails"_s, 3).id; // no category
    // Products are created active and switched off afterwards by writing the column directly.
    setProductColumns(addProduct(u"Old stock"_s, 7).id, {{u"is_active"_s, 0}});
    const QString hidden = addProduct(u"Hidden"_s).id;
    // The variant stays active while its product is switched off, which shows that the product's
    // own flag is enough to keep the variant out.
    addVariant(hidden, u"One"_s, 5);
    setProductColumns(hidden, {{u"is_active"_s, 0}});
    events.clear();

    const InventoryAudit all = start(std::nullopt, u"Year end"_s);
    const QList<InventoryAuditItem> lines = linesOf(all.id);
    // A fatal check, because the loop below indexes `expected` by line number and a fifth line
    // would read past the end of the array.
    ASSERT_EQ(lines.size(), 4);
    struct Expected {
        QString product;
        std::optional<QString> variant;
        QString name;
        std::optional<QString> barcode;
        double expected;
    };
    // Written in the order the lines are expected back, by product name and then variant name, so
    // the loop checks the sorting as well as the contents. Black comes before Green although it
    // was added later.
    const Expected expected[] = {{cola, std::nullopt, u"Cola"_s, u"111"_s, 10},
        {loose, std::nullopt, u"Loose nails"_s, std::nullopt, 3},
        {tea, black, u"Tea — Black"_s, std::nullopt, 2.5}, {tea, green, u"Tea — Green"_s, u"222"_s, 4}};
    for (int i = 0; i < lines.size(); ++i) {
        const InventoryAuditItem& line = lines[i];
        SCOPED_TRACE(expected[i].name.toStdString());
        EXPECT_EQ(line.auditId, all.id);
        EXPECT_EQ(line.productId, expected[i].product);
        EXPECT_EQ(line.variantId, expected[i].variant);
        EXPECT_EQ(line.displayName(), expected[i].name);
        EXPECT_EQ(line.barcode, expected[i].barcode);
        EXPECT_DOUBLE_EQ(line.expectedQty, expected[i].expected);
        // Both fields must be empty rather than zero at the start: zero is a valid count, and the
        // uncounted filter and the reconciliation depend on telling the two apart.
        EXPECT_FALSE(line.countedQty);
        EXPECT_FALSE(line.difference);
        // The lines carry the same moment as the count's own start, so header and lines can be
        // matched as one snapshot.
        EXPECT_EQ(line.createdAt, all.startedAt);
        EXPECT_EQ(line.updatedAt, all.startedAt);
    }
    // Cola has no variant, so the name must be absent, not an empty string.
    EXPECT_EQ(lines[0].variantName, std::nullopt);

    const ValueRow row = auditRow(all.id);
    EXPECT_EQ(row.value(u"status"_s).toString(), u"in_progress"_s);
    EXPECT_EQ(row.value(u"user_id"_s).toString(), ownerUser.id);
    EXPECT_EQ(row.value(u"notes"_s).toString(), u"Year end"_s);
    EXPECT_EQ(row.value(u"applied"_s).toInt(), 0);
    // One timestamp serves all three columns at the start; `updated_at` moves away from the others
    // only when the count changes later.
    EXPECT_EQ(row.value(u"started_at"_s), row.value(u"created_at"_s));
    EXPECT_EQ(row.value(u"started_at"_s), row.value(u"updated_at"_s));
    EXPECT_TRUE(row.value(u"completed_at"_s).isNull());
    EXPECT_EQ(all.startedAt, parseIso(row.value(u"started_at"_s).toString()));
    EXPECT_EQ(lastDetails(u"inventory_audit.create"_s), u"Inventory audit started"_s);
    EXPECT_EQ(eventsOf(DataDomain::stock),
        (QList<DataChangeEvent>{{DataDomain::stock, u"inventory_audit.create"_s, all.id}}));

    // The first count is still in progress here, so this also shows that a second one may be
    // started beside it. Loose nails has no category and therefore drops out of the scoped count.
    const InventoryAudit drinksOnly = start(drinks);
    QStringList names;
    for (const InventoryAuditItem& line : linesOf(drinksOnly.id)) {
        names << line.displayName();
    }
    EXPECT_EQ(names, (QStringList{u"Cola"_s, u"Tea — Black"_s, u"Tea — Green"_s}));
    EXPECT_EQ(
        lastDetails(u"inventory_audit.create"_s), u"Inventory audit started (category "_s + drinks + u")"_s);
    // No note was passed to this start, so none may be stored.
    EXPECT_FALSE(drinksOnly.notes);
}

// The snapshot is written in batches: sizes around the batch size give every line once.
TEST_F(StockCountRepositoryTest, LargeCataloguesGiveOneLinePerItemAcrossBatches)
{
    // The catalogue grows between rounds instead of being rebuilt: 499 products are added, then 1,
    // then 501, which gives totals of 499, 500 and 1001.
    const int sizes[] = {499, 500, 1001};
    int made = 0;
    for (int size : sizes) {
        addProducts(size - made, u"Item"_s + QString::number(size));
        made = size;
        const InventoryAudit audit = start();
        SCOPED_TRACE(size);
        EXPECT_EQ(
            scalar(u"SELECT COUNT(*) FROM inventory_audit_items WHERE audit_id = ?"_s, {audit.id}).toInt(),
            size);
        // The plain count alone would still match if one product were written twice and another
        // left out. Requiring as many distinct products as lines rules that out.
        EXPECT_EQ(scalar(u"SELECT COUNT(DISTINCT product_id) FROM inventory_audit_items WHERE audit_id = ?"_s,
                      {audit.id})
                      .toInt(),
            size);
        // Ends this round's count before the next start, so no round runs beside an open one.
        test::await(audits().cancelInventoryAudit(audit.id));
    }
}

// With no lines to work through, completion must still succeed. The `applied` flag records that
// reconciliation was requested, not that stock moved, so it is 1 even with 0 adjustments.
TEST_F(StockCountRepositoryTest, ACountWithoutLinesReconcilesNothingAndIsStillApplied)
{
    const QString empty = addCategory(u"Empty"_s);
    // No products exist in this test, so the unscoped count and the one for the empty category
    // both come out without lines.
    const std::optional<QString> scopes[] = {std::nullopt, empty};
    for (const std::optional<QString>& scope : scopes) {
        SCOPED_TRACE(scope ? "one category" : "empty catalogue");
        const InventoryAudit audit = start(scope);
        EXPECT_TRUE(linesOf(audit.id).isEmpty());
        test::await(audits().completeAudit(audit.id, true));
        const ValueRow row = auditRow(audit.id);
        EXPECT_EQ(row.value(u"status"_s).toString(), u"completed"_s);
        EXPECT_EQ(row.value(u"applied"_s).toInt(), 1);
        EXPECT_EQ(
            lastDetails(u"inventory_audit.complete"_s), u"Audit completed; 0 stock adjustment(s) applied"_s);
    }
    // Completion reports a change to products when it has moved stock; here nothing moved, so
    // listeners for products must hear nothing.
    EXPECT_TRUE(eventsOf(DataDomain::products).isEmpty());
    EXPECT_EQ(movementCount(), 0);
}

// The difference is counted minus expected, and the expected quantity stays as it was at the
// start. Each recount is therefore measured against 10, not against the previous count: after 7, a
// count of 12.5 gives 2.5 and not 5.5.
TEST_F(StockCountRepositoryTest, ACountStoresItsDifferenceAndARecountKeepsTheLast)
{
    const QString cola = addProduct(u"Cola"_s, 10).id;
    const InventoryAudit audit = start();
    const InventoryAuditItem line = lineOf(audit.id, cola);
    events.clear();
    struct Entry {
        double counted;
        double difference;
        QString details;
    };
    // The last entry is zero on purpose: it must be stored as a real count with a difference of
    // −10, not treated as if the line had no count.
    const Entry entries[] = {{7, -3, u"Counted 7.0 (expected 10.0)"_s},
        {12.5, 2.5, u"Counted 12.5 (expected 10.0)"_s}, {0, -10, u"Counted 0.0 (expected 10.0)"_s}};
    for (const Entry& entry : entries) {
        record(line, entry.counted);
        const InventoryAuditItem now = lineOf(audit.id, cola);
        // Compares an optional with a plain number, so an empty value fails here as well as a
        // wrong one.
        EXPECT_EQ(now.countedQty, entry.counted);
        EXPECT_EQ(now.difference, entry.difference);
        EXPECT_DOUBLE_EQ(now.expectedQty, 10);
        EXPECT_EQ(lastDetails(u"inventory_audit_item.update"_s), entry.details);
    }
    // The line keeps just the last count, but each of the three recordings leaves its own audit
    // entry and its own event.
    EXPECT_EQ(auditCount(u"inventory_audit_item.update"_s), 3);
    EXPECT_EQ(eventsOf(DataDomain::stock).size(), 3);
    EXPECT_EQ(eventsOf(DataDomain::stock).last(),
        (DataChangeEvent{DataDomain::stock, u"inventory_audit_item.update"_s, line.id}));
    // Recording a count must not touch the stock; that waits for completion.
    EXPECT_DOUBLE_EQ(stockOf(cola), 10);
}

// Differences apply to the stock at completion; lines without a count or without a difference
// change nothing.
TEST_F(StockCountRepositoryTest, ReconciliationAddsEachCountedDifferenceToTheStockOfTheMoment)
{
    // Worked through: Cola is counted 7 against 10 (−3), then 8 are sold, leaving 2, so completion
    // gives −1. Green is counted 12 against 10 (+2), then 1 is sold, leaving 9, so it ends at 11.
    // Salt matches its count and Rice is never counted, so both stay as they are.
    const QString cola = addProduct(u"Cola"_s, 10).id;
    const QString tea = addProduct(u"Tea"_s).id;
    const QString green = addVariant(tea, u"Green"_s, 10);
    const QString rice = addProduct(u"Rice"_s, 5).id;
    const QString salt = addProduct(u"Salt"_s, 10).id;
    // Must come before the sales: the expected quantities are fixed at this point, and a later
    // start would already include what was sold.
    const InventoryAudit audit = start();
    record(lineOf(audit.id, cola), 7);
    record(lineOf(audit.id, tea, green), 12);
    record(lineOf(audit.id, salt), 10);
    sell(cola, 8); // 2 left: the count's −3 takes it below zero
    sell(tea, 1, green);
    events.clear();

    test::await(audits().completeAudit(audit.id, true));
    EXPECT_DOUBLE_EQ(stockOf(cola), -1);
    EXPECT_DOUBLE_EQ(stockOf(tea, green), 11);
    // The product's own stock follows its variants. Green is Tea's single variant, so both figures
    // are equal.
    EXPECT_DOUBLE_EQ(stockOf(tea), 11);
    EXPECT_DOUBLE_EQ(stockOf(rice), 5);
    EXPECT_DOUBLE_EQ(stockOf(salt), 10);
    const ValueRows adjustments = rows(
        u"SELECT product_id, variant_id, qty, reason, reference_type, reference_id FROM stock_movements "
        "WHERE type = 'adjustment' ORDER BY product_id"_s);
    // Cola and Green are the two lines with a non-zero difference; Salt and Rice must not leave
    // movements of zero.
    ASSERT_EQ(adjustments.size(), 2);
    for (const ValueRow& adjustment : adjustments) {
        EXPECT_EQ(adjustment.value(u"reason"_s).toString(), u"Inventory audit reconciliation"_s);
        EXPECT_EQ(adjustment.value(u"reference_type"_s).toString(), u"inventory_audit"_s);
        // Ties each movement back to the count that caused it, so the journal can be traced to its
        // source.
        EXPECT_EQ(adjustment.value(u"reference_id"_s).toString(), audit.id);
    }
    // Completion must leave an uncounted line empty instead of filling in the expected quantity or
    // zero.
    EXPECT_TRUE(lineOf(audit.id, rice).countedQty == std::nullopt);
    EXPECT_TRUE(lineOf(audit.id, rice).difference == std::nullopt);
    const ValueRow row = auditRow(audit.id);
    EXPECT_EQ(row.value(u"status"_s).toString(), u"completed"_s);
    EXPECT_EQ(row.value(u"applied"_s).toInt(), 1);
    EXPECT_EQ(row.value(u"completed_at"_s), row.value(u"updated_at"_s));
    EXPECT_FALSE(row.value(u"completed_at"_s).isNull());
    EXPECT_EQ(
        lastDetails(u"inventory_audit.complete"_s), u"Audit completed; 2 stock adjustment(s) applied"_s);
    EXPECT_EQ(eventsOf(DataDomain::stock),
        (QList<DataChangeEvent>{{DataDomain::stock, u"inventory_audit.complete"_s, audit.id}}));
    // Two adjustments still give one event for products, carrying the count's id and not a product
    // id.
    EXPECT_EQ(eventsOf(DataDomain::products),
        (QList<DataChangeEvent>{{DataDomain::products, u"inventory_audit.complete"_s, audit.id}}));
    // No stock entries of its own: the completion's one entry stands for them.
    EXPECT_EQ(auditCount(u"stock.adjust"_s), 0);
}

// Both ways of ending a count without reconciling must keep the recorded counts and leave the
// stock alone. They differ in the status, the action name and the details text, so those are the
// columns of the table.
TEST_F(StockCountRepositoryTest, CountsOnlyAndCancellingLeaveTheStockAlone)
{
    const QString cola = addProduct(u"Cola"_s, 10).id;
    struct Case {
        const char* name;
        std::function<QCoro::Task<>(InventoryAuditRepository&, QString)> end;
        QString status;
        QString action;
        QString details;
    };
    const Case cases[] = {
        {"counts only", [](InventoryAuditRepository& r, QString id) { return r.completeAudit(id, false); },
            u"completed"_s, u"inventory_audit.complete"_s, u"Audit completed without stock adjustments"_s},
        {"cancel", [](InventoryAuditRepository& r, QString id) { return r.cancelInventoryAudit(id); },
            u"cancelled"_s, u"inventory_audit.cancel"_s, u"Inventory audit cancelled"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An ended count takes no more entries, so each case needs its own. Stock is still 10 each
        // time, because the case before must not have moved it.
        const InventoryAudit audit = start();
        record(lineOf(audit.id, cola), 4);
        events.clear();
        test::await(c.end(audits(), audit.id));
        EXPECT_DOUBLE_EQ(stockOf(cola), 10);
        EXPECT_EQ(movementCount(), 0);
        const ValueRow row = auditRow(audit.id);
        EXPECT_EQ(row.value(u"status"_s).toString(), c.status);
        EXPECT_EQ(row.value(u"applied"_s).toInt(), 0);
        // Cancelling fills `completed_at` too, so a value there says that the count has ended, not
        // that it was completed.
        EXPECT_FALSE(row.value(u"completed_at"_s).isNull());
        EXPECT_EQ(lineOf(audit.id, cola).countedQty, 4.0);
        EXPECT_EQ(lastDetails(c.action), c.details);
        EXPECT_EQ(
            eventsOf(DataDomain::stock), (QList<DataChangeEvent>{{DataDomain::stock, c.action, audit.id}}));
        EXPECT_TRUE(eventsOf(DataDomain::products).isEmpty());
    }
}

// Refusals fall into three groups: bad values, unknown ids, and counts that are no longer in
// progress. Each has its own exception type and an exact message, and none may leave a trace in
// the counts, the audit entries or the events.
TEST_F(StockCountRepositoryTest, RefusalsGiveTheirMessageAndWriteNothing)
{
    const QString cola = addProduct(u"Cola"_s, 10).id;
    // Prepares one count in each state. The lines are fetched while their count is still open, and
    // the running one stays open so that the bad values are tried on a line that would otherwise
    // accept a count.
    const InventoryAudit completed = start();
    const InventoryAuditItem completedLine = lineOf(completed.id, cola);
    test::await(audits().completeAudit(completed.id, false));
    const InventoryAudit cancelled = start();
    const InventoryAuditItem cancelledLine = lineOf(cancelled.id, cola);
    test::await(audits().cancelInventoryAudit(cancelled.id));
    const InventoryAudit running = start();
    const InventoryAuditItem runningLine = lineOf(running.id, cola);
    const QString notInProgress = u"Inventory audit is not in progress"_s;

    enum class Kind { validation, notFound, conflict };
    struct Case {
        const char* name;
        std::function<QCoro::Task<>()> act;
        Kind kind;
        QString message;
    };
    InventoryAuditRepository& r = audits();
    // The lambdas capture by reference and nothing runs until `act` is called in the loop. A small
    // negative such as −0.5 gets its own message, while infinity and 1e17 get the one for the
    // range of a thousand million.
    const Case cases[] = {
        {"negative count", [&] { return r.recordAuditCount(runningLine.id, -0.5); }, Kind::validation,
            u"Counted quantity cannot be negative"_s},
        {"infinite count",
            [&] { return r.recordAuditCount(runningLine.id, std::numeric_limits<double>::infinity()); },
            Kind::validation,
            u"The counted quantity must be a number between -1,000,000,000 and 1,000,000,000"_s},
        {"count beyond the range", [&] { return r.recordAuditCount(runningLine.id, 1e17); }, Kind::validation,
            u"The counted quantity must be a number between -1,000,000,000 and 1,000,000,000"_s},
        {"unknown line", [&] { return r.recordAuditCount(u"nope"_s, 1); }, Kind::notFound,
            u"Audit item nope not found"_s},
        {"complete unknown", [&] { return r.completeAudit(u"gone"_s, true); }, Kind::notFound,
            u"Inventory audit gone not found"_s},
        {"cancel unknown", [&] { return r.cancelInventoryAudit(u"gone"_s); }, Kind::notFound,
            u"Inventory audit gone not found"_s},
        {"count completed", [&] { return r.recordAuditCount(completedLine.id, 1); }, Kind::conflict,
            notInProgress},
        {"count cancelled", [&] { return r.recordAuditCount(cancelledLine.id, 1); }, Kind::conflict,
            notInProgress},
        {"complete completed", [&] { return r.completeAudit(completed.id, true); }, Kind::conflict,
            notInProgress},
        {"complete cancelled", [&] { return r.completeAudit(cancelled.id, false); }, Kind::conflict,
            notInProgress},
        {"cancel completed", [&] { return r.cancelInventoryAudit(completed.id); }, Kind::conflict,
            notInProgress},
        {"cancel cancelled", [&] { return r.cancelInventoryAudit(cancelled.id); }, Kind::conflict,
            notInProgress},
    };
    // Taken after all the setup, so that any later difference comes from a case in the table.
    const ValueRows before = countState();
    const int entries = UsersTest::auditCount();
    events.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            test::await(c.act());
            // Reached only when the call did not throw. Each handler checks the expected kind as
            // well, so the right message with the wrong exception type still fails.
            ADD_FAILURE() << "not refused";
        } catch (const ValidationException& error) {
            EXPECT_EQ(c.kind, Kind::validation);
            EXPECT_EQ(error.message(), c.message);
        } catch (const NotFoundException& error) {
            EXPECT_EQ(c.kind, Kind::notFound);
            EXPECT_EQ(error.message(), c.message);
        } catch (const ConflictException& error) {
            EXPECT_EQ(c.kind, Kind::conflict);
            EXPECT_EQ(error.message(), c.message);
        }
    }
    // Checked once after the loop: a write by any case shows up here, but without the name of the
    // case.
    EXPECT_EQ(countState(), before);
    EXPECT_EQ(UsersTest::auditCount(), entries);
    EXPECT_TRUE(events.isEmpty());
}

// A line whose product has been given variants since the start cannot be adjusted without one:
// the whole completion rolls back and the count can still be closed with its counts.
TEST_F(StockCountRepositoryTest, ARefusedStockChangeRollsTheWholeCompletionBack)
{
    // Cola's −2 could be posted on its own; Tea's +1 is the one that is refused. Comparing the
    // whole state before and after shows that Cola's adjustment does not survive the failure.
    const QString cola = addProduct(u"Cola"_s, 10).id;
    const QString tea = addProduct(u"Tea"_s, 5).id;
    const InventoryAudit audit = start();
    record(lineOf(audit.id, cola), 8);
    record(lineOf(audit.id, tea), 6);
    // The line for Tea was stored without a variant. Adding one after the start is what makes that
    // line impossible to adjust.
    addVariant(tea, u"Green"_s, 5);
    const ValueRows before = countState();
    const int entries = UsersTest::auditCount();

    EXPECT_THROW(test::await(audits().completeAudit(audit.id, true)), ValidationException);
    EXPECT_EQ(countState(), before);
    EXPECT_EQ(UsersTest::auditCount(), entries);
    EXPECT_EQ(auditRow(audit.id).value(u"status"_s).toString(), u"in_progress"_s);

    // The failed attempt left the count in progress, so it can still be completed without stock
    // changes, and Cola stays at 10.
    test::await(audits().completeAudit(audit.id, false));
    EXPECT_EQ(auditRow(audit.id).value(u"status"_s).toString(), u"completed"_s);
    EXPECT_DOUBLE_EQ(stockOf(cola), 10);
}

// Creates one completed, one cancelled and one running count in that order, so the expected list
// is the reverse of their creation.
TEST_F(StockCountRepositoryTest, CountsAreListedNewestFirstAndByStatus)
{
    const InventoryAudit first = start();
    test::await(audits().completeAudit(first.id, false));
    const InventoryAudit second = start();
    test::await(audits().cancelInventoryAudit(second.id));
    const InventoryAudit third = start();

    auto ids = [](const PagedResult<InventoryAudit>& page) {
        QStringList out;
        for (const InventoryAudit& audit : page.items) {
            out << audit.id;
        }
        return out;
    };
    const PagedResult<InventoryAudit> all = test::await(audits().listInventoryAudits(1, 50));
    EXPECT_EQ(ids(all), (QStringList{third.id, second.id, first.id}));
    EXPECT_EQ(all.total, 3);
    // Compares the whole record, not just the id: what the list reads back must equal what the
    // start returned.
    EXPECT_EQ(all.items.first(), third);
    EXPECT_EQ(all.items.last().status, u"completed"_s);
    EXPECT_TRUE(all.items.last().completedAt.has_value());
    // Page 1 with a size of 1, limited to counts in progress; the newest one is also the single
    // match.
    const PagedResult<InventoryAudit> running
        = test::await(audits().listInventoryAudits(1, 1, kAuditInProgress));
    EXPECT_EQ(ids(running), QStringList{third.id});
    // With two per page, the first page holds the third and second counts and this one holds the
    // first. The total covers all pages, so it stays 3.
    const PagedResult<InventoryAudit> secondPage = test::await(audits().listInventoryAudits(2, 2));
    EXPECT_EQ(ids(secondPage), QStringList{first.id});
    EXPECT_EQ(secondPage.total, 3);
}

// Each matching item has a near miss beside it. For "ab", Abacus matches by the start of its name,
// Plain by its full barcode and Slab by a part of the variant name. Crab sticks has it inside the
// name, Plain code has the longer barcode "abc", and Round belongs to a product that merely
// contains it, so those stay out.
TEST_F(StockCountRepositoryTest, TheLinesSearchMatchesNamePrefixVariantPartAndExactBarcode)
{
    addProduct(u"Abacus"_s, 1);
    addProduct(u"Crab sticks"_s, 1);
    addProduct(u"Plain"_s, 1, u"ab"_s);
    addProduct(u"Plain code"_s, 1, u"abc"_s);
    const QString tablet = addProduct(u"Tablet"_s).id;
    addVariant(tablet, u"Slab"_s, 1);
    addVariant(tablet, u"Round"_s, 1);
    // In an SQL LIKE pattern, % and _ are wildcards. Taken as such, "50%" would also find "500
    // off" and "a_b" would also find "axb kit"; the search must treat them as ordinary characters.
    addProduct(u"50% off"_s, 1);
    addProduct(u"500 off"_s, 1);
    addProduct(u"a_b kit"_s, 1);
    addProduct(u"axb kit"_s, 1);
    const InventoryAudit audit = start();

    // Reads the first page only, which is enough because the whole count has ten lines.
    auto names = [&](const QString& search) {
        QStringList out;
        for (const InventoryAuditItem& line :
            test::await(audits().listAuditItems(audit.id, 1, search, false)).items) {
            out << line.displayName();
        }
        return out;
    };
    const std::pair<QString, QStringList> cases[] = {
        {u"ab"_s, {u"Abacus"_s, u"Plain"_s, u"Tablet — Slab"_s}},
        {u"  ab  "_s, {u"Abacus"_s, u"Plain"_s, u"Tablet — Slab"_s}},
        {u"50%"_s, {u"50% off"_s}},
        {u"a_b"_s, {u"a_b kit"_s}},
        {u"tab"_s, {u"Tablet — Round"_s, u"Tablet — Slab"_s}},
    };
    for (const auto& [search, expected] : cases) {
        EXPECT_EQ(names(search), expected) << search.toStdString();
    }
    // A null search filters nothing: eight plain products and two variants of Tablet, which has no
    // line of its own.
    EXPECT_EQ(names(QString()).size(), 10);
}

TEST_F(StockCountRepositoryTest, UncountedOnlyAndPagesOfFifty)
{
    // The numbers in the names are padded with zeros, so sorting by name equals sorting by number
    // and the checks below can name the exact item at a page's edge.
    addProducts(120, u"Item"_s);
    const InventoryAudit audit = start();
    const QList<InventoryAuditItem> lines = linesOf(audit.id);
    for (int i = 0; i < 30; ++i) {
        record(lines[i], 1);
    }
    // Two full pages take 100 of the 120 lines, so the third holds 20 and begins with item 101.
    const PagedResult<InventoryAuditItem> third = test::await(audits().listAuditItems(audit.id, 3));
    EXPECT_EQ(third.total, 120);
    EXPECT_EQ(third.pageSize, 50);
    ASSERT_EQ(third.items.size(), 20);
    EXPECT_EQ(third.items.first().productName, u"Item 0101"_s);
    // The first 30 lines in list order were counted, so 90 remain and the list begins with item
    // 31. The total must follow the filter, not the size of the count.
    const PagedResult<InventoryAuditItem> uncounted
        = test::await(audits().listAuditItems(audit.id, 1, std::nullopt, true));
    EXPECT_EQ(uncounted.total, 90);
    EXPECT_EQ(uncounted.items.first().productName, u"Item 0031"_s);
    for (const InventoryAuditItem& line : uncounted.items) {
        EXPECT_FALSE(line.countedQty);
    }
}

} // namespace
} // namespace zavod
