#pragma once
// Exchange with other analysis tools, in the command bar's drop-down: projects and
// codebooks of the REFI-QDA standard.
class QMenu;
class TForm1;

void AddExchangeCommands(TForm1 &form, QMenu &menu);
