#pragma once
// Statistics over the open document.
class TCommandHost;

void StatisticsCommand(TCommandHost &host);
