/*
 * Opens the purchase form over a test window and lets tests decide when its searches and records
 * are answered. Each call to a late source is noted and then suspended on a promise, which the
 * answer functions finish by index. openForm() starts a coroutine that runs the dialog and stores
 * how it closed. TearDown relies on order: pending answers first, then the window, then the base
 * fixture.
 */
#include "purchase_form_ui_fixture.h"

#include "core/ui/dialog_runner.h"
#include "core/ui/search_field.h"
#include "purchases/ui/purchase_product_picker.h"

#include <QFuture>
#include <QTest>

#include <gtest/gtest.h>
#include <qcoro/qcorofuture.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

// The functions returned here capture `this`, so this object must outlive any form that uses them.
PurchaseFormSources LateFormSources::sources()
{
    PurchaseFormSources out;
    out.context = m_context.get();
    out.search = [this](QString text) -> QCoro::Task<QList<PurchasePickItem>> {
        // Text and promise are appended in the same call, so searched[i] is the text that
        // answerSearch(i, ...) answers.
        searched.append(text);
        auto promise = std::make_shared<QPromise<QList<PurchasePickItem>>>();
        promise->start();
        m_searches.append(promise);
        co_return co_await promise->future();
    };
    out.record = [this](PurchaseDraft draft) -> QCoro::Task<std::optional<Purchase>> {
        recorded.append(draft);
        auto promise = std::make_shared<QPromise<std::optional<Purchase>>>();
        promise->start();
        m_records.append(promise);
        co_return co_await promise->future();
    };
    // Reads `variants` when called, so a test may still fill it after the form is open.
    out.loadVariants = [this](QString) -> QCoro::Task<QList<ProductVariant>> { co_return variants; };
    return out;
}

void LateFormSources::answerSearch(int index, const QList<PurchasePickItem>& items)
{
    ASSERT_LT(index, m_searches.size());
    m_searches[index]->addResult(items);
    // A finished promise takes no more results, so the result has to be added first.
    m_searches[index]->finish();
    drainEvents();
}

void LateFormSources::answerRecord(int index, std::optional<Purchase> purchase)
{
    ASSERT_LT(index, m_records.size());
    m_records[index]->addResult(std::move(purchase));
    m_records[index]->finish();
    drainEvents();
}

void LateFormSources::answerAll()
{
    for (const auto& search : std::as_const(m_searches)) {
        // Skips those the test answered itself.
        if (!search->future().isFinished()) {
            search->addResult(QList<PurchasePickItem>{});
            search->finish();
        }
    }
    for (const auto& record : std::as_const(m_records)) {
        if (!record->future().isFinished()) {
            record->addResult(std::nullopt);
            record->finish();
        }
    }
}

void PurchaseFormUiTest::SetUp()
{
    PurchasesScreenTest::SetUp();
    useLook(ThemeBrightness::light, u"en"_s);
    m_window.emplace(QSize(1280, 800));
}

void PurchaseFormUiTest::TearDown()
{
    // Lets suspended searches and records run to their end while the form they report to still
    // exists.
    late.answerAll();
    drainEvents();
    // Dialogs go before the database does.
    m_window.reset();
    drainEvents();
    // The look outlasts a single test, so one that switched language or theme must not pass it on.
    useLook(ThemeBrightness::light, u"en"_s);
    PurchasesScreenTest::TearDown();
}

void PurchaseFormUiTest::resizeWindow(QSize size)
{
    window()->resize(size);
    waitFor([&] { return window()->size() == size; });
    drainEvents();
}

QCoro::Task<> PurchaseFormUiTest::runForm(QPointer<PurchaseFormDialog> dialog)
{
    m_result
        = co_await runDialog(dialog, [](PurchaseFormDialog&, int code) { return code == QDialog::Accepted; });
}

PurchaseFormDialog* PurchaseFormUiTest::openForm(PurchaseFormSources sources)
{
    // Clears the result of an earlier form, so formResult() is empty while this one is open.
    m_result.reset();
    QPointer<PurchaseFormDialog> dialog = new PurchaseFormDialog(std::move(sources), window());
    m_runs.push_back(runForm(dialog));
    // The QPointer turns null if the dialog is deleted, so the check does not touch a dead one.
    EXPECT_TRUE(waitFor([&] { return dialog && dialog->isVisible(); }));
    drainEvents();
    return dialog;
}

void PurchaseFormUiTest::typeSearch(PurchaseFormDialog* form, const QString& text)
{
    // The keys add to what the field already holds; nothing is cleared first.
    QTest::keyClicks(form->picker()->field(), text);
}

QString PurchaseFormUiTest::keyOf(const QString& productId, const std::optional<QString>& variantId)
{
    return purchaseLineKey(productId, variantId);
}

} // namespace zavod::test
