#pragma once

// Qt's own texts in Russian: the standard dialog buttons, the line edit's context menu, the file
// dialog. Without them a touch-and-hold on a field or a file dialog shows English words.
namespace QtRussian {

// Loads Qt's Russian catalogue into the application once. The catalogue is built into the program
// when the build machine has it; otherwise it is looked for beside the program ("translations")
// and in Qt's own folder. False when none was found (the texts stay as Qt has them).
bool Install();

} // namespace QtRussian
