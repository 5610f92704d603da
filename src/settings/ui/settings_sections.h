#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

namespace zavod {

class SettingsController;

// A button action that runs `save` on the controller, detached, while the controller lives.
std::function<void()> runSave(
    SettingsController& controller, QString what, std::function<QCoro::Task<bool>(SettingsController&)> save);

// The content of each section of the settings screen, built for `controller`, whose fields they
// follow and whose actions they run. The widgets carry object names for tests.
QWidget* buildStoreSection(SettingsController& controller);
QWidget* buildReceiptSection(SettingsController& controller);
QWidget* buildCurrencySection(SettingsController& controller);
QWidget* buildPosSection(SettingsController& controller);
QWidget* buildPrinterSection(SettingsController& controller);
QWidget* buildThemeSection(SettingsController& controller);
QWidget* buildLanguageSection(SettingsController& controller);
QWidget* buildCafeSection(SettingsController& controller);
// The café settings and under them, while the chosen business mode is not "retail", the
// phone-connection card (when one is set and it gives a widget).
QWidget* buildCafeSectionWithPhones(SettingsController& controller);

// The card that connects the phones, made for the café section; null when the program runs
// without a phone server. The program sets it once at start, since the phone server ranks above
// the settings screen. Unset, the café section has no such card.
using PhoneConnectionSectionFactory = std::function<QWidget*(SettingsController&)>;
void setPhoneConnectionSection(PhoneConnectionSectionFactory make);
QWidget* buildDataSection(SettingsController& controller);

} // namespace zavod
