#pragma once
// The document commands: Open File, Save, the close prompt, the timed backup, Find.
#include <QString>

class TCommandHost;

// Open File through the dialog, after the close prompt's rule guards unsaved work.
void OpenDocumentCommand(TCommandHost &host);
// Open File on a path chosen elsewhere (the command line, a drop).
void OpenDocumentFileCommand(TCommandHost &host, const QString &path);
// Save through the dialog; true once the document is written.
bool SaveCommand(TCommandHost &host);
// The close prompt's outcome: nothing to ask or No (the document may go), Yes with
// the document saved, or the document stays (a closed box, a Save that did not happen).
enum class TPromptResult { Discard, Saved, Keep };
TPromptResult ClosePrompt(TCommandHost &host);
// The close prompt's rule before a document replaces the one shown: true when the
// user keeps the unsaved document (a closed box or a Save that did not happen).
bool KeepsUnsavedWork(TCommandHost &host);
// Whether path is the open document's file (a command about to write files checks
// that none is written behind the editor).
bool IsOpenDocumentFile(TCommandHost &host, const QString &path);
// The backup timer's tick.
void BackupTick(TCommandHost &host);
// Find Next of the find dialog, and opening the dialog.
void FindNextCommand(TCommandHost &host);
void ShowFindCommand(TCommandHost &host);
