#pragma once

#include "purchases/purchases_screen_fixture.h"
#include "purchases/ui/purchase_form_dialog.h"
#include "support/ui/ui_fixture.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace zavod::test {

// Stands in for the purchases screen behind the form: searches and records wait for the test to
// answer them, in any order; variants answer at once from `variants`.
class LateFormSources {
public:
    PurchaseFormSources sources();

    // Answers the `index`th search (or record) and lets the answer arrive.
    void answerSearch(int index, const QList<PurchasePickItem>& items);
    void answerRecord(int index, std::optional<Purchase> purchase);
    // Answers whatever is still waiting, with nothing.
    void answerAll();

    QStringList searched;
    QList<PurchaseDraft> recorded;
    QList<ProductVariant> variants;

private:
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
    QList<std::shared_ptr<QPromise<QList<PurchasePickItem>>>> m_searches;
    QList<std::shared_ptr<QPromise<std::optional<Purchase>>>> m_records;
};

// The purchases screen fixture with a shown window that the purchase form opens over, in the
// light theme and English unless the test changes them.
class PurchaseFormUiTest : public PurchasesScreenTest {
public:
    void SetUp() override;
    void TearDown() override;

    QWidget* window() const { return m_window->widget(); }
    void resizeWindow(QSize size);
    template <typename T> T* openDialog() const { return m_window->openDialog<T>(); }
    QPixmap grabWithDialogs() const { return m_window->grabWithDialogs(); }

    // Opens the form over the window as the screen does and answers once it is shown.
    PurchaseFormDialog* openForm(PurchaseFormSources sources);
    // What the form closed with; none while it is open.
    std::optional<bool> formResult() const { return m_result; }

    // Types `text` into the form's product search.
    void typeSearch(PurchaseFormDialog* form, const QString& text);
    // The key of the line of `productId` and `variantId`.
    static QString keyOf(const QString& productId, const std::optional<QString>& variantId = std::nullopt);

    LateFormSources late;

private:
    QCoro::Task<> runForm(QPointer<PurchaseFormDialog> dialog);

    std::optional<TestWindow> m_window;
    std::optional<bool> m_result;
    std::vector<QCoro::Task<>> m_runs;
};

} // namespace zavod::test
