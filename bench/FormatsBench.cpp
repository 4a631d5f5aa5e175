// Reading transcripts from word processors and PDF, against the least the same
// libraries must do: a .docx of 10 MB of text against inflating its word/document.xml
// and reading every token of it with QXmlStreamReader; a 300-page PDF against poppler's
// own text of every page (Page::text); PDFs of 2,000 and 20,000 one-glyph pages kept in
// object streams, whose time should grow as their pages do. Each side reads the file
// from disk.
//
//   QT_QPA_PLATFORM=offscreen velmora_formats_bench [--runs N] [--size CHARS] [--pages N]
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QXmlStreamReader>

#include <poppler-qt6.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "Workload.h"
#include "formats/ImportedDocument.h"
#include "formats/TextFile.h"
#include "formats/Zip.h"

namespace {

// The program and its bound take turns, so both see the same load.
std::pair<double, double> medianMs(int runs, const std::function<void()> &program, const std::function<void()> &bound)
{
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i)
        for (auto [op, out] : {std::pair{&program, &a}, std::pair{&bound, &b}}) {
            QElapsedTimer t;
            t.start();
            (*op)();
            out->push_back(double(t.nsecsElapsed()) / 1e6);
        }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {a[a.size() / 2], b[b.size() / 2]};
}

// A Word document as Word writes a transcript: one paragraph per line, the text
// in runs of some 120 characters (formatting and proofing split them).
QByteArray makeDocx(const QStringList &lines)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document "
                     "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    for (const QString &line : lines) {
        xml += "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr>";
        for (qsizetype at = 0; at < line.size(); at += 120)
            xml += "<w:r><w:rPr><w:lang w:val=\"en-GB\"/></w:rPr><w:t xml:space=\"preserve\">" +
                   line.mid(at, 120).toHtmlEscaped().toUtf8() + "</w:t></w:r>";
        xml += "</w:p>";
    }
    xml += "<w:sectPr/></w:body></w:document>";
    TZipWriter zip;
    zip.Add(QStringLiteral("word/document.xml"), xml);
    return zip.Bytes();
}

