#pragma once
// Commands over a whole study's documents, in the command bar's drop-down:
// "Statistics over Documents…" (action actStudyStatistics) and "Coder Agreement…"
// (actCoderAgreement).
class QMenu;
class TForm1;

void AddStudyCommands(TForm1 &form, QMenu &menu);
