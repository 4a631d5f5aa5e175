#pragma once
// Edit Code List: the loaded code list file as a tree of its codes, each code's
// keys in a form beside it. Every change goes at once into the file's lines
// (TCodeListFile), so Save writes the file with everything the user did not
// change as it was: comments, unknown keys, blank lines, the other sections.
#include <QDialog>
#include <QHash>
#include <QSet>
#include <array>
#include <utility>
#include <functional>

#include "codelist/CodeListFile.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class TCodeListEditor : public QDialog {
    Q_OBJECT
public:
    // documentText gives the open document's text, for the pattern's count.
    // Throws EFileError when the file cannot be read.
    TCodeListEditor(const QString &path, std::function<QString()> documentText, QWidget *parent = nullptr);

    // The pause after the last change of the pattern before its matches are counted.
    void SetCountDelay(int ms);
    const TCodeListFile &File() const { return file; }
    QTreeWidget *Tree() const { return tree; }

    // The keyboard's and the buttons' edits of the current code.
    void AddCode();
    void DeleteCode();
    void MoveCode(int step);  // among its siblings: -1 up, +1 down
    void NestCode();          // under the sibling before it, as its last child
    void UnnestCode();        // out of its parent, right after it

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The line edits of the form and the key each one sets.
    std::array<std::pair<QLineEdit *, const char *>, 8> fields() const;
    void fillTree();
    void showCode();
    void syncFromTree();
    void setKey(const char *key, const QString &value);
    void rename();
    void chooseColor();
    void reparent(int index);
    void countPattern();
    QByteArray current() const;
    QTreeWidgetItem *itemOf(const QByteArray &name) const;
    void select(QTreeWidgetItem *item);
    void saveAndClose();

    QString path;
    std::function<QString()> documentText;
    TCodeListFile file;
    QTreeWidget *tree;
    QLineEdit *name, *abbr, *beginTag, *endTag, *color, *ico, *description, *pattern, *shortcut;
    QCheckBox *patternCase;
    QComboBox *parentBox;
    QLabel *patternCount;
    QTimer *countTimer;
    bool showing = false;
    QSet<QByteArray> added; // codes added in this editor
    QHash<QByteArray, std::pair<QByteArray, QByteArray>> openedTags; // each code's tags when opened
    // False when the user would rather not save tags that the open document's
    // segments no longer match.
    bool tagChangesAgreed();
};