// n pages of one glyph each, the pages' objects in compressed object streams behind
// a cross-reference stream, as PDF 1.5 writers keep them (tests/data/formats has a
// small one made by make_objstreams.py the same way).
QByteArray makeObjectStreamPdf(int n)
{
    auto deflate = [](const QByteArray &b) { return qCompress(b).mid(4); }; // zlib, without Qt's length
    QList<QByteArray> objs(5 + n);
    objs[1] = "<</Type/Catalog/Pages 2 0 R>>";
    QByteArray kids;
    for (int i = 0; i < n; ++i)
        kids += QByteArray::number(5 + i) + " 0 R ";
    objs[2] = "<</Type/Pages/Count " + QByteArray::number(n) + "/Kids[" + kids + "]>>";
    objs[3] = "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>";
    for (int i = 0; i < n; ++i)
        objs[5 + i] = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Resources<</Font<</F1 3 0 R>>>>/Contents 4 0 R>>";
    const QByteArray content = "BT /F1 12 Tf 20 100 Td (x) Tj ET";
    QByteArray out = "%PDF-1.5\n";
    struct Where {
        int type = 0;
        qint64 a = 0, b = 0;
    };
    QList<Where> xref(5 + n + (4 + n) / 100 + 2);
    xref[4] = {1, out.size(), 0};
    out += "4 0 obj\n<</Length " + QByteArray::number(content.size()) + ">>stream\n" + content + "\nendstream\nendobj\n";
    int stream = 5 + n;
    QList<int> nums;
    for (int i = 1; i < objs.size(); ++i)
        if (i != 4)
            nums.append(i);
    for (qsizetype k = 0; k < nums.size(); k += 100, ++stream) {
        QByteArray head, body;
        for (qsizetype j = k; j < std::min<qsizetype>(k + 100, nums.size()); ++j) {
            head += QByteArray::number(nums[j]) + " " + QByteArray::number(body.size()) + " ";
            body += objs[nums[j]] + "\n";
            xref[nums[j]] = {2, stream, j - k};
        }
        const QByteArray data = deflate(head + body);
        xref[stream] = {1, out.size(), 0};
        out += QByteArray::number(stream) + " 0 obj\n<</Type/ObjStm/N " + QByteArray::number(std::min<qsizetype>(100, nums.size() - k)) +
               "/First " + QByteArray::number(head.size()) + "/Filter/FlateDecode/Length " + QByteArray::number(data.size()) +
               ">>stream\n" + data + "\nendstream\nendobj\n";
    }
    const int size = stream + 1;
    xref.resize(size);
    xref[stream] = {1, out.size(), 0};
    QByteArray rows;
    for (const Where &w : xref) {
        rows += char(w.type);
        for (int shift = 24; shift >= 0; shift -= 8)
            rows += char((w.a >> shift) & 0xFF);
        rows += char((w.b >> 8) & 0xFF);
        rows += char(w.b & 0xFF);
    }
    const QByteArray data = deflate(rows);
    const qint64 start = out.size();
    out += QByteArray::number(stream) + " 0 obj\n<</Type/XRef/Size " + QByteArray::number(size) +
           "/W[1 4 2]/Root 1 0 R/Filter/FlateDecode/Length " + QByteArray::number(data.size()) + ">>stream\n" + data +
           "\nendstream\nendobj\nstartxref\n" + QByteArray::number(start) + "\n%%EOF\n";
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    int runs = 5, size = 10000000, pages = 300;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--runs")
            runs = std::max(1, args[i + 1].toInt());
        if (args[i] == "--size")
            size = std::max(1000, args[i + 1].toInt());
        if (args[i] == "--pages")
            pages = std::max(1, args[i + 1].toInt());
    }
    QTemporaryDir tmp;

    // .docx
    const QStringList lines = SplitLines(MakeWorkload(size).text);
    const QString docxPath = tmp.filePath(QStringLiteral("transcript.docx"));
    WriteWholeFile(docxPath, makeDocx(lines));
    qsizetype boundChars = 0;
    const auto [docx, docxBound] = medianMs(
        runs, [&] { ReadImportedDocument(docxPath); },
        [&] {
            const QByteArray bytes = ReadWholeFile(docxPath);
            TZipReader zip(bytes, docxPath);
            QXmlStreamReader xml(zip.Read(QStringLiteral("word/document.xml")));
            QString text;
            while (!xml.atEnd())
                if (xml.readNext() == QXmlStreamReader::Characters)
                    text += xml.text();
            boundChars = text.size();
        });
    const bool docxSame = ReadImportedDocument(docxPath).text == JoinLines(lines);

    // .pdf: the same kind of text, printed by Qt onto A4 pages.
    const QString pdfPath = tmp.filePath(QStringLiteral("transcript.pdf"));
    int printed = 0;
    {
        QPdfWriter writer(pdfPath);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(72);
        QTextDocument doc;
        doc.setPageSize(QSizeF(writer.width(), writer.height()));
        QString text = MakeWorkload(pages * 5000, 3).text;
        doc.setPlainText(text);
        // Trimmed until it fills the pages wanted.
        while (doc.pageCount() > pages) {
            text.truncate(qsizetype(double(text.size()) * pages / doc.pageCount() * 0.999));
            doc.setPlainText(text);
        }
        printed = doc.pageCount();
        doc.print(&writer);
    }
    const auto [pdf, pdfBound] = medianMs(
        runs, [&] { ReadImportedDocument(pdfPath); },
        [&] {
            const auto doc = Poppler::Document::loadFromData(ReadWholeFile(pdfPath));
            QString text;
            for (int i = 0; i < doc->numPages(); ++i)
                text += doc->page(i)->text(QRectF());
        });

    // Many small pages in object streams: the time should grow as the pages do.
    QList<std::pair<int, double>> streamed;
    for (int n : {2000, 20000}) {
        const QString path = tmp.filePath(QStringLiteral("objstreams-%1.pdf").arg(n));
        WriteWholeFile(path, makeObjectStreamPdf(n));
        const auto [ms, none] = medianMs(std::max(1, runs / 2), [&] { ReadImportedDocument(path); }, [] {});
        Q_UNUSED(none);
        streamed.append({n, ms});
    }

    std::printf("%d runs, median ms\n", runs);
    std::printf(".docx, %lld characters of text, %lld paragraphs (%.1f MB file):\n", qlonglong(size), qlonglong(lines.size()),
                double(QFile(docxPath).size()) / 1e6);
    std::printf("  bound, inflate word/document.xml and read it with QXmlStreamReader: %8.1f\n", docxBound);
    std::printf("  ReadImportedDocument:                                              %8.1f   ratio %.2f%s\n", docx,
                docx / docxBound, docxSame ? "" : "   (TEXT DIFFERS)");
    std::printf(".pdf, %d pages (%.1f MB file):\n", printed, double(QFile(pdfPath).size()) / 1e6);
    std::printf("  bound, poppler's Page::text of every page:                         %8.1f\n", pdfBound);
    std::printf("  ReadImportedDocument:                                              %8.1f   ratio %.2f\n", pdf, pdf / pdfBound);
    for (const auto &[n, ms] : std::as_const(streamed))
        std::printf(".pdf, %6d one-glyph pages in object streams, ReadImportedDocument: %8.1f   (%.3f ms a page)\n", n, ms,
                    ms / n);
    Q_UNUSED(boundChars);
    return 0;
}
