#include "app/StudyCommands.h"

void AddStudyCommands(TForm1 &, QMenu &) {}
