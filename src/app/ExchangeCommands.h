#pragma once
// Exchange with other analysis tools, in the command bar's drop-down: projects and
// codebooks of the REFI-QDA standard.
class QMenu;
class TCommandHost;

void AddExchangeCommands(TCommandHost &host, QMenu &menu);
