#pragma once
// The coding commands: Code List, coding a selection, Auto Code.
#include <QString>

#include <utility>
#include <vector>

class TCommandHost;

// Code List through the dialog, and on a path chosen elsewhere.
void CodeListCommand(TCommandHost &host);
void CodeListFileCommand(TCommandHost &host, const QString &path);
// Edit Code List: the loaded list's file in the editor; once saved, the list is
// loaded again for the open document, which keeps its undo history.
void EditCodeListCommand(TCommandHost &host);
// Wraps the selection in the tags of entry index of Tags, in its colour.
void CodeSelectionCommand(TCommandHost &host, int index);
struct TSpeakerChoice;
// speakers, when given: only their turns are coded.
void AutoCodeCommand(TCommandHost &host, const TSpeakerChoice *speakers = nullptr);
// Asks which speakers' turns to code, then runs Auto Code over those only.
void AutoCodeForSpeakersCommand(TCommandHost &host);
// "Auto Code within a Code…": one code's pattern only inside another code's
// segments, in the open document, one undo step.
void AutoCodeWithinCommand(TCommandHost &host);
struct TTagInfo;
// Codes each stretch [from, to) of the open document (CR LF indexes, rising, apart)
// with tag, as Auto Code codes its matches: one undo step, memos kept on their text.
void CodeStretchesCommand(TCommandHost &host, const TTagInfo &tag, const std::vector<std::pair<int, int>> &stretches);
