#pragma once

#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QProcess;
class QPushButton;
class TBActionCanvasLabel;
class douBaoAIFeaturePage;

// The icon box of the property inspector: the framed picture of the key cell
// whose action the inspector edits. It holds that cell (the only place the
// inspector keeps it) and relays the cell's picture, step counter and
// hotkey-switch radio index while the cell is selected. It is also where the
// user replaces the key's picture: from a file through the image cropper, a
// dropped file, the icon library, a screen capture or the site of a web
// action; every new picture is stored under a fresh name in the profile.
//
// Sections: binding, mouse and menu (tbactionpropertyinspectorlabel.cpp);
// files, drops and storing (_images.cpp); the screen capture (_capture.cpp);
// the web-site icon (_webicon.cpp); the AI image page (_ai.cpp).
class TBActionPropertyInspectorLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TBActionPropertyInspectorLabel(QWidget* parent = nullptr);
    ~TBActionPropertyInspectorLabel() override;

    // Binds the box to a cell, or unbinds it with null.
    void setActionCanvasLabel(TBActionCanvasLabel* cell);
    // The box width for a controller of the bound cell.
    void setControllerLayout(const QString& controller);
    void setStepLabel(QLabel* label) { stepLabel = label; }
    void setMainWindow(QWidget* window) { mainWindow = window; }
    void setEditable(bool value) { editable = value; }
    bool isHighlighted() const { return highlighted; }
    void clearHighlight();

    // The bound cell; not owned, and null once the cell is gone (a page
    // switch deletes cells before the inspector hears of it).
    QPointer<TBActionCanvasLabel> actionCanvasLabel;

public slots:
    // The menu of picture sources, built on every call.
    void showMenu();
    void selectIconFromFile();
    // The icon library's choice: animations stay animations where the deck shows them.
    void loadCustomImage(QString imagePath, bool isIconLibrary = false);
    void loadPixmap(QPixmap pixmap, QString format = QStringLiteral("png"), bool isIconLibrary = false);
    void loadMotionGraph(QString motionGraphPath);
    void resetToDefaultIcon();
    void startScreenCapture();
    // Starts a new chain: the page at webUrl and its icon links, then the
    // site's favicon, then the default image.
    void tryToGetWebUrlIconUseLink(QString webUrl, QString prePrefix = QString());
    void tryToGetWebUrlIcon(QString webUrl, QString prePrefix = QString(), bool addIco = true);
    // Shows the AI image page, made on first use and kept until it confirms
    // or the box ends. No menu entry leads here.
    void doubaoGenerateImageFeature();
    // The AI page's picture as the key icon; the page is forgotten (it ends itself).
    void printOnScreen(const QPixmap& picture);

signals:
    void sigHotkeySwitchRadio(int index);
    void sigShowTessaBoardIconLibrary();
    // The capture program has ended (or could not start).
    void sigScreenshotCompleted();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // Decks whose knobs sit in a strip of wide cells.
    static bool isKnobStripModel(const QString& model);

private:
    void applyFrameStyle(bool highlight);
    void placeMenuButton();
    void highlight();
    // A cell is bound whose controller has a picture the user may change.
    bool canChoosePicture() const;
    void loadIconFile(const QString& path);

    void runSnapGrabber();
    void readSnapGrabberResult(QProcess* process);
    // Takes the capture's picture, once per capture, when the clipboard holds it.
    void takeSnapGrabberClipboard();

    // (the reply's URL as text, that URL, no error, the body)
    using WebReplyHandler = std::function<void(const QString&, const QUrl&, bool, const QByteArray&)>;
    void requestLinkPage(int chain, int hops, const QString& webUrl, const QString& prePrefix);
    void requestFavicon(int chain, const QString& webUrl, const QString& prePrefix, bool addIco);
    // Sends a GET for the chain; its handler runs only while the chain is the newest.
    void sendWebRequest(int chain, const QString& webUrl, const WebReplyHandler& handler);
    // The next step of the chain, once the current handler has returned.
    void followUp(int chain, const std::function<void()>& step);
    void onLinkPageReply(int chain, int hops, const QString& url, const QUrl& replyUrl, bool ok,
                         const QByteArray& body, const QString& prePrefix, int subIndex);
    void onFaviconReply(int chain, const QString& url, bool ok, const QByteArray& body, const QString& prePrefix);
    void decodeIcon(const QString& url, const QByteArray& data);

    QLabel* stepLabel = nullptr;
    QWidget* mainWindow = nullptr;
    QPushButton* menuButton = nullptr;
    bool editable = true;
    bool doubleClicked = false;
    bool leftPressed = false;
    bool rightPressed = false;
    bool highlighted = false;
    QNetworkAccessManager* networkManager = nullptr;
    // The web-icon chain that may still act; a newer one, an unbinding or the
    // box's end replaces it.
    int webChain = 0;
    QString droppedFilePath;
    QMetaObject::Connection pixmapConnection;
    QMetaObject::Connection stepConnection;
    QMetaObject::Connection radioConnection;
    QMetaObject::Connection clipboardConnection;
    bool captureResultTaken = false;  // of the capture under way
    QPointer<douBaoAIFeaturePage> aiPage;
};
