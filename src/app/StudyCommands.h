#pragma once
// Commands over a whole study's documents, in the command bar's drop-down:
// "Statistics over Documents…" (action actStudyStatistics), "Statistics over
// Documents by Attribute…" (actStudyAttributes: the same with an attributes table),
// "Coder Agreement…" (actCoderAgreement: two or more versions) and "Adjudicate
// Differences…" (actAdjudicate: the last Coder Agreement's differences) and
// "Segments over Documents…" (actStudySegments: the segments pane over them).
class QMenu;
class TCommandHost;

void AddStudyCommands(TCommandHost &host, QMenu &menu);
