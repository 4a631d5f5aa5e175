/*
 * Turns a comparison of coded versions and one decision per difference into an agreed coded text
 * and a CSV record, and cuts out how a single version looks at a difference. Decisions pair by
 * index with All.Differences, so that list must keep its order between deciding and output.
 * Positions in differences and segments count in the text without tags; Source leads from there to
 * a version's coded text.
 */
#include "study/Adjudication.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <algorithm>
#include <tuple>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Strings.h"
#include "stats/Csv.h"

TVersionPlace PlaceInVersion(const TCoderAgreement &a, int version, const TDifference &d, int context)
{
    const TUncodedText &u = a.Uncoded[version];
    const QString &coded = a.Texts[version];
    TVersionPlace place;
    for (const auto &[b, e] : u.Coded[d.Code])
        if (b < d.End && e > d.Begin) {
            // The first overlapping segment in list order, taken whole even where it reaches
            // beyond the stretch.
            place.Segment = u.Text.mid(b, e - b);
            break;
        }
    const int begin = u.Source[d.Begin];
    // The stretch ends after its last character, before any tag that follows it.
    const int end = d.End > d.Begin ? u.Source[d.End - 1] + 1 : begin;
    const int from = std::max(0, begin - context);
    place.Before = coded.mid(from, begin - from);
    place.Inside = coded.mid(begin, end - begin);
    place.After = coded.mid(end, context);
    return place;
}

QString AgreedText(const TCoderAgreement &a, const QList<int> &decisions)
{
    const QString &text = a.Uncoded[0].Text;
    const qsizetype versions = a.Texts.size();
    // One bit per version: three versions make 7.
    const unsigned all = (1u << versions) - 1;
    // At one place ends come before begins; among ends the segment that began
    // last closes first, among begins the one that ends last opens first, so that
    // segments inside others close inside out whatever the codes' order. A stretch
    // that two codes share opens in code order and closes in reverse.
    struct Tag {
        int at;
        bool begins;
        int other; // the other end of the segment, negated: the farther, the earlier
        int code;  // negated for ends
        QByteArray tag;
        // A segment from 0 to 10 around one from 4 to 10 gives two ends at 10 with other 0 and -4,
        // so the inner one sorts first.
        auto key() const { return std::tuple(at, begins, other, code); }
    };
    std::vector<Tag> tags;
    for (qsizetype c = 0; c < a.Codes.size(); ++c) {
        std::vector<unsigned> mask(text.size(), 0);
        for (qsizetype v = 0; v < versions; ++v)
            for (const auto &[b, e] : a.Uncoded[v].Coded[c])
                for (int i = b; i < e; ++i)
                    mask[i] |= 1u << v;
        // Starts from what every version codes; the differences then overwrite their own
        // stretches. A place that only some versions code and no difference lists stays uncoded.
        std::vector<char> coded(text.size(), 0);
        for (qsizetype i = 0; i < text.size(); ++i)
            coded[i] = mask[i] == all;
        for (qsizetype k = 0; k < a.All.Differences.size(); ++k) {
            const TDifference &d = a.All.Differences[k];
            if (d.Code != c)
                continue;
            // A missing decision falls back on 0, the first version. Decisions count versions from
            // 0 and Coders from 1, hence the + 1 below; NoVersion fails both tests and so clears
            // the stretch.
            const int decision = decisions.value(k, 0);
            const bool on = decision == AllVersions || (decision >= 0 && d.Coders.contains(decision + 1));
            std::fill(coded.begin() + d.Begin, coded.begin() + d.End, on);
        }
        for (int i = 0; i < int(text.size());) {
            if (!coded[i]) {
                ++i;
                continue;
            }
            // Touching stretches of a code join into one segment: 3 to 7 and 7 to 9 become 3 to 9.
            int e = i;
            while (e < int(text.size()) && coded[e])
                ++e;
            int b = i;
            // Moves on before the trim, so that blanks cut from the run's end are not scanned
            // again.
            i = e;
            // What the versions read back as a segment: never edges at or below U+0020.
            TrimRange(text, b, e);
            if (b < e) {
                tags.push_back({b, true, -e, int(c), a.Codes[c].BeginTag});
                tags.push_back({e, false, -b, -int(c), a.Codes[c].EndTag});
            }
        }
    }
    std::sort(tags.begin(), tags.end(), [](const Tag &x, const Tag &y) { return x.key() < y.key(); });
    QString out;
    out.reserve(text.size() + qsizetype(tags.size()) * 8);
    int copied = 0;
    for (const Tag &t : tags) {
        // The sorted tags never step back, so this length is never negative; it is 0 for further
        // tags at the same place.
        out += QStringView(text).mid(copied, t.at - copied);
        out += FromAnsi(t.tag);
        copied = t.at;
    }
    out += QStringView(text).mid(copied);
    return out;
}

QString DecisionText(const TCoderAgreement &a, int decision)
{
    if (decision == AllVersions)
        return QStringLiteral("All versions");
    if (decision == NoVersion)
        return QStringLiteral("No version");
    // Decision 0 reads as version 1, the numbering that Coders uses too.
    return QStringLiteral("%1: %2").arg(decision + 1).arg(QFileInfo(a.All.Versions.value(decision)).fileName());
}

QByteArray FormatDecisionsCsv(const TCoderAgreement &a, const QList<int> &decisions, const QString &agreedName,
                              const QByteArray &agreedBytes)
{
    QString out;
    QStringList title = {QStringLiteral("Decisions")};
    if (!agreedName.isEmpty())
        title << QStringLiteral("Agreed version") << agreedName << QStringLiteral("SHA-256")
              << QString::fromLatin1(QCryptographicHash::hash(agreedBytes, QCryptographicHash::Sha256).toHex());
    AppendCsvRow(out, title);
    AppendCsvRow(out, {QStringLiteral("Line"), QStringLiteral("Column"), QStringLiteral("Code"),
                       QStringLiteral("Coded in"), QStringLiteral("Characters"), QStringLiteral("Text"),
                       QStringLiteral("Holds"), QStringLiteral("Document")});
    for (qsizetype k = 0; k < a.All.Differences.size(); ++k) {
        const TDifference &d = a.All.Differences[k];
        // The same fallback as in AgreedText, so that the table and the text agree when a decision
        // is missing.
        const int decision = decisions.value(k, 0);
        const QString holds = decision == AllVersions ? QStringLiteral("all")
                              : decision == NoVersion ? QStringLiteral("none")
                                                      : QString::number(decision + 1);
        AppendCsvRow(out, {QString::number(d.Line), QString::number(d.Column), FromAnsi(a.All.Codes[d.Code].Name),
                           d.CodersText(), QString::number(d.Length), d.Text, holds,
                           decision >= 0 ? a.All.Versions.value(decision) : QString()});
    }
    return CsvBytes(out);
}
