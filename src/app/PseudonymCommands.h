#pragma once
// Study > "Pseudonymise…" (actPseudonymise): the key dialog over the open document
// or a study (TPseudonymsDialog).
class QMenu;
class TCommandHost;

void AddPseudonymCommands(TCommandHost &host, QMenu &menu);
