#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

namespace zavod::test {

struct PdfFont {
    QString name;
    bool embedded = false;
    bool subset = false;
};

// A PDF in a temporary folder, read back with poppler's tools as a user's viewer would.
class PdfFile {
public:
    PdfFile();

    QString path() const { return m_path; }
    void write(const QByteArray& bytes);
    // Makes the file's path another one (a file the program wrote itself).
    void use(const QString& path) { m_path = path; }

    QString info() const; // pdfinfo
    int pageCount() const;
    // pdftotext of one page (from 1), or of all pages for 0.
    QString text(int page = 0) const;
    QList<PdfFont> fonts() const; // pdffonts
    // pdftoppm of the first page as a PNG at `dpi`; gives the PNG's path.
    QString renderFirstPage(const QString& pngBase, int dpi = 80) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace zavod::test
