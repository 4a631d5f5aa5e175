#pragma once
// Study menu: "Code Query…" (actQuery), "Search Documents…" (actSearchDocuments)
// and "Word Frequencies…" (actWordFrequencies), each a dialog that stays open
// beside the window while its results go to the segments pane.
class QMenu;
class TCommandHost;

void AddQueryCommands(TCommandHost &host, QMenu &menu);
