#pragma once

#include "core/ui/settings_blocks.h"
#include "settings/sample_data_controller.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class QLabel;

namespace zavod {

class AppButton;

// One business activity to choose; once imported, its icon gives way to a check mark.
class DemoActivityTile : public OptionCard {
    Q_OBJECT
public:
    DemoActivityTile(QString key, IconGlyph glyph, const QString& title, QWidget* parent = nullptr);

    const QString& key() const { return m_key; }
    void setImported(bool imported);
    bool isImported() const { return m_imported; }

private:
    QString m_key;
    IconGlyph m_ownGlyph;
    bool m_imported = false;
};

// The demo-data card of the settings screen: the activities, what is imported and the import
// and removal buttons. Uses the registered `SampleDataController`, or makes and registers its own
// for as long as it lives.
class SampleDataCard : public SettingsSectionCard {
    Q_OBJECT
public:
    explicit SampleDataCard(QWidget* parent = nullptr);
    ~SampleDataCard() override;

    SampleDataController* controller() const { return m_controller; }
    const QList<DemoActivityTile*>& tiles() const { return m_tiles; }
    QLabel* summary() const { return m_summary; }
    AppButton* importButton() const { return m_import; }
    AppButton* removeButton() const { return m_remove; }

private:
    void render();

    QPointer<SampleDataController> m_controller;
    QString m_ownScope; // set when the card registered the controller itself
    QList<DemoActivityTile*> m_tiles;
    QLabel* m_summary = nullptr;
    AppButton* m_import = nullptr;
    AppButton* m_remove = nullptr;
};

} // namespace zavod
