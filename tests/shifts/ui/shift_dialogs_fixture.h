#pragma once

#include "shifts/shift_summary.h"
#include "support/recording_notification_sink.h"
#include "support/ui/ui_fixture.h"

#include <QPixmap>
#include <QWidget>

#include <optional>

namespace zavod {
class ScannerInputService;
}

namespace zavod::test {

// A shown window that the cash dialogs open over, a barcode scanner detector, recorded
// notifications; English, the light theme and "$" amounts at two decimals unless a test changes them.
class ShiftDialogsTest : public UiTest {
public:
    void SetUp() override;
    void TearDown() override;

    QWidget* window() const { return m_window->widget(); }
    template <typename T> T* openDialog() const { return m_window->openDialog<T>(); }
    QPixmap grabWithDialogs() const { return m_window->grabWithDialogs(); }
    ScannerInputService& scanner() { return *m_scanner; }
    const QList<Notification>& notifications() const { return m_sink->shown; }

    // A day's figures: 14 sales of 642.50, expected cash 385.75.
    static ShiftSummary daySummary();

private:
    std::optional<TestWindow> m_window;
    ScannerInputService* m_scanner = nullptr;
    RecordingNotificationSink* m_sink = nullptr;
};

} // namespace zavod::test
