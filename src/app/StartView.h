#pragma once
// What the window shows while no document is open: the recent studies and
// documents, and the first steps, so that a new user never faces a blank page.
#include <QStringList>
#include <QWidget>

class QListWidget;
class QPushButton;

class TStartView : public QWidget {
    Q_OBJECT
public:
    explicit TStartView(QWidget *parent = nullptr);
    void SetRecent(const QStringList &studies, const QStringList &documents);

signals:
    void NewStudy();
    void OpenStudy();
    void OpenFile();
    void TrySample();
    // A recent study or document, chosen.
    void OpenRecent(const QString &path);

private:
    QListWidget *studies;
    QListWidget *documents;
};
