#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication::setApplicationName(QStringLiteral("Lumivex"));
    QApplication::setOrganizationName(QStringLiteral("Amberloom"));
    QApplication::setApplicationVersion(QStringLiteral("0.7.0.0"));

    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Lumivex"));
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
