#include "exchange/Exchange.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include "exchange/CodedText.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "platform/TextFile.h"

TExchangeSource SourceFromDocument(const QString &name, const QString &coded, const TCodebookOfList &codes,
                                   int *unpaired)
{
    const TPlainText plain = StripTags(coded, codes.Tags);
    if (unpaired)
        *unpaired += plain.Unpaired;
    TExchangeSource s;
    s.Guid = NewGuid();
    s.Name = name;
    s.Text = plain.Text;
    const TCodePoints points(plain.Text);
    for (const TSpan &span : plain.Spans)
        s.Selections.append({points.FromUnits(span.Start), points.FromUnits(span.End), codes.Codes[span.Code].Guid});
    return s;
}

QString CodedDocument(const TExchangeSource &source, const TExchangeProject &project,
                      const QList<TCodeListEntry> &entries)
{
    QHash<QString, int> codeOf;
    for (int i = 0; i < project.Codes.size(); ++i)
        codeOf.insert(project.Codes[i].Guid, i);
    const TCodePoints points(source.Text);
    QList<TSpan> spans;
    for (const TExchangeSelection &sel : source.Selections)
        spans.append({codeOf.value(sel.CodeGuid), points.ToUnits(sel.Start), points.ToUnits(sel.End)});
    return InsertTags(source.Text, spans, TagPairs(entries));
}

QString SourceName(const QString &path)
{
    const QString file = QFileInfo(path).fileName();
    const qsizetype dot = file.lastIndexOf('.');
    return dot > 0 ? file.left(dot) : file;
}

TExported ExportProject(const QString &path, const QList<TDocument> &documents, const TTagArray &tags)
{
    TExchangeProject project;
    project.Name = SourceName(path);
    const TCodebookOfList codes = CodebookFromCodeList(tags);
    project.Codes = codes.Codes;
    TExported out;
    for (const TDocument &d : documents) {
        project.Sources.append(SourceFromDocument(d.Name, d.Text, codes, &out.Unpaired));
        out.Segments += int(project.Sources.last().Selections.size());
        if (project.Sources.last().Selections.isEmpty())
            out.Uncoded << d.Name;
    }
    WriteProjectFile(path, project);
    return out;
}

namespace {

// A source name as part of a file name: no folder separators or characters that
// some file systems refuse.
QString fileSafe(const QString &name)
{
    QString out;
    for (QChar c : name)
        out += (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c)) ? QChar('_') : c;
    out = out.trimmed();
    return out.isEmpty() ? QStringLiteral("source") : out;
}

// The code list of a codebook, written only when Code List can see every code: it
// reads the section names through a buffer of 16384 bytes.
void writeCodeList(const QString &iniPath, const QList<TCodeListEntry> &entries, const QString &from)
{
    qsizetype bytes = 1;
    for (const TCodeListEntry &e : entries)
        bytes += ToAnsi(e.Name).size() + 1;
    if (bytes > 16384)
        throw EFileError(QStringLiteral("\"%1\": the names of its %2 codes take %3 bytes, more than the 16384 a "
                                        "code list can hold, so some codes would be lost")
                             .arg(from).arg(entries.size()).arg(bytes));
    WriteWholeFile(iniPath, CodeListIni(entries));
}

QString withoutTxt(const QString &path)
{
    return path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) ? path.chopped(4) : path;
}

} // namespace

TImported ImportProjectDocuments(const QString &projectPath, const QString &chosen, const TTagArray &known,
                                 const std::function<void(int, int)> &progress)
{
    const TExchangeProject project = ReadProjectFile(projectPath);
    const QList<TCodeListEntry> entries = CodeListFromCodebook(project.Codes, known);
    if (project.Sources.isEmpty()) {
        QString why = QStringLiteral("\"%1\" holds no plain-text source to import").arg(projectPath);
        if (!project.Skipped.isEmpty())
            why += QStringLiteral(" (only: %1)").arg(project.Skipped.join(QStringLiteral(", ")));
        throw EFileError(why);
    }
    const QString stem = withoutTxt(chosen);
    const QString ini = stem + QStringLiteral(".ini");
    const int total = int(project.Sources.size());
    QStringList files;
    QSet<QString> used;
    for (const TExchangeSource &s : project.Sources) {
        QString file = chosen;
        if (total > 1) {
            const QString base = stem + QStringLiteral(" - ") + fileSafe(s.Name);
            file = base + QStringLiteral(".txt");
            for (int n = 2; used.contains(file.toLower()); ++n)
                file = QStringLiteral("%1 (%2).txt").arg(base).arg(n);
        }
        used.insert(file.toLower());
        files << file;
    }
    // The user agreed to replace the chosen file only; a file named after it may be
    // someone's work, so nothing is written while one is in the way.
    for (const QString &f : files + QStringList{ini})
        if (f != chosen && QFileInfo::exists(f))
            throw EFileError(QStringLiteral("\"%1\" already exists and would be replaced: choose another name, "
                                            "or move that file away first")
                                 .arg(QDir::toNativeSeparators(f)));
    writeCodeList(ini, entries, projectPath);
    TImported out;
    out.Skipped = project.Skipped;
    for (int i = 0; i < total; ++i) {
        const TExchangeSource &s = project.Sources[i];
        // The form Save writes as Unicode text, so the document opens as it was.
        WriteWholeFile(files[i], EncodeUnicodeLines(SplitLines(CodedDocument(s, project, entries))));
        out.Files << files[i];
        out.Segments += int(s.Selections.size());
        if (progress)
            progress(i + 1, total);
    }
    out.Files << ini;
    return out;
}

int ImportCodebook(const QString &codebookPath, const QString &iniPath)
{
    const QList<TExchangeCode> codes = ReadCodebookFile(codebookPath);
    writeCodeList(iniPath, CodeListFromCodebook(codes), codebookPath);
    return int(codes.size());
}
