#pragma once
// The timed backup of the document. A tick takes a snapshot of the document on the
// window's thread, in slices of a few milliseconds between which the window goes on
// (a change meanwhile is taken again from its paragraph on, so a backup taken while
// the user types completes in the first pause long enough), and writes the RTF on a
// thread of its own, so that the window never waits for it. A tick does nothing
// while the document is unchanged since the last backup or save, or while the
// previous backup is still going.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "formats/Rtf.h"

class QIODevice;
class QTextDocument;

class TBackup : public QObject {
    Q_OBJECT
public:
    // coloring: the colouring shown over the document, backed up as its formats.
    explicit TBackup(QTextDocument *doc, const TColorOverlay *coloring = nullptr, QObject *parent = nullptr);
    ~TBackup() override; // waits for a write in flight

    // Starts backing the document up to path as RTF, replacing the file only once
    // the new one is complete. Returns false, and writes nothing, when the document
    // is blank, unchanged since the last backup or save, or a backup is still going.
    bool Tick(const QString &path);
    // The document was saved as it stands: removes the backup at path (also one
    // that a write in flight was about to put there), and no tick writes again
    // until the document changes.
    void Saved(const QString &path);
    bool Busy() const { return snapshot.has_value() || worker.joinable(); }
    // A tick would start a backup (unless the document is blank).
    bool Due() const { return !Busy() && changes != backedUp; }
    bool TakingSnapshot() const { return snapshot.has_value(); }
    // Why the last write failed: the file and the system's reason.
    QString LastError() const { return *error; }
    // The file the last backup went to.
    QString Target() const { return target; }
    // Blocks until a backup in progress is written and Finished has been emitted.
    void Wait();

    // How the file is written (fill writes the bytes to the device it is given);
    // WriteWholeFile unless a test says otherwise.
    using Writer = std::function<void(const QString &path, const std::function<bool(QIODevice &)> &fill)>;
    void SetWriter(Writer w) { writer = std::move(w); }
    // How long one slice of the snapshot may take; tests set it.
    static void SetSliceBudget(double ms) { sliceMs = ms; }

signals:
    // On the window's thread, after each backup that Tick started; ok also when a
    // save made the backup needless.
    void Finished(bool ok);

private:
    // Slices of the snapshot: short enough that typing goes on unhindered, also when
    // every core is busy and a slice takes longer than its budget says.
    static inline double sliceMs = 6;

    void step(double budgetMs);
    void startWrite();
    void finish();

    QTextDocument *doc;
    const TColorOverlay *coloring;
    quint64 changes = 0;      // content changes seen, formatting included
    quint64 backedUp = 0;     // changes at the last backup or save
    quint64 writing = 0;      // changes at the snapshot being written
    std::optional<TRtfSnapshotBuilder> snapshot; // being taken
    QString target;
    std::thread worker;
    std::shared_ptr<bool> ok = std::make_shared<bool>(false);
    std::shared_ptr<QString> error = std::make_shared<QString>();
    Writer writer;
    // Held around Saved's removal and the writer's look at epoch, which counts the
    // saves, so that a write started before a save never leaves its file behind.
    struct Shared {
        std::mutex lock;
        quint64 epoch = 0;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
};
