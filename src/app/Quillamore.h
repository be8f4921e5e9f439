#pragma once

class QCoreApplication;

// Builds the platform services and the controller, and runs the event loop until the program quits.
// Kept apart from main(): the X11 typedef that <QApplication> brings in clashes with the program's
// Display record.
int runQuillamore(QCoreApplication& application);
