/*
 * Puts a shown window and a business mode around the screen test, with the base set up first and
 * torn down last.
 */
#include "products_ui_fixture.h"

#include "core/service_registry.h"
#include "data/business_mode_service.h"
#include "products/ui/products_page.h"

namespace zavod::test {

using namespace Qt::StringLiterals;

void ProductsUiTest::SetUp()
{
    ProductsScreenTest::SetUp();
    useLook(ThemeBrightness::light, u"en"_s);
    m_window.emplace(QSize(1440, 900));
    useCafeMode(false);
}

void ProductsUiTest::TearDown()
{
    m_window.reset();
    ProductsPage::setProductFormOpener({});
    useLook(ThemeBrightness::light, u"en"_s);
    ProductsScreenTest::TearDown();
}

void ProductsUiTest::useCafeMode(bool cafe)
{
    // Registered on the first call and found again afterwards, so a later call only changes the
    // mode.
    BusinessModeService* mode = services().find<BusinessModeService>();
    if (!mode) {
        mode = &services().registerPermanent(std::make_shared<BusinessModeService>());
    }
    mode->mode = cafe ? u"cafe"_s : u"retail"_s;
}

} // namespace zavod::test
