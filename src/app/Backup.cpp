/*
 * Writes an RTF copy of a document on a worker thread. Tick takes a snapshot and starts the
 * worker, which queues finish back to this object's thread to join it and report. Change counters
 * tell whether a new copy is needed, and an epoch shared under a lock keeps a worker started
 * before a save from writing after it.
 */
#include "app/Backup.h"

#include <QFile>
#include <QTextDocument>

#include "platform/Errors.h"
#include "platform/Rtf.h"
#include "platform/TextFile.h"

namespace {

// Blank as the editor's text would be: only characters up to U+0020 and breaks.
bool isBlank(const QString &raw)
{
    for (QChar c : raw)
        if (c.unicode() > 0x20 && c != QChar::ParagraphSeparator && c != QChar::LineSeparator &&
            c.unicode() != 0xFDD0 && c.unicode() != 0xFDD1)
            return false;
    return true;
}

} // namespace

TBackup::TBackup(QTextDocument *doc, QObject *parent) : QObject(parent), doc(doc), writer(WriteWholeFile)
{
    // Every change of text or formatting, loading and clearing included.
    connect(doc, &QTextDocument::contentsChange, this, [this] { ++changes; });
}

TBackup::~TBackup()
{
    if (worker.joinable())
        worker.join();
}

bool TBackup::Tick(const QString &path)
{
    // One worker at a time: assigning over a joinable std::thread would end the program.
    if (worker.joinable() || changes == backedUp)
        return false;
    auto snapshot = std::make_shared<TRtfSnapshot>(TakeRtfSnapshot(*doc));
    if (isBlank(snapshot->text))
        return false;
    // The count this snapshot stands for: 5 now and 7 at finish leave backedUp at 5, so a later
    // Tick writes again.
    writing = changes;
    *ok = false;
    quint64 epoch;
    {
        std::lock_guard<std::mutex> hold(shared->lock);
        epoch = shared->epoch;
    }
    // The destructor waits for this thread, so the window's object outlives it.
    error->clear();
    worker = std::thread([this, snapshot, path, epoch, write = writer, shared = shared, result = ok,
                          why = error]() mutable {
        bool done = false;
        try {
            const QByteArray bytes = WriteRtf(*snapshot);
            snapshot.reset();
            // Held across check and write, so Saved either raises the epoch first or waits and
            // then removes the file.
            std::lock_guard<std::mutex> hold(shared->lock);
            if (shared->epoch == epoch) {
                write(path, bytes);
                done = true;
            }
        } catch (const EPlatformError &e) {
            *why = e.message();
        } catch (const std::exception &e) {
            *why = QStringLiteral("Cannot create file \"%1\". %2").arg(path, QString::fromLocal8Bit(e.what()));
        }
        *result = done;
        QMetaObject::invokeMethod(this, [this] { finish(); }, Qt::QueuedConnection);
    });
    return true;
}

void TBackup::finish()
{
    if (!worker.joinable())
        return; // already reported by Wait
    worker.join();
    // Saved may have moved backedUp past writing meanwhile; it must not go back.
    if (*ok && writing > backedUp)
        backedUp = writing;
    emit Finished(*ok);
}

void TBackup::Wait()
{
    if (worker.joinable())
        finish();
}

void TBackup::Saved(const QString &path)
{
    std::lock_guard<std::mutex> hold(shared->lock);
    ++shared->epoch;
    QFile::remove(path);
    backedUp = changes;
}
