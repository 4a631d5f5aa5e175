/*
 * Gives tests their fixture bytes, editor text and chart values, and makes writes fail on demand.
 * An unreadable file comes back as empty bytes, not as an error. ScratchDir, FileSizeLimit and
 * FullDisk change state outside themselves in their constructors and undo it in their destructors,
 * so a scope bounds the effect.
 */
#include "TestSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QXmlStreamReader>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include "platform/Paths.h"

QStringList MarkedText(const QTextDocument &doc)
{
    QStringList marked;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        doc.documentLayout()->blockBoundingRect(b); // what painting asks first
        for (const QTextLayout::FormatRange &r : b.layout()->formats())
            if (r.format.underlineStyle() == QTextCharFormat::DotLine)
                marked << b.text().mid(r.start, r.length);
    }
    return marked;
}

QString DataPath(const QString &name) { return QStringLiteral(VELMORA_TEST_DATA "/") + name; }

QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString EditorTextOf(const QString &name)
{
    QString t = QString::fromUtf8(ReadBytes(DataPath(name)));
    // Reducing to LF first keeps an existing CR LF from becoming CR CR LF in the next step.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t.replace(QLatin1String("\n"), QLatin1String("\r\n"));
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

ScratchDir::ScratchDir() { SetExeDir(dir.path()); }
// The body runs before the member dir is destroyed, so the executable's folder never points at a
// deleted one.
ScratchDir::~ScratchDir() { SetExeDir(QString()); }

QString ScratchDir::path(const QString &name) const
{
    return name.isEmpty() ? dir.path() + '/' : dir.path() + '/' + name;
}

FileSizeLimit::FileSizeLimit(rlim_t limit)
{
    getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process; ignored, it lets the write return EFBIG.
    previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit r = old;
    // Only the soft limit drops. The hard limit stays, so the destructor may raise the soft one
    // again without privileges.
    r.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &r);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
}

FullDisk::FullDisk(const QString &where) : folder(QFile::encodeName(where))
{
    QDir().mkpath(where);
    isMounted = ::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=64k") == 0;
}

FullDisk::~FullDisk()
{
    // MNT_DETACH unmounts even while a file there is still open.
    if (isMounted)
        ::umount2(folder.constData(), MNT_DETACH);
}

void FullDisk::fill()
{
    const int fd = ::open((folder + "/.fill").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return;
    const QByteArray chunk(512, 'f');
    while (::write(fd, chunk.constData(), chunk.size()) > 0) {
    }
    // Single bytes too, until not even one fits.
    while (::write(fd, "f", 1) > 0) {
    }
    ::close(fd);
}

std::map<QString, QString> ChartValues(const QString &text, const QString &chart)
{
    std::map<QString, QString> values;
    qsizetype from = 0;
    while ((from = text.indexOf(QLatin1String("<svg "), from)) >= 0) {
        const qsizetype end = text.indexOf(QLatin1String("</svg>"), from);
        if (end < 0)
            return {{QStringLiteral("error"), QStringLiteral("an svg element without its end")}};
        // The 6 is the length of the closing tag: with from 10 and end 50, mid takes 46
        // characters, 10 to 55.
        QXmlStreamReader xml(text.mid(from, end + 6 - from));
        from = end;
        bool wanted = chart.isEmpty();
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            // The svg element's own name decides for the elements after it. When every chart is
            // read, a later one overwrites an equal "row,column".
            if (xml.name() == QLatin1String("svg"))
                wanted = chart.isEmpty() || a.value(QLatin1String("data-chart")) == chart;
            else if (wanted && a.hasAttribute(QLatin1String("data-value")))
                values[a.value(QLatin1String("data-row")).toString() + u',' + a.value(QLatin1String("data-col")).toString()] =
                    a.value(QLatin1String("data-value")).toString();
        }
        // Charts not asked for are parsed too, so an error in one also replaces all values
        // gathered so far.
        if (xml.hasError())
            return {{QStringLiteral("error"), xml.errorString()}};
    }
    return values;
}
