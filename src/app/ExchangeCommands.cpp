#include "app/ExchangeCommands.h"

void AddExchangeCommands(TForm1 &, QMenu &) {}
