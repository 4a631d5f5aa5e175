/*
 * Builds repeatable benchmark input from a seed and adds helpers for options, timing and settings.
 * MakeWorkload writes the code list from the codes table, then appends turns of canned sentences
 * until the wanted length is reached, wrapping a sentence in tags once enough text has gone by.
 * Both parts read the same table, so a tag in the text is also defined in the list. SettingsApart
 * changes paths for the whole process, so it belongs before the first QSettings object.
 */
#include "Workload.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <random>
#include <vector>

namespace {

// The tag is stored bare; the angle brackets are added where the list and the text are written, so
// begin=<work> and the <work> in a turn agree.
struct Code {
    const char *name, *tag, *color, *pattern;
};

// Twenty codes: patterns are words that occur in the turns below.
const Code codes[20] = {
    {"Praise", "praise", "2E8B57", "\\b(great|wonderful|helpful)\\b"},
    {"Blame", "blame", "C0392B", "\\b(terrible|awful|unfair)\\b"},
    {"Family", "family", "8E44AD", "\\b(mother|father|daughter)\\b"},
    {"Work", "work", "2471A3", "\\b(job|factory|office)s?\\b"},
    {"Place", "place", "D35400", "\\b(city|village|river)\\b"},
    {"Time", "time", "117A65", "\\b(years?|weeks?|morning)\\b"},
    {"Money", "money", "B7950B", "\\b(money|salary|rent)\\b"},
    {"Health", "health", "922B21", "\\b(sick|doctor|hospital)\\b"},
    {"School", "school", "1F618D", "\\b(school|teacher|exam)s?\\b"},
    {"Food", "food", "7D6608", "\\b(rice|dinner|tea)\\b"},
    {"JiaTing", "jt", "884EA0", "(妈妈|爸爸|女儿)"},
    {"GongZuo", "gz", "148F77", "(工作|工厂|同事)"},
    {"DiFang", "df", "A04000", "(城市|农村|河边)"},
    {"ShiJian", "sj", "1A5276", "(每天|周末|晚上)"},
    {"QianCai", "qc", "7E5109", "(工资|房租)"},
    {"Emotion", "emo", "943126", "\\b(happy|sad|angry|afraid)\\b"},
    {"Hope", "hope", "196F3D", "\\bhope[sd]?\\b"},
    {"Travel", "travel", "5B2C6F", "\\b(bus|train|bicycle)\\b"},
    {"Friends", "friend", "0E6251", "\\bfriends?\\b"},
    {"Question", "q", "616A6B", "\\?"},
};

// The calls that draw a sentence use the literal counts 10 for this array and 5 for the Chinese
// one, so a change in either array's length must be made there too.
const char *english[] = {
    "My mother found me a job in a factory near the river.",
    "The work was hard, but my colleagues were helpful.",
    "Some weeks the shifts were awful and the boss was unfair.",
    "Every morning I took the bus to the office before the city woke up.",
    "My daughter stayed with her grandmother for two years; it was wonderful.",
    "The salary was small, and the rent took most of the money.",
    "When I was sick the doctor at the hospital was kind to me.",
    "I hope my friends from the village are happy now.",
    "At dinner we drank tea and talked about school and exams.",
    "Do you think things will change for the next generation?",
};
const char *chinese[] = {
    "我在工厂里工作了十年，同事们都很好。",
    "妈妈每天早上送女儿去学校。",
    "周末我们去河边散步，晚上回城市。",
    "工资不高，房租却越来越贵。",
    "爸爸以前在农村种地，现在也来了城市。",
};

} // namespace

Workload MakeWorkload(int size, unsigned seed)
{
    std::mt19937 rng(seed);
    // Takes the raw output modulo n because mt19937 yields the same numbers with every library,
    // while the standard distributions need not. Each call advances the generator, so adding or
    // reordering calls changes the text a seed gives.
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    Workload w;
    QByteArray ini("\xEF\xBB\xBF");
    for (const Code &c : codes) {
        ini += QByteArray("[") + c.name + "]\r\nabbr=" + QByteArray(c.name).left(4) + "\r\nbegin=<" + c.tag +
               ">\r\nend=</" + c.tag + ">\r\ncolor=" + c.color + "\r\nregExpr=" + c.pattern + "\r\n\r\n";
    }
    w.codeList = ini;

    QString out;
    // Length is checked only between turns, so the last turn may run past size; the extra room is
    // for that.
    out.reserve(size + 400);
    int turn = 0, sinceSegment = 0;
    while (out.size() < size) {
        const bool zh = pick(3) == 0;
        QString line = (turn % 2 == 0 ? QStringLiteral("I: ") : QStringLiteral("R: "));
        const int sentences = 1 + pick(3);
        for (int s = 0; s < sentences; ++s) {
            QString sentence = zh ? QString::fromUtf8(chinese[pick(5)]) : QString::fromUtf8(english[pick(10)]);
            // Carries over from turn to turn and leaves out speaker marks and tags. At 180, a
            // sentence of 50 characters makes 230, so that whole sentence is coded and the count
            // restarts at 0, not 30.
            sinceSegment += int(sentence.size());
            if (sinceSegment >= 200) {
                sinceSegment = 0;
                // Relies on the table's order: 0 to 9 have English patterns, 10 to 14 Chinese
                // ones. Codes 15 to 19 are never written as tags.
                const Code &c = codes[zh ? 10 + pick(5) : pick(10)];
                const QString b = QStringLiteral("<%1>").arg(c.tag), e = QStringLiteral("</%1>").arg(c.tag);
                const int kind = pick(10);
                if (kind == 0) { // nested in another code
                    // The outer code is an English one even in a Chinese turn, and may be the same
                    // as the inner one.
                    const Code &o = codes[pick(10)];
                    sentence = QStringLiteral("<%1>").arg(o.tag) + b + sentence + e + QStringLiteral("</%1>").arg(o.tag);
                    w.segments += 2;
                } else if (kind == 1 && s + 1 < sentences) { // runs over the line break
                    sentence = b + sentence + QStringLiteral("\r\n") + QString::fromUtf8(english[pick(10)]) + e;
                    ++w.segments;
                } else {
                    sentence = b + sentence + e;
                    ++w.segments;
                }
            }
            line += sentence;
            if (s + 1 < sentences)
                line += zh ? QString() : QStringLiteral(" ");
        }
        out += line + QStringLiteral("\r\n");
        if (++turn % 12 == 0)
            out += QStringLiteral("\r\n");
    }
    w.text = out;
    return w;
}

// The first match wins. A value that is no number reads as 0 and is then raised to least; a name
// in last place has no value, so fallback is returned, which is not held to least.
int BenchOption(const QStringList &args, const QString &name, int fallback, int least)
{
    for (qsizetype i = 1; i + 1 < args.size(); ++i)
        if (args[i] == name)
            return std::max(least, args[i + 1].toInt());
    return fallback;
}

// Needs at least one run. With an even count the upper middle value is taken: 4 runs give the
// third smallest.
double medianMs(int runs, const std::function<void()> &op)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        op();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

std::unique_ptr<QTemporaryDir> SettingsApart()
{
    QStandardPaths::setTestModeEnabled(true);
    auto dir = std::make_unique<QTemporaryDir>();
    // Both formats are redirected, since a QSettings object may use either; objects that already
    // exist keep their old path.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir->path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir->path());
    return dir;
}
