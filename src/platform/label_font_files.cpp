#include "platform/label_font_files.h"

namespace zavod {

using namespace Qt::StringLiterals;

QStringList labelFontFiles()
{
#ifdef Q_OS_WIN
    return {
        u"C:/Windows/Fonts/segoeui.ttf"_s, u"C:/Windows/Fonts/tahoma.ttf"_s, u"C:/Windows/Fonts/arial.ttf"_s};
#else
    return {u"/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf"_s,
        u"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"_s,
        u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"_s};
#endif
}

} // namespace zavod
