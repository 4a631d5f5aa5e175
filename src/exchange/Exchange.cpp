#include "exchange/Exchange.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include "exchange/CodedText.h"
#include "platform/Errors.h"
#include "platform/TextFile.h"

TExchangeSource SourceFromDocument(const QString &name, const QString &coded, const TCodebookOfList &codes)
{
    const TPlainText plain = StripTags(coded, codes.Tags);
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

int ExportProject(const QString &path, const QList<TDocument> &documents, const TTagArray &tags)
{
    TExchangeProject project;
    project.Name = SourceName(path);
    const TCodebookOfList codes = CodebookFromCodeList(tags);
    project.Codes = codes.Codes;
    int segments = 0;
    for (const TDocument &d : documents) {
        project.Sources.append(SourceFromDocument(d.Name, d.Text, codes));
        segments += int(project.Sources.last().Selections.size());
    }
    WriteProjectFile(path, project);
    return segments;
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
    TImported out;
    out.Skipped = project.Skipped;
    const QString stem = withoutTxt(chosen);
    QSet<QString> used;
    const int total = int(project.Sources.size());
    for (int i = 0; i < total; ++i) {
        const TExchangeSource &s = project.Sources[i];
        QString file = chosen;
        if (total > 1) {
            const QString base = stem + QStringLiteral(" - ") + fileSafe(s.Name);
            file = base + QStringLiteral(".txt");
            for (int n = 2; used.contains(file.toLower()); ++n)
                file = QStringLiteral("%1 (%2).txt").arg(base).arg(n);
        }
        used.insert(file.toLower());
        // The form Save writes as Unicode text, so the document opens as it was.
        WriteWholeFile(file, EncodeUnicodeLines(SplitLines(CodedDocument(s, project, entries))));
        out.Files << file;
        out.Segments += int(s.Selections.size());
        if (progress)
            progress(i + 1, total);
    }
    const QString ini = stem + QStringLiteral(".ini");
    WriteWholeFile(ini, CodeListIni(entries));
    out.Files << ini;
    return out;
}

int ImportCodebook(const QString &codebookPath, const QString &iniPath)
{
    const QList<TExchangeCode> codes = ReadCodebookFile(codebookPath);
    WriteWholeFile(iniPath, CodeListIni(CodeListFromCodebook(codes)));
    return int(codes.size());
}
