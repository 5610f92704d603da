#pragma once

#include "core/change_reloader.h"
#include "settings/sample_data_service.h"

#include <QObject>
#include <QProperty>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

namespace zavod {

// The state and actions of the demo-data card: the chosen activity, what is imported, and the
// import and removal with their permission check, confirmation and notifications. Follows the
// products and settings events, so the card stays right when sample products change elsewhere.
// UI thread only.
class SampleDataController : public QObject {
    Q_OBJECT
public:
    explicit SampleDataController(QObject* parent = nullptr);
    ~SampleDataController() override;

    // Follows the change events, then refreshes once.
    void open();
    // Cancels the subscription.
    void close();

    QProperty<QString> chosenActivity{QStringLiteral("restaurant")};
    QProperty<QSet<QString>> importedActivities;
    QProperty<int> activeImportedProducts{0};
    QProperty<bool> importing{false};
    QProperty<bool> removing{false};

    void chooseActivity(const QString& key);
    // Reads the record and the count; a failure keeps the previous values.
    QCoro::Task<> refresh();
    // True for a user who manages products, and when there is no session service at all;
    // otherwise shows the permission notification.
    bool canManage() const;
    // Asks first; the outcome is shown as a notification.
    QCoro::Task<> importActivity();
    QCoro::Task<> removeActivity();

    // What the card's buttons follow.
    bool canImport() const;
    bool canRemove() const;
    bool isChosenImported() const;

private:
    SampleDataService m_service;
    ChangeReloader m_changes;
};

} // namespace zavod
