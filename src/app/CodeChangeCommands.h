#pragma once
// The Code menu's changes to codes carried through the documents: "Rename
// Code…", "Merge Codes…", "Delete Code…", "Move Code…" and "Undo Last Change to
// Codes". Each asks which documents (the open one, or documents chosen), shows
// a preview, and changes nothing until the user accepts.
// Also "Auto Code within a Code…" there, and "Move to New Code…" for the
// segments pane's selected rows.
#include <QList>

class QMenu;
class TCommandHost;
class TSegmentsModel;

void AddCodeChangeCommands(TCommandHost &host, QMenu &menu);
// The segments of rows (of the open document, all of one code) get a new code,
// added to the list after theirs: one undo step in the editor.
void MoveToNewCode(TCommandHost &host, const TSegmentsModel &model, const QList<int> &rows);
