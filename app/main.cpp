/*
 * Starts the application: sets its names and version, runs the main window's event loop, and waits
 * for background work once the window is gone.
 */
#include "logfile.h"
#include "mainwindow.h"

#include "update/version.h"
#include "widgets/backgroundwork.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    // File logging happens only when a log directory already exists in the working directory.
    if (QDir(QStringLiteral("log")).exists())
        installLogHandler();

    QApplication::setApplicationName(QStringLiteral("Lumivex"));
    QApplication::setOrganizationName(QStringLiteral("Amberloom"));
    QApplication::setOrganizationDomain(QStringLiteral("amberloom.example"));
    QApplication::setApplicationVersion(appVersion());
    QApplication::setApplicationDisplayName(displayName());

    QApplication app(argc, argv);
    int result = 0;
    {
        MainWindow window;
        result = app.exec();
    }
    // A step cancelled or cut short by the quit may still be working aside.
    waitForBackgroundWork();
    return result;
}
