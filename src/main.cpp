#include <csignal>
#include <cstdio>
#include <memory>

#include <QApplication>

#include "consolefont.h"
#include "exitsignals.h"
#include "gui.h"
#include "mywinstyle.h"
#include "singleinstance.h"

int main(int argc, char* argv[])
{
    // A controller that drops its end of a link must not end the console: a failed send is
    // reported by the link, never by a signal.
    std::signal(SIGPIPE, SIG_IGN);

    QApplication app(argc, argv);
    if (!checkSingleInstance()) {
        std::fputs("poKAVRO already running\n", stderr);
        return -1;
    }

    // A shutdown, a closed terminal or Ctrl+C leaves the program as its exit button does. One
    // that comes while the window is being built (a box about the users file waits for the
    // operator there) ends that wait, and the window leaves as soon as it stands.
    ExitSignals exitSignals;
    const QMetaObject::Connection whileBuilding =
        QObject::connect(&exitSignals, &ExitSignals::caught, [] { QCoreApplication::exit(0); });

    installConsoleFont();
    auto window = std::make_unique<Gui>();
    QObject::disconnect(whileBuilding);
    window->takeExitSignals(exitSignals);
    QApplication::setStyle(new MyWinStyle);
    window->setWindowTitle(QStringLiteral("Программа управления KAVRO"));

    // A signal during the login ends it as a cancel does (and one that comes with the operator's
    // Enter still ends the program).
    int result = 0;
    if (window->autorizationAccepted() && exitSignals.caughtSignal() == 0) {
        window->show();
        result = app.exec();
    }
    // The window's destructor runs: settings, users file and operator log are written.
    window.reset();
    return result;
}
