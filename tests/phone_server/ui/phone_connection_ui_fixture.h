#pragma once

#include "phone_server/lan_server_service.h"
#include "support/ui/ui_fixture.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace zavod::test {

// A phone server that is never started: the test sets its values by hand, and the cards' network
// refreshes are only counted, so that nothing the machine reports replaces them.
class HandSetLanServer final : public LanServerService {
public:
    using LanServerService::LanServerService;
    using LanServerService::refreshNetworkInfo;

    void refreshNetworkInfo() override { ++refreshes; }
    // Running on `listening` with a server id, a name, a code, two addresses and a Wi-Fi name.
    void setRunningShop(int listening = 8790);

    int refreshes = 0;
};

// A widget test with a hand-set phone server registered as start-up registers the real one.
class PhoneConnectionUiTest : public WindowTest {
protected:
    void SetUp() override;

    HandSetLanServer& server() { return *m_server; }

private:
    HandSetLanServer* m_server = nullptr;
};

// What zbarimg reads from the picture: the one code's text, or nothing when it finds none (or
// the tool is missing, which fails the test that needs it).
std::optional<QString> decodeQr(const QImage& image);

} // namespace zavod::test
