#include "editor/Backup.h"

#include <QFile>
#include <QTextBlock>
#include <QTimer>
#include <QTextDocument>

#include <system_error>

#include "platform/Errors.h"
#include "formats/TextFile.h"

namespace {

// Blank as the editor's text would be: only characters up to U+0020 and breaks.
// Mostly the first paragraph answers.
bool isBlank(const QTextDocument &doc)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (QChar c : b.text())
            if (c.unicode() > 0x20 && c != QChar::LineSeparator)
                return false;
    return true;
}

} // namespace

TBackup::TBackup(QTextDocument *doc, const TColorOverlay *coloring, QObject *parent)
    : QObject(parent), doc(doc), coloring(coloring)
{
    writer = [](const QString &path, const std::function<bool(QIODevice &)> &fill) { WriteWholeFile(path, fill); };
    // Every change of text or formatting, loading and clearing included.
    connect(doc, &QTextDocument::contentsChange, this, [this](int position, int, int) {
        ++changes;
        if (snapshot)
            snapshot->ChangedFrom(position);
    });
}

TBackup::~TBackup()
{
    if (worker.joinable())
        worker.join();
}

bool TBackup::Tick(const QString &path)
{
    if (Busy() || changes == backedUp || isBlank(*doc))
        return false;
    snapshot.emplace(*doc, coloring);
    target = path;
    step(sliceMs);
    return true;
}

void TBackup::step(double budgetMs)
{
    if (!snapshot)
        return; // a save came first
    if (snapshot->Step(budgetMs))
        startWrite();
    else
        QTimer::singleShot(0, this, [this] { step(sliceMs); });
}

void TBackup::startWrite()
{
    auto taken = std::make_shared<TRtfSnapshot>(snapshot->Take());
    snapshot.reset();
    writing = changes;
    *ok = false;
    quint64 epoch;
    {
        std::lock_guard<std::mutex> hold(shared->lock);
        epoch = shared->epoch;
    }
    // The destructor waits for this thread, so this object outlives it.
    error->clear();
    auto job = [this, taken, path = target, epoch, write = writer, shared = shared, result = ok,
                  why = error]() mutable {
        // A save since the snapshot stands for this backup: not written, or removed
        // once written, and no failure either way.
        auto saved = [&] {
            std::lock_guard<std::mutex> hold(shared->lock);
            return shared->epoch != epoch;
        };
        bool done = false;
        try {
            // Made and written a megabyte at a time, without holding up a save.
            if (!saved())
                write(path, [&taken](QIODevice &out) { return WriteRtf(*taken, out); });
            done = true;
        } catch (const EPlatformError &e) {
            *why = e.message();
        } catch (const std::exception &e) {
            *why = QStringLiteral("Cannot create file \"%1\". %2").arg(path, QString::fromLocal8Bit(e.what()));
        }
        {
            std::lock_guard<std::mutex> hold(shared->lock);
            if (shared->epoch != epoch) {
                QFile::remove(path);
                done = true;
                why->clear();
            }
        }
        *result = done;
        // Freed here: a long document's copy takes a while to give back, which the
        // window would otherwise wait for when it joins this thread.
        taken.reset();
        QMetaObject::invokeMethod(this, [this] { finish(); }, Qt::QueuedConnection);
    };
    try {
        worker = std::thread(std::move(job));
    } catch (const std::system_error &e) {
        // No room for a thread (a limit on address space or on processes): the
        // backup fails as a write would, and the next tick tries again.
        *error = QStringLiteral("Cannot write file \"%1\". No thread could be started for the backup: %2")
                     .arg(target, QString::fromLocal8Bit(e.what()));
        emit Finished(false);
    }
}

void TBackup::finish()
{
    if (!worker.joinable())
        return; // already reported by Wait
    worker.join();
    if (*ok && writing > backedUp)
        backedUp = writing;
    emit Finished(*ok);
}

void TBackup::Wait()
{
    if (snapshot)
        step(-1);
    if (worker.joinable())
        finish();
}

void TBackup::Saved(const QString &path)
{
    {
        std::lock_guard<std::mutex> hold(shared->lock);
        ++shared->epoch;
        QFile::remove(path);
    }
    backedUp = changes;
    if (snapshot) {
        // The save stands for the backup that was being taken.
        snapshot.reset();
        emit Finished(true);
    }
}
