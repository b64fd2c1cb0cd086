#pragma once

#include <QObject>

class QUrl;

// Opens web and file addresses with the desktop's opener, started the way
// every detached program is (ChildProcessHelper::startDetached): the
// desktop's own path through Qt would hand the opener, and the browser it
// starts, every open descriptor of the program.
class TBUrlOpener : public QObject
{
    Q_OBJECT
public:
    // Takes over the schemes the program opens (QDesktopServices::openUrl);
    // once, on the GUI thread.
    static void install();

public slots:
    // Called from whichever thread opens the address.
    void onOpenUrl(const QUrl& url);

private:
    explicit TBUrlOpener(QObject* parent);
};
