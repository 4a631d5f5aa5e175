#pragma once
// The Code menu's changes to codes carried through the documents: "Rename
// Code…", "Merge Codes…", "Delete Code…", "Move Code…" and "Undo Last Change to
// Codes". Each asks which documents (the open one, or documents chosen), shows
// a preview, and changes nothing until the user accepts.
class QMenu;
class TCommandHost;

void AddCodeChangeCommands(TCommandHost &host, QMenu &menu);
